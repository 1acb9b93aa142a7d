#include "app/game_services.h"

#include <algorithm>
#include <vector>

#include "app/chart_loading.h"
#include "app/play_screen_view.h"
#include "app/select_host.h"
#include "audio/music_cache.h"
#include "audio/music_loader.h"
#include "audio/sounds.h"
#include "audio/stage_music.h"
#include "chart/chart.h"
#include "gfx/blitters.h"
#include "gfx/text_drawers.h"
#include "platform/files.h"
#include "platform/search_folder.h"
#include "platform/wave_out.h"
#include "play/clock_link.h"
#include "play/judgement.h"
#include "play/play_clock.h"
#include "play/play_options.h"
#include "play/play_tick.h"
#include "play/replay.h"
#include "screen/frame_snapshot.h"
#include "screen/play_frame.h"
#include "select/song_list.h"
#include "select/song_list_progress.h"
#include "skin/image_settings.h"
#include "skin/layout.h"
#include "skin/skin.h"

namespace kb {
namespace {

SearchPaths SearchPathsOf(const GameState& game) {
  SearchPaths paths;
  paths.courseMode = game.course.courseMode;
  paths.courseFilePath = game.course.courseFilePath;
  paths.currentChartPath = game.stage.currentChartPath;
  paths.programDirectory = game.settings.programDirectory;
  paths.programDirectoryReadOnly = game.settings.installed;
  return paths;
}

// Player 1's last timed note of track 0, 0 when the course has none.
int32_t LastNoteTime(const ChartSet& set) {
  const Chart& chart = set.charts[0];
  if (chart.lastNote[0] == kNoLastNote) return 0;
  const size_t index = static_cast<size_t>(chart.firstNote[0]) + chart.lastNote[0];
  return index < set.noteTable.size() ? set.noteTable[index].timeMs : 0;
}

// "tmpsng" beside the chart, or in the data folder when the chart's folder may not be written.
std::string MusicCacheSite(const GameState& game) {
  const std::string& chart = game.stage.currentChartPath;
  if (chart.empty() || MayWriteBeside(chart, PathsOf(game.settings))) return chart;
  return DataDirectory(game.settings) + "/song";  // its folder is what counts
}

AudioInputs AudioInputsOf(const GameState& game) {
  const Options& options = game.settings.options;
  const Chart& p1 = game.charts.charts[0];
  AudioInputs in;
  in.factor = options.playSpeedFactor;
  in.wavBufferSize = options.WavBufferSize;
  in.playerCount = game.stage.playerCount;
  in.gameType = {game.charts.charts[0].gameType, game.charts.charts[1].gameType};
  in.songVolume = p1.songVolume;
  in.seVolume = p1.seVolume;
  in.offsetMs = p1.offsetMs;
  in.timingAdjust = game.clock.timingAdjust;
  in.lastNoteTime = LastNoteTime(game.charts);
  in.musicPath = p1.musicPath;
  in.chartPath = game.stage.currentChartPath;
  in.musicCacheSite = MusicCacheSite(game);
  in.courseFilePath = game.course.courseFilePath;
  in.courseMode = game.course.courseMode;
  in.programDirectory = game.settings.programDirectory;
  in.appNameCp932 = game.settings.texts.AppName;
  return in;
}

// The engine's sounds on the stage's audio devices.
class AudioPlaySounds : public PlaySounds {
 public:
  explicit AudioPlaySounds(AudioState& audio) : audio_(audio) {}
  void Hit(int player, int colour, bool big) override {
    if (colour == 0) {
      PlayCentreHit(audio_, player, big);
    } else {
      PlayRimHit(audio_, player, big);
    }
  }
  void Burst(bool potato) override { PlayBurst(audio_, potato); }
  void ComboCall(int player, int combo) override { PlayComboCall(audio_, player, combo); }
  void FullComboCall(int player) override { PlayFullComboCall(audio_, player); }

