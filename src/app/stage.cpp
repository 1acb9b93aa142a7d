#include "app/stage.h"

#include <algorithm>

#include "app/timing_feedback.h"
#include "app/practice_play.h"
#include "app/window_proc.h"

namespace kb {
namespace {

// The stage's view of the world for one RunStage call.
struct Stage {
  GameState& game;
  Platform& platform;
  StageServices& services;

  StageControl& st() { return game.stage; }
  RenderState& render() { return game.render; }
  SharedFlags& flags() { return game.flags; }
  const Options& options() { return game.settings.options; }
  double factor() { return game.settings.options.playSpeedFactor; }
  uint32_t Now() { return platform.TimeGetTime(); }
  // The one read of the keyboard per tick (or per turn of a wait), which the tick's play step
  // and the stage's own keys share.
  void ReadKeys() {
    platform.ReadKeyFrame(game.input);
    TakeInputNotice();
  }
  // Down in the frame read last: down now, or tapped since the frame before it.
  bool Down(int key) { return game.input.Down(key); }
  // A tick of its own: the keys are read for it first.
  void Tick() {
    ReadKeys();
    services.play.PlayTick(game);
  }
  // A controller that went away is said on the play screen's feedback line (and by the
  // platform on standard error).
  void TakeInputNotice() {
    std::string text;
    if (!platform.TakeInputNotice(text)) return;
    auto& notice = game.engine.inputNotice;
    notice.fill('\0');
    text.copy(notice.data(), notice.size() - 1);
    game.engine.feedbackCode = 9;
    game.engine.feedbackTime = platform.TimeGetTime();
  }
  bool KeysAct() { return flags().windowActive != 0 || options().KeyAction != 0; }
  bool Quitting() { return flags().quitRequested != 0; }
  int Mode() { return flags().stageMode; }
  bool Streaming() { return services.music.MusicKind(game) == 1 && options().WavBufferSize >= 1; }
  int32_t MeasureStart(int32_t measure) {
    const auto& times = game.charts.measureStartTimes;
    if (times.empty()) return measure < 0 ? -2000 : 0;
    if (measure < 0) return times[0] - 2000;
    return times[std::min<size_t>(static_cast<size_t>(measure), times.size() - 1)];
  }
  int32_t MeasureCount() { return static_cast<int32_t>(game.charts.measureStartTimes.size()); }
};

// Pacing: pump messages for what is left of the frame budget, then count the frame.
void FramePacing(Stage& s, uint32_t t0) {
  const uint32_t budget = 1000u / s.options().Framerate;
  const uint32_t used = s.Now() - t0;
  if (budget > used) {
    PumpMessagesFor(s.game, s.platform, budget - used);
  } else {
    PumpOneMessage(s.game, s.platform);
  }
  StageControl& st = s.st();
  const uint32_t now = s.Now();
  if (!st.framesCounted) {
    st.framesCounted = true;
    st.secondStart = now;
  }
  if (now - st.secondStart >= 1000) {
    st.displayedFps = st.frameCounter;
    st.frameCounter = 0;
    st.secondStart = now;
  }
  ++st.frameCounter;
}

// Keeps a Q press that caused a retry from acting again.
void QReleaseWait(Stage& s) {
  for (s.ReadKeys(); s.Down('Q') && !s.Quitting(); s.ReadKeys())
    PumpMessagesFor(s.game, s.platform, 1);
}

void RenderThreadMain(GameState* game, Platform* platform, StageServices* services) {
  SharedFlags& flags = game->flags;
  for (;;) {
    platform->Sleep(5);
    if (flags.renderRequest.load() == kRenderStopped || flags.quitRequested.load() ||
        flags.nextStagePending.load())
      break;
    int16_t requested = kRenderRequested;
    if (flags.renderRequest.compare_exchange_strong(requested, kRenderDrawing)) {
      services->view.DrawFrame(*game);
      flags.renderRequest.store(kRenderIdle);
    }
  }
  flags.renderRequest.store(kRenderStopped);
}

void StartRenderThread(Stage& s) {
  SharedFlags& flags = s.flags();
  if (flags.renderRequest.load() != kRenderStopped) return;
  if (s.render().renderThread.joinable()) s.render().renderThread.join();  // ended by itself
  flags.renderRequest = kRenderIdle;
  s.render().renderThread = std::thread(RenderThreadMain, &s.game, &s.platform, &s.services);
  flags.renderRequest = kRenderRequested;
}

void StopRenderThread(Stage& s) {
  s.flags().renderRequest = kRenderStopped;
  if (s.render().renderThread.joinable()) s.render().renderThread.join();
}

void OpeningWipe(Stage& s) {
  StageControl& st = s.st();
  s.services.view.FillWindowBlack(s.game);
  s.render().wipeStart = s.Now();
  s.render().wipeOpening = 1;
  // Compared unrounded: with 136.4 ms the tick at 136 ms still belongs to the wipe.
  while (s.Now() - s.render().wipeStart < 150 * s.factor()) {
    s.Tick();
    FramePacing(s, st.stageStart);
  }
}

// Up to the chart choice: the players reset, a black window, no key still held from before.
void PrepareForChoice(Stage& s) {
  StageControl& st = s.st();
  SharedFlags& flags = s.flags();
  flags.nextStagePending = 0;
  s.game.clock.musicStarted = 0;
  s.game.clock.musicFinished = 0;
  st.stageStatus = kStageDecoding;
  s.services.play.ResetPlayersForStage(s.game);
  s.services.view.FillWindowBlack(s.game);
  s.platform.UpdateWindow();
  QReleaseWait(s);
  if (ReopensSameChart(s.Mode())) st.pendingChartPath = st.currentChartPath;
}

// The chosen chart read, the skin for it, the render thread and the opening wipe.
void PrepareStage(Stage& s, const std::string& consumed, const ChartChoice& choice) {
  StageControl& st = s.st();
  st.stageStatus = static_cast<int16_t>(s.services.charts.ReadChart(s.game, choice));
  // A chart that was named (command line, drop, course) and failed; an empty choice is a quit.
  if (st.stageStatus < 0 && !consumed.empty()) st.exitStatus = 1;
  if (s.services.charts.MarkerImageMissing(s.game))
    s.platform.ShowMessageBox(kNoMarkerImageText, "");
  st.mirrorPlay = 0;
  // A file dropped while the reader's message box was up is kept for the next stage.
  if (st.pendingChartPath == consumed) st.pendingChartPath.clear();
  // Nothing chosen and the program ending (the select screen was left): the skin the stage
  // entered with is all the closing needs, and loading it again only delays the exit.
  const bool leaving = choice.path.empty() && st.stageStatus < 0 && s.Quitting();
  if (s.Mode() != kStageReload && !leaving) s.services.skin.LoadSkin(s.game);
  s.game.clock.chartTime = -2000;
  st.startTime = 0;
  StartRenderThread(s);
  s.services.play.CourseCarryOver(s.game);
  if (!s.Quitting() && !ReopensSameChart(s.Mode())) OpeningWipe(s);
  PumpMessagesFor(s.game, s.platform, 17);
  s.render().wipeStart = 0;
}

void LoadMusic(Stage& s) {
  StageControl& st = s.st();
  const int kind = s.services.music.MusicKind(s.game);
  const bool streaming = s.Streaming();
  if (st.stageStatus == kStageDecoding && (s.Mode() != kStageReload || streaming)) {
    s.Tick();
    s.platform.UpdateWindow();
    st.stageStatus = static_cast<int16_t>(s.services.music.MusicLoader(s.game));
  }
  if (!streaming) {
    // A retry takes the decoded music from the cache instead of decoding again.
    if (!ReopensSameChart(s.Mode()) && kind == kMusicWav) s.services.music.SaveMusicCache(s.game);
    if (ReopensSameChart(s.Mode()) || kind == kMusicWav) s.services.music.LoadMusicCache(s.game);
  }
}

void FinishBackgroundDecode(Stage& s) {
  s.st().stageStatus = kStageMusicReady;
  s.services.music.MusicLoader(s.game);
  s.services.music.SaveMusicCache(s.game);
  s.services.music.LoadMusicCache(s.game);
}

void PrepareForReady(Stage& s) {
  StageControl& st = s.st();
  const int kind = s.services.music.MusicKind(s.game);
  s.services.play.CopyGreatWindowOverGood(s.game);
  if (!ReopensSameChart(s.Mode()) || s.options().Autostart || s.game.course.courseMode) {
    st.startMeasure = -1;
    s.game.clock.chartTime = s.MeasureStart(-1);
    s.services.play.ResetPlayOptions(s.game);
  }
  s.services.play.PreparePlayers(s.game);
  const bool ready = kind == kMusicWav || s.Streaming() || s.Mode() == kStageReload ||
                     (s.Mode() == kStageTogglePlayers && kind != kMusicMp3);
  st.stageStatus = ready ? kStageMusicReady : kStageDecoding;
  s.game.clock.musicFinished = 0;
  s.game.clock.stageBaseTime = 0;
  if (!s.game.course.courseMode || s.game.course.courseSongIndex == 0)
    s.services.play.ClearJudgementCounts(s.game);
  s.flags().renderRequest = kRenderRequested;
  s.Tick();
  s.platform.UpdateWindow();
  s.services.skin.SelectSkinFont(s.game);
  st.rememberedGaugeMode = s.services.play.GaugeMode(s.game);
}

// The start point moves by measures with Page Up / Page Down (with key repeat), End and Home;
// the shown time eases toward it.
void MoveStartPoint(Stage& s, StartPointRepeat& repeat, uint32_t now) {
  StartPointKeys keys;
  keys.pageUp = s.Down(vk::Prior);
  keys.pageDown = s.Down(vk::Next);
  keys.end = s.Down(vk::End);
  keys.home = s.Down(vk::Home);
  StepStartMeasure(s.st().startMeasure, repeat, keys, now, s.MeasureCount());
}

void FollowStartPoint(Stage& s) {
  StageControl& st = s.st();
  s.game.clock.chartTime =
      EaseStartPoint(st.previewTime, st.startMeasure, s.game.charts.measureStartTimes,
                     st.displayedFps, st.startTime);
}

// Esc with the select screen on: a closing wipe, then the next stage.
void CloseTowardsNextStage(Stage& s, int stageMode, uint32_t now) {
  s.flags().quitRequested = 0;  // a quit from this pass's tick waits for the wipe
  s.flags().stageMode = stageMode;
  s.flags().nextStagePending = 1;
  s.render().wipeOpening = 0;
  s.render().wipeStart = now;
}

void ReadyScreen(Stage& s) {
  StageControl& st = s.st();
  SharedFlags& flags = s.flags();
  for (s.ReadKeys(); (s.Down(vk::Space) || s.Down(vk::Escape)) && !s.Quitting(); s.ReadKeys())
    PumpMessagesFor(s.game, s.platform, 1);
  st.previewTime = s.MeasureStart(st.startMeasure);
  StartPointRepeat repeat;
  bool escLatched = false;
  const uint32_t wipe = static_cast<uint32_t>(150 * s.factor());
  for (;;) {
    // One frame for the whole turn: the tick below and the stage's own keys read it.
    s.ReadKeys();
    const bool space = s.Down(vk::Space);
    if ((space && st.stageStatus != kStageDecoding && s.KeysAct() &&
         s.services.music.HasMusicBuffer(s.game)) ||
        s.Quitting())
      break;
    const uint32_t t0 = s.Now();
    const int kind = s.services.music.MusicKind(s.game);
    // An Ogg song is decoded in the background whenever it is not streamed: a WavBufferSize
    // below 0 as well as 0.
    if (st.stageStatus == kStageDecoding &&
        (kind == kMusicMp3 || (kind == kMusicOgg && !s.Streaming())) &&
        s.services.music.BackgroundDecodeEnded(s.game))
      FinishBackgroundDecode(s);
    s.game.clock.musicFinished = 0;
    s.services.play.PlayTick(s.game);
    if (flags.nextStagePending == 1 && t0 - s.render().wipeStart > wipe) flags.quitRequested = 1;
    if (s.options().SongSelect == 1 && flags.nextStagePending == 1 &&
        t0 - s.render().wipeStart > wipe) {
      flags.quitRequested = 1;
      s.render().wipeOpening = 1;
      s.render().wipeStart = t0;
      s.services.view.FillWindowBlack(s.game);
    }
    if (s.KeysAct()) {
      const bool esc = s.Down(vk::Escape);
      if (esc && !escLatched && st.stageStatus == kStageMusicReady) {
        if (s.options().SongSelect >= 1) {
          CloseTowardsNextStage(s, kStageOpenPending, t0);
        } else {
          flags.quitRequested = 1;
        }
      }
      escLatched = esc;
      MoveStartPoint(s, repeat, t0);
      HitErrorBarKey(s.game, s.platform, s.Down('H'));
      PracticeReadyKeys(s.game);
    }
    FollowStartPoint(s);
    FramePacing(s, t0);
  }
}

void BeginPlaying(Stage& s) {
  StageControl& st = s.st();
  s.services.play.ClearSharedBalloonState(s.game);
  if (s.services.play.GaugeMode(s.game) != st.rememberedGaugeMode) s.services.skin.LoadSkin(s.game);
  PracticeStartPoint(s.game);
  s.game.clock.chartTime = s.MeasureStart(st.startMeasure);
  s.services.play.ResetTimingAdjustments(s.game);
  if (!s.Streaming() && !s.Quitting()) s.services.music.TrimMusicToStart(s.game);
  if (st.startMeasure != -1 &&
      st.startTime < s.services.music.MusicOffset(s.game) + s.services.music.TimingAdjust(s.game))
    st.startMeasure = -1;  // a start before the music begins plays from the beginning
  s.services.play.ApplyPlayOptions(s.game);
  PreparePracticePlay(s.game, s.services.music);
  st.stageStatus = kStagePlaying;
  ForgetOffer(s.game);
  s.services.play.BeginPlay(s.game);
}

void PlayLoop(Stage& s) {
  StageControl& st = s.st();
  SharedFlags& flags = s.flags();
  // The frame the Q-release wait read just before: an Esc still held from the ready screen.
  bool escLatched = s.Down(vk::Escape);
  while (!s.Quitting()) {
    const uint32_t t0 = s.Now();
    s.ReadKeys();
    if (st.stageStatus == kStagePlaying) {
      s.services.play.PlayTick(s.game);
      PracticeTick(s.game, s.services.music, s.Now());
    }
    // The song is over: its replay is written now, while the result is up to say a loss.
    if (s.game.clock.musicFinished) s.services.charts.WriteReplay(s.game);
    const bool esc = s.KeysAct() && s.Down(vk::Escape);
    if (esc && !escLatched && flags.nextStagePending == 0) {
      s.services.play.EndPlayRecords(s.game);
      // Also with the select screen on: a course still on would reopen its song.
      s.game.course.courseMode = false;
      if (s.options().SongSelect >= 1) {
        CloseTowardsNextStage(s, kStageSelect, t0);
      } else {
        flags.quitRequested = 1;
        flags.stageMode = kStageOpenPending;
      }
    }
    escLatched = esc;
    OffsetOfferKey(s.game, s.platform, s.KeysAct() && s.Down('O'));
    if (flags.nextStagePending == 1 && s.Now() - s.render().wipeStart > 350 * s.factor()) {
      flags.quitRequested = 1;
      s.Tick();
    }
    FramePacing(s, t0);
  }
}

void TearDown(Stage& s) {
  StageControl& st = s.st();
  SharedFlags& flags = s.flags();
  s.services.play.DropCourseGauge(s.game);
  EndPracticePlay(s.game);
  s.services.music.StopAudioThread(s.game);
  StopRenderThread(s);
  ApplyTakenOffer(s.game);
  s.services.play.RestoreGoodWindows(s.game);
  const bool retry = flags.nextStagePending == 1 && s.Mode() == kStageReload && !s.Streaming();
  s.services.music.ReleaseStageAudio(s.game, retry);
  if (st.stageStatus != kStageLoadFailed) s.services.charts.ReleaseCharts(s.game);
}

void AfterStage(Stage& s) {
  StageControl& st = s.st();
  SharedFlags& flags = s.flags();
  // A closed window runs no further stage, whatever was pending: the program ends here.
  if (flags.nextStagePending == 1 && !s.game.window.destroyed) {
    if (s.Mode() == kStageTogglePlayers) {
      st.playerCount = static_cast<int16_t>((st.playerCount & 1) + 1);
      s.game.charts.charts[1].course = s.game.charts.charts[0].course;
    } else if (!ReopensSameChart(s.Mode())) {
      s.services.skin.ReleaseTextBitmap(s.game);
    }
    s.services.music.LeaveStageAudio(s.game);
    if (s.Mode() != kStageReload) s.services.skin.ReleaseStageSkin(s.game);
    flags.quitRequested = 0;
    s.game.clock.stageBaseTime = 0;
    return;
  }
  s.services.charts.ReleaseCourseData(s.game);
  s.services.music.EndProgramAudio(s.game);
  WriteSortMode(ConfigDirectory(s.game.settings), st.sortMode);
  s.services.skin.ReleaseSkin(s.game);
}

}  // namespace

void PlayServices::PlayTick(GameState& game) {
  RequestFrame(game.clock, game.flags.renderRequest);
}

StageEntry EnterStage(GameState& game, Platform& platform, StageServices& services) {
  Stage s{game, platform, services};
  StageControl& st = game.stage;
  st.stageStart = s.Now();
  services.play.ComputeJudgeWindows(game);
  services.skin.InstallBlitters(game);
  st.displayedFps = static_cast<int>(s.options().Framerate);
  services.view.FillWindowBlack(game);
  if (game.flags.nextStagePending == 0) services.skin.LoadSkin(game);
  StageEntry entry;
  entry.choosesChart = st.stageStatus >= 0;
  if (entry.choosesChart) {
    PrepareForChoice(s);
    entry.givenPath = st.pendingChartPath;
  }
  return entry;
}

void PlayStage(GameState& game, Platform& platform, StageServices& services,
               const StageEntry& entry, const ChartChoice& choice) {
  Stage s{game, platform, services};
  StageControl& st = game.stage;
  SharedFlags& flags = game.flags;
  const bool enteredFailed = !entry.choosesChart;
  if (!enteredFailed) {
    PrepareStage(s, entry.givenPath, choice);
    LoadMusic(s);
  }
  // Only a failure that ends the program is its exit status.
  if (st.stageStatus >= 0) st.exitStatus = 0;
  if (st.stageStatus == kStageLoadFailed) {
    flags.quitRequested = 1;
  } else {
    PrepareForReady(s);
    QReleaseWait(s);
    if (!s.options().Autostart && !game.course.courseMode) {
      ReadyScreen(s);
    } else if (st.stageStatus == kStageDecoding) {
      services.music.WaitBackgroundDecode(game);
      FinishBackgroundDecode(s);
    }
    BeginPlaying(s);
  }
  if (!game.course.courseMode || game.course.courseSongIndex == 0)
    services.play.ClearCourseTotals(game);
  QReleaseWait(s);
  if (!s.Quitting()) PlayLoop(s);
  TearDown(s);
  AfterStage(s);
  // A stage entered after a failed load only tears down; the following one loads again.
  if (enteredFailed) st.stageStatus = kStageDecoding;
}

void RunStage(GameState& game, Platform& platform, StageServices& services) {
  const StageEntry entry = EnterStage(game, platform, services);
  const ChartChoice choice = entry.choosesChart ? services.charts.ChooseChart(game) : ChartChoice{};
  PlayStage(game, platform, services, entry, choice);
}

}  // namespace kb
