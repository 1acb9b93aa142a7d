#include "app/game_services.h"

#include <algorithm>
#include <vector>

#include "app/chart_loading.h"
#include "app/select_host.h"
#include "audio/music_cache.h"
#include "audio/music_loader.h"
#include "audio/stage_music.h"
#include "chart/chart.h"
#include "gfx/blitters.h"
#include "gfx/text_drawers.h"
#include "platform/files.h"
#include "platform/search_folder.h"
#include "platform/wave_out.h"
#include "play/clock_link.h"
#include "select/song_list.h"
#include "select/song_list_progress.h"
#include "skin/image_settings.h"
#include "skin/layout.h"

namespace kb {
namespace {

SearchPaths SearchPathsOf(const GameState& game) {
  SearchPaths paths;
  paths.courseMode = game.course.courseMode;
  paths.courseFilePath = game.course.courseFilePath;
  paths.currentChartPath = game.stage.currentChartPath;
  paths.programDirectory = game.settings.programDirectory;
  return paths;
}

// Player 1's last timed note of track 0, 0 when the course has none.
int32_t LastNoteTime(const ChartSet& set) {
  const Chart& chart = set.charts[0];
  if (chart.lastNote[0] == kNoLastNote) return 0;
  const size_t index = static_cast<size_t>(chart.firstNote[0]) + chart.lastNote[0];
  return index < set.noteTable.size() ? set.noteTable[index].timeMs : 0;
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
  in.courseFilePath = game.course.courseFilePath;
  in.courseMode = game.course.courseMode;
  in.programDirectory = game.settings.programDirectory;
  in.appNameCp932 = game.settings.texts.AppName;
  return in;
}

class GameServices : public StageServices {
 public:
  explicit GameServices(Platform& platform) : platform_(platform) {}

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

  int ReadChart(GameState& game) override {
    ChartReadContext context{platform_,   game.settings.texts, game.settings.options,
                             game.charts, game.players,        game.stageSong,
                             game.course};
    context.playerCount = game.stage.playerCount;
    context.stageMode = game.flags.stageMode;
    context.stableScoreMode = game.stage.stableScoreMode;
    context.pendingChartPath = game.stage.pendingChartPath;
    context.programDirectory = game.settings.programDirectory;
    context.selectSong = [this, &game](ChartReadContext& reader) {
      return RunSelectScreen(game, platform_, reader, waveOut_);
    };
    const int result = readChart(context);
    game.stage.currentChartPath = game.charts.currentChartPath;
    return result;
  }
  void ReleaseCharts(GameState& game) override { freeChart(game.charts); }

  // Music: the loader, the "tmpsng" cache and the stage-end releases.
  int MusicKind(const GameState& game) override {
    return MusicKindOf(game.charts.charts[0].musicPath);
  }
  int MusicLoader(GameState& game) override {
    // Opened with the first song, not at start-up: looking for a sound device can take a
    // tenth of a second, and the window should not wait for it.
    if (!waveOut_) waveOut_ = OpenSystemWaveOut(&platform_);
    game.audio.waveOut = waveOut_.get();
    inputs_ = AudioInputsOf(game);
    return loadMusic(platform_, game.audio, inputs_, false);
  }
  void SaveMusicCache(GameState& game) override {
    kb::SaveMusicCache(platform_, game.audio, game.stage.currentChartPath,
                       game.settings.texts.AppName);
  }
  void LoadMusicCache(GameState& game) override {
    kb::LoadMusicCache(platform_, game.audio, game.stage.currentChartPath,
                       game.settings.texts.AppName);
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

  // Play: the clock runs from the music; the song's end ends the play.
  void ResetTimingAdjustments(GameState& game) override { game.clock.timingAdjust = 0; }
  void BeginPlay(GameState& game) override {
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
  }
  void PlayTick(GameState& game) override;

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

  // Until the play screen is drawn, a frame is the black field and the wipe over it.
  void DrawFrame(GameState& game) override {
    FrameBuffer& frame = game.skin.frame;
    if (frame.section.empty()) return;
    std::fill(frame.section.begin(), frame.section.end(), 0u);
    const WipeState wipe{game.stage.wipeStart.load(), game.stage.wipeOpening.load()};
    DrawWipe(frame, wipe, platform_.TimeGetTime(), game.settings.options.playSpeedFactor);
    platform_.PresentFrame(frame.section.data(), frame.width, frame.height);
  }

 private:
  Platform& platform_;
  std::unique_ptr<WaveOut> waveOut_;
  AudioInputs inputs_;  // what the loader and the clock were given; kept for the play
  ClockAudio clockAudio_;
  std::vector<uint32_t> black_;
};

// No display shows more; a larger client is drawn at this size and stretched.
constexpr int kMaxProgressSide = 4096;

void GameServices::BuildSongList(GameState& game) {
  Options& options = game.settings.options;
  SongListProgress progress(platform_, std::min(game.window.clientWidth, kMaxProgressSide),
                            std::min(game.window.clientHeight, kMaxProgressSide));
  SongListInputs in;
  in.programDirectory = game.settings.programDirectory;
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

// The play tick as far as the play engine exists: the clock, the song's end and the frame.
void GameServices::PlayTick(GameState& game) {
  PlayClock& clock = game.clock;
  const uint32_t now = platform_.TimeGetTime();
  const double factor = game.settings.options.playSpeedFactor;
  const std::vector<int32_t>& measures = game.charts.measureStartTimes;
  if (clock.stageBaseTime != 0 && !measures.empty()) {
    if (clock.firstTick) {
      clock.firstTick = 0;
      if (clockAudio_.streamed) StartStreamingAtFirstTick(clock, clockAudio_);
    }
    AdvancePlayClock(clock, clockAudio_, now, factor, measures);
    SongEndInputs in;
    in.showResult = game.settings.options.ShowResult;
    in.courseMode = game.course.courseMode;
    in.courseSongCount = game.course.courseSongCount;
    in.wipeOpening = game.stage.wipeOpening == 1;
    const SongEndActions act =
        CheckSongEnd(clock, clockAudio_, now, factor, measures, in, game.course.courseSongIndex);
    if (act.quit) game.flags.quitRequested = 1;
    if (act.startResultWipe || act.showResultScreen) {
      game.stage.wipeStart = now;
      game.stage.wipeOpening = act.showResultScreen ? 1 : 0;
    }
    if (act.nextCourseSong) {
      game.flags.nextStagePending = 1;
      game.flags.stageMode = kStageSelect;
    }
  } else if (!measures.empty()) {
    RecomputeCursors(clock, measures);
  }
  kb::RequestFrame(clock, game.flags.renderRequest);
}

}  // namespace

std::unique_ptr<StageServices> CreateGameServices(Platform& platform) {
  return std::make_unique<GameServices>(platform);
}

}  // namespace kb