 private:
  AudioState& audio_;
};

PlaySettings PlaySettingsOf(const GameState& game) {
  const Options& o = game.settings.options;
  PlaySettings s;
  s.framerate = o.Framerate;
  s.factor = o.playSpeedFactor;
  s.keyAction = o.KeyAction != 0;
  s.windowmode = o.Windowmode;
  s.judgeLevel = o.JudgeLevel;
  s.playerCount = game.stage.playerCount;
  s.courseMode = game.course.courseMode;
  s.courseSongIndex = game.course.courseSongIndex;
  s.songSelect = o.SongSelect;
  s.chartPathPending = !game.stage.pendingChartPath.empty();
  s.mirrorPlay = game.stage.mirrorPlay;
  s.audioOffsetMs = game.settings.latency.AudioOffset;
  s.videoOffsetMs = game.settings.latency.VideoOffset;
  for (int p = 0; p < kMaxPlayers; ++p) {
    const LaneViewport& lane = game.window.lanes[p];
    s.fields[p] = {lane.left + lane.hitX, lane.width};
  }
  return s;
}

bool CourseContinues(const GameState& game) {
  return game.course.courseMode && game.course.courseSongIndex > 0;
}

class GameServices : public StageServices {
 public:
  GameServices(Platform& platform, WaveOut* waveOut) : platform_(platform), givenOut_(waveOut) {}

  void LoadLayoutSettings(GameState& game) override {
    LoadLayout(SearchPathsOf(game), game.stage.playerCount, game.settings.options, game.skin.frame,
               game.skin.layout, game.window.lanes);
  }
  void LoadImageSettings(GameState& game) override {
    kb::LoadImageSettings(SearchPathsOf(game), game.skin.imageSettings);
  }
  int ScrollFieldHeight(const GameState& game) override {
    return game.skin.layout.play.scrollFieldHeight;
  }

  void BuildSongList(GameState& game) override;
  void FreeSongList(GameState& game) override { kb::FreeSongList(game.songList); }

  ChartChoice ChooseChart(GameState& game) override {
    return ChooseChartPath(game.course.courseMode, game.stage.pendingChartPath,
                           game.settings.options.SongSelect != 0, platform_,
                           [this, &game] { return RunSelectScreen(game, platform_, waveOut_); });
  }
  int ReadChart(GameState& game, const ChartChoice& choice) override {
    ChartReadContext context{platform_,   game.settings.texts, game.settings.options,
                             game.charts, game.players,        game.stageSong,
                             game.course};
    context.playerCount = game.stage.playerCount;
    context.stageMode = game.flags.stageMode;
    context.stableScoreMode = game.stage.stableScoreMode;
    context.programDirectory = game.settings.programDirectory;
    context.songFolders = ListedSongFolders(game.settings);
    context.recordPaths = PathsOf(game.settings);
    const int result = readChart(context, choice);
    game.stage.currentChartPath = game.charts.currentChartPath;
    return result;
  }
  void ReleaseCharts(GameState& game) override {
    // A stage played by hand leaves its presses as a replay (never written during play).
    if (!game.engine.recordedPresses.empty()) {
      WriteReplay(DataDirectory(game.settings), game.stage.currentChartPath,
                  game.charts.charts[0].course, game.engine.recordedPresses);
      game.engine.recordedPresses.clear();
    }
    freeChart(game.charts);
  }

