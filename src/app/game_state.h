// All run-time state of the game, as plain records grouped by how long they live. Functions
// take the record (or the whole GameState) they work on; nothing here is global.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/chart_loading.h"
#include "audio/audio_state.h"
#include "chart/chart.h"
#include "chart/song_entry.h"
#include "gfx/blitters.h"
#include "gfx/sprite.h"
#include "gfx/text_drawers.h"
#include "platform/font.h"
#include "platform/program_paths.h"
#include "platform/wave_out.h"
#include "play/play_clock.h"
#include "play/play_engine.h"
#include "play/player_state.h"
#include "play/practice.h"
#include "screen/frame_snapshot.h"
#include "screen/play_frame.h"
#include "select/select_draw.h"
#include "select/select_screen.h"
#include "select/song_list.h"
#include "settings/language.h"
#include "settings/latency.h"
#include "settings/options.h"
#include "settings/pad_config.h"
#include "skin/image_settings.h"
#include "skin/layout.h"
#include "skin/skin.h"

namespace kb {

// Lifetime: the run. Read at start-up; changed only by the function keys and the select
// screen's sort.
struct RunSettings {
  Options options;
  KeyAssignment keys;
  PadSettings pads;  // padconf.ini and midiconf.ini
  LanguageTexts texts;
  LatencyOffsets latency;  // latency.ini
  // The program's own files (skin, sounds, language files, its songs); in the installed
  // layout settings and the user's files live elsewhere (see ProgramPaths). Empty config and
  // data folders mean the program directory, as in the portable layout.
  std::string programDirectory;
  std::string configDirectory;
  std::string dataDirectory;
  std::string cacheDirectory;  // empty: the program directory's cache/
  bool installed = false;
  // More song collections, read where they are: songfolders.ini, then --songs.
  std::vector<std::string> songFolders;
  // Keeps the wait screen up this long (KORINBO_HOLD_WAIT_SCREEN_MS), for looking at it.
  uint32_t waitScreenHoldMs = 0;
  // Ends the program once the select screen's first frame is shown, telling on stderr how long
  // after startedAtUs that was (KORINBO_QUIT_AFTER_FIRST_SELECT_FRAME), for timing a start.
  bool quitAfterFirstSelectFrame = false;
  uint64_t startedAtUs = 0;  // the monotonic clock when main began
};

// The layout the settings name, and the folders the user's files go to.
ProgramPaths PathsOf(const RunSettings& settings);
std::string ConfigDirectory(const RunSettings& settings);
std::string DataDirectory(const RunSettings& settings);
std::string CacheDirectory(const RunSettings& settings);
void SetProgramPaths(RunSettings& settings, const ProgramPaths& paths);
// The song folders listed after the program directory: installed, the data folder's songs/
// first, then the user's own collections.
std::vector<std::string> ListedSongFolders(const RunSettings& settings);

// Lifetime: the run. The window and the sizes worked out from the display options.
struct WindowState {
  int clientWidth = 512;
  int clientHeight = 48;
  int frameWidth = 512;
  int frameHeight = 48;
  bool fullScreen = false;
  bool popup = false;
  LaneViewports lanes{};
  std::array<int, 2> dragAnchor{-512, 0};  // x = -clientWidth: no press seen yet
  bool created = false;
  bool destroyed = false;            // closed by the user: no further stage runs
  std::vector<uint32_t> blackFrame;  // what a black window shows (the frame buffer may be busy)
};

// Flags the window procedure and the play tick write and the render thread reads. Each is a
// whole word, written by the main thread only (renderRequest excepted: see RenderHandshake).
struct SharedFlags {
  std::atomic<int> windowActive{1};
  std::atomic<int> quitRequested{0};
  std::atomic<int> nextStagePending{0};
  std::atomic<int> stageMode{0};
  // RenderRequest: stopped, idle, frame requested, drawing.
  std::atomic<int16_t> renderRequest{kRenderStopped};
};

enum StageMode : int {
  kStageOpenPending = 0,   // open pendingChartPath (or offer a choice)
  kStageReload = 1,        // the same chart again (retry, next song of a course)
  kStageSelect = 2,        // back to the song select screen
  kStageTogglePlayers = 3  // reload with 1 <-> 2 players
};

// Reload and the players' toggle open the stage's chart again; the others a new one.
inline bool ReopensSameChart(int stageMode) {
  return stageMode == kStageReload || stageMode == kStageTogglePlayers;
}

// Lifetime: the run, though most fields are renewed by each stage.
struct StageControl {
  int16_t stageStatus = kStageDecoding;  // StageStatus
  // The program's exit status: 1 once a skin or a named chart could not be loaded, which ends
  // the program with nothing else to play.
  int exitStatus = 0;
  uint32_t highScoreBeforePlay = 0;  // player 1's course, as the records stood when play began
  std::string pendingChartPath;
  std::string currentChartPath;
  std::string notesCutSaidFor;  // the chart whose note cut was said (not again on a retry)
  int displayedFps = 120;
  int frameCounter = 0;
  uint32_t secondStart = 0;
  bool framesCounted = false;
  int mirrorPlay = 0;
  int16_t playerCount = 1;
  int32_t startMeasure = -1;  // -1 = from the beginning
  double previewTime = 0;
  int32_t startTime = 0;  // where play starts, max(0, the start point)
  uint32_t stageStart = 0;
  bool stableScoreMode = false;
  int rememberedGaugeMode = 0;
  uint16_t sortMode = 0;  // the select screen's sort in use, written at exit
  // The Good windows as the stage found them: a non-drum game type plays with its Great window
  // over them, and they are put back at the stage's end.
  std::array<uint16_t, kMaxPlayers> goodWindowsBeforeStage{};
  // The result's offer to move AudioOffset: taken at most once per play. The value written
  // reaches the settings when the stage ends, after the renderer has stopped reading them.
  bool offerTaken = false;
  bool offerFailed = false;
  int32_t writtenAudioOffset = 0;
  bool offerKeyLatch = false;
  bool hitErrorBarKeyLatch = false;
};

// Lifetime: the run; the frame buffer is made once, the settings are read again per skin load.
// A skin load made on a thread of its own while the song list is scanned (the scan and the
// skin share nothing). Its message boxes wait in `messages` for the main thread; the stage's
// first load takes it when it asks for the same inputs, else loads again.
struct SkinPreload {
  std::thread thread;
  bool ready = false;  // joined and not yet taken
  SkinInputs inputs;
  uint16_t songSelect = 0;  // the one option the scan may change that the skin reads
  int result = 0;           // LoadSkin's
  std::vector<std::pair<std::string, std::string>> messages;  // text, caption (CP932)
};

struct SkinState {
  FontLibrary fonts;  // the skin's fonts are made from it: it outlives the pictures below
  FrameBuffer frame;  // drawn by the render thread only, once it runs
  BlitTable blitTable;
  Layout layout;
  ImageSettings imageSettings;
  Skin images;             // pictures, caches and drawing objects, rebuilt by every load
  int composedMirror = 0;  // mirrorPlay as the loaded pictures were composed
  SkinPreload preload;
};

// What the stage shares with its render thread, kept apart from the plain records so those can
// be reset by assignment. The thread and the wipe words live for the run; the snapshot (written
// by the main thread only while the render request word is 1) and the renderer's own records
// for one stage.
struct RenderState {
  std::thread renderThread;
  // Read by the renderer for the black wipe.
  std::atomic<uint32_t> wipeStart{0};
  std::atomic<int16_t> wipeOpening{0};  // 1 reveals the picture, 0 covers it
  FrameSnapshot snapshot;
  ScreenState screen;
  TextFallback textFallback;  // the play text's drawers without a font picture (render thread)
};

// Lifetime: the run. The sound device the stages and the select screen's demo play on, and what
// the music loader and the play clock were given for the stage under way.
struct AudioLink {
  WaveOut* givenOut = nullptr;         // the caller's (tests: the mixer on a virtual clock)
  std::unique_ptr<WaveOut> systemOut;  // the system's, opened with the first song or demo
  AudioInputs inputs;                  // what the loader and the clock were given, kept for play
  ClockAudio clockAudio;
};

struct GameState {
  RunSettings settings;
  WindowState window;
  SharedFlags flags;
  StageControl stage;
  RenderState render;
  CourseModeState course;
  ChartSet charts;
  std::array<PlayerState, kMaxPlayers> players{};
  SongEntry stageSong;
  SkinState skin;
  AudioState audio;
  // After the audio, so its device is closed before the audio records go (both are idle by
  // then: the program stopped its audio at the end).
  AudioLink audioLink;
  PlayClock clock;         // chartTime, the music's progress (musicFinished), the cursors
  PlayEngineState engine;  // judgement, autoplay and option state of the play engine
  // The run's random numbers (autoplay's misses, the shuffle option); seed 1 unless --simulate
  // names one, so a headless run repeats exactly.
  Random15Generator random;

  PracticeSettings practice;  // the run's practice choices (the ready screen's keys)
  PracticeRun practiceRun;    // one practice play: its passes and what it changed
  // Lifetime: one tick. The keyboard as the loop that owns the tick read it at its start.
  KeyFrame input;
  SongList songList;
  SelectScreenState selectScreen;
  SelectArt selectArt;
};

}  // namespace kb
