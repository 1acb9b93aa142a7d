/*
 * Drives the play engine on the GameState, from the judge windows and the players' preparation to
 * the start of play and its ticks. Methods that enter the engine build a short-lived PlayContext
 * over the state, let the engine work through it, and drop it on return. BeginPlay sets up the
 * clock and its audio link, which PlayTick then uses on every full tick. What a tick asks for
 * comes back as song-end actions and key requests, and these are turned into stage flags, wipe
 * times and option changes.
 */
#include "app/services/game_play.h"

#include <algorithm>

#include "app/play_screen_view.h"
#include "app/services/game_inputs.h"
#include "audio/stage_music.h"
#include "play/clock_link.h"
#include "play/judgement.h"
#include "play/play_clock.h"
#include "play/play_options.h"
#include "play/play_tick.h"
#include "screen/frame_snapshot.h"

namespace kb {
namespace {

// What the tick's keys asked of the stage.
void ApplyRequests(GameState& game, const PlayRequests& r, uint32_t now) {
  if (r.toggleKeyAction) game.settings.options.KeyAction ^= 1;
  // A negative value means no request; 0 or more is the new setting.
  if (r.mirrorPlay >= 0) game.stage.mirrorPlay = r.mirrorPlay;
  // The requests are applied in turn and each writes stageMode, so the last one wins: with retry
  // and togglePlayers both set, the stage ends in kStageTogglePlayers.
  if (r.retry) {
    game.flags.stageMode = kStageReload;
    game.flags.nextStagePending = 1;
  }
  if (r.abandonCourse) {
    // Cancels a quit that the song's end may have set earlier in the same tick, so that the stage
    // goes to the select screen.
    game.flags.quitRequested = 0;
    game.flags.stageMode = kStageSelect;
    game.flags.nextStagePending = 1;
    game.render.wipeOpening = 0;
    game.render.wipeStart = now;
  }
  if (r.togglePlayers) {
    game.flags.stageMode = kStageTogglePlayers;
    game.flags.nextStagePending = 1;
  }
}

}  // namespace

// Judge windows from the options; JudgeLevel is re-derived from them.
void GamePlay::ComputeJudgeWindows(GameState& game) {
  Options& o = game.settings.options;
  const JudgeWindowResult r =
      kb::ComputeJudgeWindows(o.JudgeLevel, o.JudgeRangeGreat, o.JudgeRangeGood, o.JudgeRangeBad);
  // The level is written back before the settings are next taken from the options, and all players
  // get the same windows.
  o.JudgeLevel = r.judgeLevel;
  for (PlayerState& p : game.players) p.judgeWindows = r.windows;
}

void GamePlay::CopyGreatWindowOverGood(GameState& game) {
  for (int p = 0; p < kMaxPlayers; ++p) {
    // Saved for every player, even those left unchanged, because RestoreGoodWindows may also
    // restore a player of game type 0. With great 25 and good 75, the saved value is 75 and the
    // good window becomes 25. A second call without a restore between would save 25, and the 75
    // would be lost.
    game.stage.goodWindowsBeforeStage[p] = game.players[p].judgeWindows[1];
    if (game.charts.charts[p].gameType != 0)
      game.players[p].judgeWindows[1] = game.players[p].judgeWindows[0];
  }
}

void GamePlay::RestoreGoodWindows(GameState& game) {
  for (int p = 0; p < kMaxPlayers; ++p)
    if (game.charts.charts[p].gameType != 0 || game.engine.gJudgeMode != 0)
      game.players[p].judgeWindows[1] = game.stage.goodWindowsBeforeStage[p];
}

void GamePlay::ResetPlayersForStage(GameState& game) {
  AudioPlaySounds sounds(game.audio);
  PlayContext c = PlayContextOf(game, sounds);
  kb::ResetPlayersForStage(c, CourseContinues(game));
}

void GamePlay::PreparePlayers(GameState& game) {
  for (int p = 0; p < kMaxPlayers; ++p) {
    const Chart& chart = game.charts.charts[p];
    const double bpm = chart.tempoChanges.empty() ? 120.0 : chart.tempoChanges[0].bpm;
    // Rounded down to a multiple of 20: a bpm of 179.5 gives 8 * 20 = 160, and one below 20 gives
    // 0. Only the first tempo counts, with 120 for a chart that has none.
    game.players[p].regularSpeed = static_cast<int32_t>(bpm / 20) * 20;
    for (auto& s : game.players[p].stats)
      s.weightedHitNotes = std::max<uint16_t>(s.weightedHitNotes, 1);
  }
  AudioPlaySounds sounds(game.audio);
  PlayContext c = PlayContextOf(game, sounds);
  PreparePlayersForReady(c, CourseContinues(game));
}

void GamePlay::ResetPlayOptions(GameState& game) {
  for (PlayerState& p : game.players) p.playOption = 0;
}

void GamePlay::ClearJudgementCounts(GameState& game) {
  for (PlayerState& p : game.players) {
    p.greatCount = p.goodCount = p.badCount = 0;
    p.rollTotal = p.maxCombo = 0;
  }
}

int GamePlay::GaugeMode(const GameState& game) {
  return game.players[0].gaugeMode;
}

void GamePlay::ClearSharedBalloonState(GameState& game) {
  game.engine.sharedPotatoHits = 0;
}

void GamePlay::ApplyPlayOptions(GameState& game) {
  // Only players taking part are handled, and never more than there are player slots.
  for (int p = 0; p < game.stage.playerCount && p < kMaxPlayers; ++p)
    kb::ApplyPlayOptions(game.charts, p, game.players[p], game.engine.scrollOption, game.random,
                         platform_.TimeGetTime());
}

void GamePlay::EndPlayRecords(GameState& game) {
  game.players[0].countsForRecords = 0;
}

// Play: the clock runs from the music; the song's end ends the play.
void GamePlay::ResetTimingAdjustments(GameState& game) {
  game.clock.timingAdjust = 0;
}

void GamePlay::BeginPlay(GameState& game) {
  // Read before the play starts, so that the score to beat is the one from before this play.
  game.stage.highScoreBeforePlay = StoredHighScore(game.stageSong, game.charts.charts[0].course);
  PlayClock& clock = game.clock;
  // Taken again here because MakeClockAudio below works from these inputs, and the options or the
  // timing adjustment may have changed since the music was loaded.
  game.audioLink.inputs = AudioInputsOf(game);
  clock.musicOffset = game.charts.charts[0].offsetMs;
  clock.playStartMeasure = game.stage.startMeasure;
  // The start time comes from the start measure and has to be in the clock before the cursors are
  // recomputed and the clock is prepared.
  clock.playStartTime = PlayStartTimeFor(game.stage.startMeasure, game.charts.measureStartTimes);
  clock.playPhase = 0;
  // The cursors stand where the ready screen left them, at the start point: they only step
  // one measure a tick from here on.
  RecomputeCursors(clock, game.charts.measureStartTimes);
  game.audioLink.clockAudio = MakeClockAudio(platform_, game.audio, game.audioLink.inputs, clock);
  PreparePlayClock(clock, platform_.TimeGetTime(), game.settings.options.playSpeedFactor);
  AudioPlaySounds sounds(game.audio);
  PlayContext c = PlayContextOf(game, sounds);
  BeginPlayState(c, game.stage.startMeasure);
  for (int p = 0; p < kMaxPlayers; ++p)
    game.players[p].comboVoiceTable = game.audio.sounds.comboNumbers[p];
}

// The play tick: the engine's whole tick, then what the song's end asks of the stage, then
// the frame request.
void GamePlay::PlayTick(GameState& game) {
  AudioPlaySounds sounds(game.audio);
  PlayContext c = PlayContextOf(game, sounds);
  if (game.flags.nextStagePending == 1) {
    PrepareLeaving(c);
    game.audio.sounds.centreIndex = {};
    game.audio.sounds.rimIndex = {};
    // Only a quit whose keys may act ends the tick here, without a frame request. Any other
    // pending stage change goes on into a normal tick below.
    if (game.flags.quitRequested == 1 && c.KeysAct()) {
      // Leaving for the next stage: the play state is cleared instead of played.
      ClearPlayForNextStage(c);
      // Within a course, only qPressed leads to the select screen and ends course mode; otherwise
      // the course stays as it is. Outside one, the song index goes back to 0.
      if (game.course.courseMode) {
        if (game.engine.qPressed) {
          game.flags.stageMode = kStageSelect;
          game.course.courseMode = false;
        }
      } else {
        game.course.courseSongIndex = 0;
      }
      game.engine.qPressed = 0;
      return;
    }
  }
  TickStage stage;
  stage.stageStatus = game.stage.stageStatus;
  stage.showResult = game.settings.options.ShowResult;
  stage.wipeOpening = game.render.wipeOpening == 1;
  stage.courseSongCount = game.course.courseSongCount;
  // A pointer, so the tick can move the course on in the GameState itself.
  stage.courseSongIndex = &game.course.courseSongIndex;
  // The floor of 1 is applied while the value is still signed: -1 becomes 1, where a direct
  // conversion would give 4294967295.
  stage.dancerIntervalBeats =
      static_cast<uint32_t>(std::max(1, game.skin.imageSettings.dancerLoopBeats));
  // One time serves the whole tick: the engine, the wipe's start, the key requests and the
  // snapshot all use it.
  c.now = platform_.TimeGetTime();
  const SongEndActions act = RunPlayTick(c, game.audioLink.clockAudio, stage);
  if (act.quit) game.flags.quitRequested = 1;
  if (act.startResultWipe || act.showResultScreen) {
    game.render.wipeStart = c.now;
    // When both are asked for, the result screen decides and the wipe opens.
    game.render.wipeOpening = act.showResultScreen ? 1 : 0;
  }
  if (act.nextCourseSong) {
    game.flags.nextStagePending = 1;
    game.flags.stageMode = kStageSelect;
  }
  // Applied after the song's end, so a key request overrides its stage: a retry replaces the
  // kStageSelect set for the next course song.
  ApplyRequests(game, c.requests, c.now);
  // Mirror play turned on or off: the field caches are composed again the other way round.
  if (game.stage.mirrorPlay != game.skin.composedMirror) skin_.LoadSkin(game);
  // The renderer is idle: the copy it will draw from is made now, before the request.
  if (game.flags.renderRequest.load() == kRenderIdle)
    TakeFrameSnapshot(SnapshotSourcesOf(game, c.now), game.render.snapshot);
  kb::RequestFrame(game.clock, game.flags.renderRequest);
}

}  // namespace kb