  // Music: the loader, the "tmpsng" cache and the stage-end releases.
  int MusicKind(const GameState& game) override {
    return MusicKindOf(game.charts.charts[0].musicPath);
  }
  int MusicLoader(GameState& game) override {
    // Opened with the first song, not at start-up: looking for a sound device can take a
    // tenth of a second, and the window should not wait for it.
    if (!waveOut_ && !givenOut_) waveOut_ = OpenSystemWaveOut(&platform_);
    game.audio.waveOut = givenOut_ ? givenOut_ : waveOut_.get();
    inputs_ = AudioInputsOf(game);
    return loadMusic(platform_, game.audio, inputs_, false);
  }
  void SaveMusicCache(GameState& game) override {
    kb::SaveMusicCache(platform_, game.audio, MusicCacheSite(game), game.settings.texts.AppName);
  }
  void LoadMusicCache(GameState& game) override {
    kb::LoadMusicCache(platform_, game.audio, MusicCacheSite(game), game.settings.texts.AppName);
  }
  bool BackgroundDecodeEnded(GameState& game) override {
    return kb::BackgroundDecodeEnded(game.audio);
  }
  void WaitBackgroundDecode(GameState& game) override { WaitForBackgroundDecode(game.audio); }
  bool HasMusicBuffer(const GameState& game) override {
    return game.audio.musicBufferExists || game.audio.streaming;
  }
  int32_t MusicOffset(const GameState& game) override { return game.charts.charts[0].offsetMs; }
  int32_t TimingAdjust(const GameState& game) override { return game.clock.timingAdjust; }
  void TrimMusicToStart(GameState& game) override {
    inputs_ = AudioInputsOf(game);
    TrimRequest trim;
    trim.startMeasure = game.stage.startMeasure;
    trim.measureStartTimes = &game.charts.measureStartTimes;
    trim.musicOffset = game.charts.charts[0].offsetMs;
    trim.timingAdjust = game.clock.timingAdjust;
    trim.factor = game.settings.options.playSpeedFactor;
    game.clock.musicLength = PrepareMusicForPlay(platform_, game.audio, inputs_, trim);
  }
  void StopAudioThread(GameState& game) override { StopStageAudio(game.audio); }
  void ReleaseStageAudio(GameState& game, bool keepMusic) override {
    kb::ReleaseStageAudio(game.audio, keepMusic);
  }
  void LeaveStageAudio(GameState& game) override {
    kb::LeaveStageAudio(game.audio, AudioInputsOf(game), game.flags.stageMode);
  }
  void EndProgramAudio(GameState& game) override {
    kb::EndProgramAudio(game.audio, AudioInputsOf(game));
  }

  // The engine's context for this moment of the stage.
  PlayContext Context(GameState& game, PlaySounds& sounds) {
    PlayContext c{game.random,
                  sounds,
                  game.engine,
                  game.clock,
                  game.charts,
                  game.players,
                  game.settings.keys,
                  game.input,
                  PlaySettingsOf(game),
                  game.stage.stableScoreMode};
    c.windowActive = game.flags.windowActive != 0;
    c.stageSong = &game.stageSong;
    c.recordedPlay.course = game.charts.charts[0].course;
    return c;
  }

