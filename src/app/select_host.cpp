/*
 * Runs the select screen on the live game state and takes the player's choice back into it.
 * RunSelectScreen builds a context from the current settings and calls SelectSong, which works
 * through GameSelectHost for messages, sounds, the demo and frames. The result goes through
 * TakeSelectChoice before the chosen path is returned. Host and context refer to the caller's
 * game, platform and wave output, so these must outlive the call.
 */
#include "app/select_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/assign_screen.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "audio/music_loader.h"
#include "audio/sounds.h"
#include "gfx/blitters.h"
#include "platform/encoding.h"
#include "select/select_draw.h"
#include "settings/key_help.h"

namespace kb {

// Zero handles one message by PumpOneMessage instead of pumping for a time.
void GameSelectHost::PumpMessagesFor(uint32_t ms) {
  if (ms == 0) {
    PumpOneMessage(game_, platform_);
  } else {
    // The member hides the free function of the same name, so the call needs its namespace.
    kb::PumpMessagesFor(game_, platform_, ms);
  }
}

// The cleared frame is presented before the art is loaded, so the previous picture does not stay
// in the window during a slow load. The buffer is created when it has no pixels yet and the art is
// loaded when not marked as loaded; later entries reuse both.
void GameSelectHost::Enter(SelectContext&) {
  FrameBuffer& frame = game_.skin.frame;
  InstallBlitTable(game_.skin.blitTable);
  if (frame.section.empty()) CreateFrameBuffer(frame, game_.window.frameHeight);
  std::fill(frame.section.begin(), frame.section.end(), 0u);
  platform_.PresentFrame(frame.section.data(), frame.width, frame.height);
  if (!game_.selectArt.loaded) {
    SearchPaths paths;
    paths.programDirectory = game_.settings.programDirectory;
    LoadSelectArt(game_.selectArt, paths, platform_, game_.settings.options.SelectFontName);
  }
}

void GameSelectHost::PlayDon() {
  PlayCentreHit(game_.audio, 0, false);
}
void GameSelectHost::PlayKa() {
  PlayRimHit(game_.audio, 0, false);
}

// waveOut_ refers to the caller's pointer, so a device opened here outlives this host and serves
// later demos. If opening gives null, the next demo tries again.
void GameSelectHost::StartDemo(const SongEntry& entry) {
  // Looking for a sound device takes a moment: only once a demo is wanted.
  if (!waveOut_) waveOut_ = OpenSystemWaveOut(&platform_);
  game_.audio.waveOut = waveOut_.get();
  // Cleared before the start; otherwise an end left over from earlier music would make DemoEnded
  // report this demo as over at once.
  game_.clock.musicFinished = 0;
  PreviewRequest request;
  request.path = entry.musicPath;
  // Capped before the signed cast: a start of 3000000000 becomes 2147483647 instead of a negative
  // time.
  request.demoStartMs = static_cast<int32_t>(std::min<uint32_t>(entry.demoStart, INT32_MAX));
  request.songVolume = entry.songVolume;
  request.factor = game_.settings.options.playSpeedFactor;
  StartPreview(platform_, game_.audio, request);
}

void GameSelectHost::StopDemo(bool) {
  StopPreview(game_.audio);
}

// Reading and clearing are one atomic step, so an end is reported once and one arriving between a
// separate read and clear cannot be lost.
bool GameSelectHost::DemoEnded() {
  // The WAV demo's buffer-done message comes through the window procedure.
  return game_.clock.musicFinished.exchange(0) != 0;
}

void GameSelectHost::DrawFrame(const SelectContext& ctx, uint32_t now) {
  FrameBuffer& frame = game_.skin.frame;
  if (frame.section.empty()) return;
  DrawSelectFrame(frame, game_.selectArt, ctx, now);
  platform_.PresentFrame(frame.section.data(), frame.width, frame.height);
  if (game_.settings.quitAfterFirstSelectFrame) QuitAfterFirstFrame();
}

// Both times come from the steady clock in microseconds, so dividing by 1000 gives milliseconds: a
// difference of 2500000 prints as 2500.0. Clearing the setting keeps later frames from printing
// again.
void GameSelectHost::QuitAfterFirstFrame() {
  using namespace std::chrono;
  const uint64_t now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  std::fprintf(stderr, "korinbo: the first select frame was shown %.1f ms after the start\n",
               (now - game_.settings.startedAtUs) / 1000.0);
  game_.settings.quitAfterFirstSelectFrame = false;
  game_.flags.quitRequested = 1;
}

// Clears the pixels without presenting them; the window changes at the next present.
void GameSelectHost::ClearFrame() {
  FrameBuffer& frame = game_.skin.frame;
  std::fill(frame.section.begin(), frame.section.end(), 0u);
}

// The program's choices as the screen starts from them.
SelectChoice CurrentChoice(const GameState& game) {
  SelectChoice choice;
  for (int p = 0; p < kMaxPlayers; ++p) {
    choice.courses[p] = game.charts.charts[p].course;
    choice.autoplay[p] = game.players[p].autoplay;
    choice.gaugeMode[p] = game.players[p].gaugeMode;
  }
  choice.playerCount = game.stage.playerCount;
  choice.stableScoreMode = game.stage.stableScoreMode;
  return choice;
}

// Courses, autoplay, gauge modes, player count and score mode are taken over for every outcome,
// even when the player leaves. The switch then adds what belongs to the outcome; a dropped file
// leaves the practice settings as they were.
void TakeSelectChoice(GameState& game, const SelectChoice& choice) {
  for (int p = 0; p < kMaxPlayers; ++p) {
    game.charts.charts[p].course = choice.courses[p];
    game.players[p].autoplay = choice.autoplay[p];
    game.players[p].gaugeMode = choice.gaugeMode[p];
  }
  game.stage.playerCount = choice.playerCount;
  game.stage.stableScoreMode = choice.stableScoreMode;
  switch (choice.outcome) {
    case SelectOutcome::Chosen:
      game.stageSong = choice.song;
      // A new song: practice as chosen (P or Space), no loop of the song before.
      game.practice.on = choice.practice;
      game.practice.loopA = game.practice.loopB = -1;
      break;
    case SelectOutcome::Dropped:
      // The dropped file is played now, not again by the stage after it.
      game.stage.pendingChartPath.clear();
      game.flags.nextStagePending = 0;
      break;
    case SelectOutcome::Left:
      game.flags.quitRequested = 1;
      game.flags.stageMode = kStageOpenPending;
      break;
    case SelectOutcome::Assign:
    case SelectOutcome::Closed:
      break;
  }
}

std::string RunSelectScreen(GameState& game, Platform& platform, std::unique_ptr<WaveOut>& waveOut) {
  GameSelectHost host(game, platform, waveOut);
  // The initialisers go by position, so their order must follow SelectContext.
  SelectContext ctx{platform,
                    host,
                    game.songList,
                    game.selectScreen,
                    game.settings.options,
                    game.settings.keys,
                    game.settings.texts,
                    game.stageSong,
                    game.stage.pendingChartPath,
                    game.flags.quitRequested,
                    game.flags.windowActive,
                    WindowTitle(game.settings.texts.AppName),
                    CurrentChoice(game)};
  // Built anew for each SelectSong call, since the assignment screen may have changed the keys or
  // pads it names.
  auto help = [&game] {
    return Utf8ToCp932(KeyHelpLine(HelpScreen::Select, game.settings.keys, game.settings.pads, {}));
  };
  ctx.helpLineCp932 = help();
  SelectChoice choice = SelectSong(ctx);
  // The assignment screen comes and goes over the select screen, which then goes on as it was.
  while (choice.outcome == SelectOutcome::Assign && !game.flags.quitRequested) {
    RunAssignScreen(game, platform);
    // The screen resumes from the player's unfinished choice, not from the game state, which has
    // not taken it over yet.
    ctx.choice = choice;
    ctx.helpLineCp932 = help();
    choice = SelectSong(ctx);
  }
  // Kept in the stage because BuildSongList reads the order from there for the next list.
  game.stage.sortMode = game.songList.sortMode;
  TakeSelectChoice(game, choice);
  return choice.path;
}

}  // namespace kb