  // Judge windows from the options; JudgeLevel is re-derived from them.
  void ComputeJudgeWindows(GameState& game) override {
    Options& o = game.settings.options;
    const JudgeWindowResult r =
        kb::ComputeJudgeWindows(o.JudgeLevel, o.JudgeRangeGreat, o.JudgeRangeGood, o.JudgeRangeBad);
    o.JudgeLevel = r.judgeLevel;
    for (PlayerState& p : game.players) p.judgeWindows = r.windows;
  }
  void CopyGreatWindowOverGood(GameState& game) override {
    for (int p = 0; p < kMaxPlayers; ++p) {
      stageGoodWindow_[p] = game.players[p].judgeWindows[1];
      if (game.charts.charts[p].gameType != 0)
        game.players[p].judgeWindows[1] = game.players[p].judgeWindows[0];
    }
  }
  void RestoreGoodWindows(GameState& game) override {
    for (int p = 0; p < kMaxPlayers; ++p)
      if (game.charts.charts[p].gameType != 0 || game.engine.gJudgeMode != 0)
        game.players[p].judgeWindows[1] = stageGoodWindow_[p];
  }
  void ResetPlayersForStage(GameState& game) override {
    AudioPlaySounds sounds(game.audio);
    PlayContext c = Context(game, sounds);
    kb::ResetPlayersForStage(c, CourseContinues(game));
  }
  void PreparePlayers(GameState& game) override {
    for (int p = 0; p < kMaxPlayers; ++p) {
      const Chart& chart = game.charts.charts[p];
      const double bpm = chart.tempoChanges.empty() ? 120.0 : chart.tempoChanges[0].bpm;
      game.players[p].regularSpeed = static_cast<int32_t>(bpm / 20) * 20;
      for (auto& s : game.players[p].stats)
        s.weightedHitNotes = std::max<uint16_t>(s.weightedHitNotes, 1);
    }
    AudioPlaySounds sounds(game.audio);
    PlayContext c = Context(game, sounds);
    PreparePlayersForReady(c, CourseContinues(game));
  }
  void ResetPlayOptions(GameState& game) override {
    for (PlayerState& p : game.players) p.playOption = 0;
  }
  void ClearJudgementCounts(GameState& game) override {
    for (PlayerState& p : game.players) {
      p.greatCount = p.goodCount = p.badCount = 0;
      p.rollTotal = p.maxCombo = 0;
    }
  }
  int GaugeMode(const GameState& game) override { return game.players[0].gaugeMode; }
  void ClearSharedBalloonState(GameState& game) override { game.engine.sharedPotatoHits = 0; }
  void ApplyPlayOptions(GameState& game) override {
    for (int p = 0; p < game.stage.playerCount && p < kMaxPlayers; ++p)
      kb::ApplyPlayOptions(game.charts, p, game.players[p], game.engine.scrollOption, game.random,
                           platform_.TimeGetTime());
  }
  void EndPlayRecords(GameState& game) override { game.players[0].countsForRecords = 0; }

  // Play: the clock runs from the music; the song's end ends the play.
  void ResetTimingAdjustments(GameState& game) override { game.clock.timingAdjust = 0; }
  void BeginPlay(GameState& game) override {
    game.stage.highScoreBeforePlay = StoredHighScore(game.stageSong, game.charts.charts[0].course);
    PlayClock& clock = game.clock;
    inputs_ = AudioInputsOf(game);
    clock.musicOffset = game.charts.charts[0].offsetMs;
    clock.playStartMeasure = game.stage.startMeasure;
    clock.playStartTime = PlayStartTimeFor(game.stage.startMeasure, game.charts.measureStartTimes);
    clock.playPhase = 0;
    // The cursors stand where the ready screen left them, at the start point: they only step
    // one measure a tick from here on.
    RecomputeCursors(clock, game.charts.measureStartTimes);
    clockAudio_ = MakeClockAudio(platform_, game.audio, inputs_, clock);
    PreparePlayClock(clock, platform_.TimeGetTime(), game.settings.options.playSpeedFactor);
    AudioPlaySounds sounds(game.audio);
    PlayContext c = Context(game, sounds);
    BeginPlayState(c, game.stage.startMeasure);
    for (int p = 0; p < kMaxPlayers; ++p)
      game.players[p].comboVoiceTable = game.audio.sounds.comboNumbers[p];
  }
  void PlayTick(GameState& game) override;
  void ApplyRequests(GameState& game, const PlayRequests& requests, uint32_t now);

  // The skin: pictures from the course's, the chart's and the program's img folders.
  void LoadSkin(GameState& game) override {
    // The renderer may be drawing from the skin (a gauge mode or mirror play changed on the
    // ready screen): it is let finish and kept idle while the pictures are remade.
    HoldFrames(game.flags.renderRequest, [this] { platform_.Sleep(1); });
    SkinState& skin = game.skin;
    const SkinInputs in = SkinInputsOf(game);
    skinMirror_ = in.mirrorPlay;
    if (kb::LoadSkin(platform_, fonts_, game.settings.options, in,
                     {skin.frame, skin.layout, game.window.lanes, skin.imageSettings},
                     skin.images) != 0) {
      game.stage.stageStatus = kStageLoadFailed;
      game.stage.exitStatus = 1;
      // A load that stopped early leaves the frame as the window was made.
      skin.frame.height = game.window.frameHeight;
    }
    // The frame never claims more rows than its section holds.
    const int rows = static_cast<int>(skin.frame.section.size() / kFrameWidth);
    skin.frame.height = std::min(skin.frame.height, rows);
  }
  void ReleaseStageSkin(GameState& game) override { FreeSkin(game.skin.images, 1); }
  void ReleaseSkin(GameState& game) override { FreeSkin(game.skin.images, 0); }
  // Only a panel course draws the marker cells.
  bool MarkerImageMissing(const GameState& game) override {
    bool panel = false;
    for (int p = 0; p < game.charts.playerCount; ++p) panel |= game.charts.charts[p].gameType == 1;
    return panel && game.skin.images.pic.marker.width == 0;
  }

  void InstallBlitters(GameState& game) override {
    InstallBlitTable(game.skin.blitTable);
    // The frame buffer is made once and lives until the program ends.
    if (game.skin.frame.section.empty())
      CreateFrameBuffer(game.skin.frame, game.window.frameHeight);
  }

  // The window, not the frame buffer: the render thread may be drawing into that.
  void FillWindowBlack(GameState& game) override {
    black_.assign(static_cast<size_t>(kFrameWidth) * game.window.frameHeight, 0);
    platform_.PresentFrame(black_.data(), kFrameWidth, game.window.frameHeight);
  }

  // The play screen once a skin and a chart are there; until then the black field and the
  // wipe over it.
  void DrawFrame(GameState& game) override {
    FrameBuffer& frame = game.skin.frame;
    if (frame.section.empty()) return;
    const Skin& skin = game.skin.images;
    if (skin.pic.notes.pixels && !game.charts.noteTable.empty() && game.render.snapshot.taken) {
      textFallback_ = PreparePlayText(frame, skin);
      const PlayScreen screen = PlayScreenOf(game, &textFallback_);
      DrawPlayFrame(platform_, frame, screen, game.render.snapshot, game.render.screen);
      return;
    }
    std::fill(frame.section.begin(), frame.section.end(), 0u);
    const WipeState wipe{game.render.wipeStart.load(), game.render.wipeOpening.load()};
    DrawWipe(frame, wipe, platform_.TimeGetTime(), game.settings.options.playSpeedFactor);
    platform_.PresentFrame(frame.section.data(), frame.width, frame.height);
  }

 private:
  static SkinInputs SkinInputsOf(const GameState& game);

  Platform& platform_;
  WaveOut* givenOut_;  // the caller's, or null: the system's, opened with the first song
  FontLibrary fonts_;
  int skinMirror_ = 0;  // mirrorPlay as the loaded skin was composed
  std::unique_ptr<WaveOut> waveOut_;
  AudioInputs inputs_;  // what the loader and the clock were given; kept for the play
  ClockAudio clockAudio_;
  std::array<uint16_t, kMaxPlayers> stageGoodWindow_{};  // restored at the stage's end
  std::vector<uint32_t> black_;
  TextFallback textFallback_;
};

// No display shows more; a larger client is drawn at this size and stretched.
constexpr int kMaxProgressSide = 4096;

void GameServices::BuildSongList(GameState& game) {
  Options& options = game.settings.options;
  SongListProgress progress(platform_, std::min(game.window.clientWidth, kMaxProgressSide),
                            std::min(game.window.clientHeight, kMaxProgressSide));
  SongListInputs in;
  in.programDirectory = game.settings.programDirectory;
  in.extraFolders = ListedSongFolders(game.settings);
  in.recordPaths = PathsOf(game.settings);
  in.sortMode = game.stage.sortMode;
  in.searchAllDirectory = options.SearchAllDirectory != 0;
  in.appNameCp932 = game.settings.texts.AppName;
  in.progress = [&progress](std::string_view name) { progress.Show(name); };
  // The level sort starts on the Oni course.
  game.charts.charts[0].course = 3;
  const SongListResult result = kb::BuildSongList(game.songList, in, platform_);
  progress.Finish();
  if (result == SongListResult::ListingFailed) options.SongSelect = 0;
  if (result == SongListResult::NoMemory) game.flags.quitRequested = 1;
}

SkinInputs GameServices::SkinInputsOf(const GameState& game) {
  SkinInputs in;
  in.paths = SearchPathsOf(game);
  in.playerCount = game.stage.playerCount;
  for (int p = 0; p < 2; ++p) {
    in.courseIndex[p] = std::min<int>(game.charts.charts[p].course, 3);
    in.gaugeChoice[p] = game.players[p].gaugeMode;
    in.normaClearFraction[p] = game.players[p].clearFraction;
  }
  const Chart& p1 = game.charts.charts[0];
  in.titleCp932 = p1.title;
  in.subtitleCp932 = p1.subtitle;
  in.subtitleShown = p1.subtitleShown;
  in.courseMode = game.course.courseMode;
  in.courseTitleCp932 = game.stageSong.title;
  in.mirrorPlay = game.stage.mirrorPlay;
  return in;
}

// What the tick's keys asked of the stage.
void GameServices::ApplyRequests(GameState& game, const PlayRequests& r, uint32_t now) {
  if (r.toggleKeyAction) game.settings.options.KeyAction ^= 1;
  if (r.mirrorPlay >= 0) game.stage.mirrorPlay = r.mirrorPlay;
  if (r.retry) {
    game.flags.stageMode = kStageReload;
    game.flags.nextStagePending = 1;
  }
  if (r.abandonCourse) {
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

// The play tick: the engine's whole tick, then what the song's end asks of the stage, then
// the frame request.
void GameServices::PlayTick(GameState& game) {
  AudioPlaySounds sounds(game.audio);
  PlayContext c = Context(game, sounds);
  if (game.flags.nextStagePending == 1) {
    PrepareLeaving(c);
    game.audio.sounds.centreIndex = {};
    game.audio.sounds.rimIndex = {};
    if (game.flags.quitRequested == 1 && c.KeysAct()) {
      // Leaving for the next stage: the play state is cleared instead of played.
      ClearPlayForNextStage(c);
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
  stage.courseSongIndex = &game.course.courseSongIndex;
  stage.dancerIntervalBeats =
      static_cast<uint32_t>(std::max(1, game.skin.imageSettings.dancerLoopBeats));
  c.now = platform_.TimeGetTime();
  const SongEndActions act = RunPlayTick(c, clockAudio_, stage);
  if (act.quit) game.flags.quitRequested = 1;
  if (act.startResultWipe || act.showResultScreen) {
    game.render.wipeStart = c.now;
    game.render.wipeOpening = act.showResultScreen ? 1 : 0;
  }
  if (act.nextCourseSong) {
    game.flags.nextStagePending = 1;
    game.flags.stageMode = kStageSelect;
  }
  ApplyRequests(game, c.requests, c.now);
  // Mirror play turned on or off: the field caches are composed again the other way round.
  if (game.stage.mirrorPlay != skinMirror_) LoadSkin(game);
  // The renderer is idle: the copy it will draw from is made now, before the request.
  if (game.flags.renderRequest.load() == kRenderIdle)
    TakeFrameSnapshot(SnapshotSourcesOf(game, c.now), game.render.snapshot);
  kb::RequestFrame(game.clock, game.flags.renderRequest);
}

}  // namespace

std::unique_ptr<StageServices> CreateGameServices(Platform& platform) {
  return std::make_unique<GameServices>(platform, nullptr);
}

std::unique_ptr<StageServices> CreateGameServices(Platform& platform, WaveOut& waveOut) {
  return std::make_unique<GameServices>(platform, &waveOut);
}

}  // namespace kb
