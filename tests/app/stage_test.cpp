#include "app/stage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <thread>

#include "app/startup.h"
#include "platform/fake/fake_platform.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace kb {
namespace {

// Answers the stage loop as the subsystems would, and records what it was asked.
class ScriptedServices : public ChartServices,
                         public MusicServices,
                         public SkinServices,
                         public PlayServices,
                         public ViewServices,
                         public StageServices {
 public:
  ScriptedServices() : StageServices(*this, *this, *this, *this, *this) {}
  int readResult = 0;
  int measures = 10;
  int musicKind = 0;  // 0 WAV, 1 Ogg Vorbis, 2 MP3
  std::vector<std::string> readPaths;
  std::vector<uint32_t> readTimes;
  std::vector<std::string> log;
  std::function<void(GameState&)> onTick;
  std::function<void(GameState&)> onRead;
  std::function<ChartChoice(GameState&)> onChoose;  // the select screen's answer, if set
  std::atomic<int> framesDrawn{0};
  std::atomic<bool> drewOffMainThread{false};
  int ticks = 0;
  int skinLoads = 0;
  uint16_t sortModeInUse = 0;
  std::vector<uint32_t> waitFrame;  // the last frame before the song list: the wait screen
  int waitFrameWidth = 0, waitFrameHeight = 0;
  FakePlatform* platform = nullptr;

  int ReadChart(GameState& game, const ChartChoice&) override {
    readPaths.push_back(game.stage.pendingChartPath);
    readTimes.push_back(platform->now);
    game.stage.currentChartPath = game.stage.pendingChartPath;
    game.charts.measureStartTimes.clear();
    for (int m = 0; m < measures; ++m) game.charts.measureStartTimes.push_back(1000 + 2000 * m);
    if (onRead) onRead(game);
    return readResult;
  }
  ChartChoice ChooseChart(GameState& game) override {
    return onChoose ? onChoose(game) : ChartServices::ChooseChart(game);
  }
  void BuildSongList(GameState& game) override {
    game.stage.sortMode = sortModeInUse;
    waitFrame = platform->LastFrame(&waitFrameWidth, &waitFrameHeight);
  }
  void LoadSkin(GameState&) override { ++skinLoads; }
  int MusicKind(const GameState&) override { return musicKind; }
  void PlayTick(GameState& game) override {
    ++ticks;
    if (onTick) onTick(game);
    RequestFrame(game.clock, game.flags.renderRequest);
  }
  void DrawFrame(GameState&) override {
    if (std::this_thread::get_id() != mainThread_) drewOffMainThread = true;
    ++framesDrawn;
  }
  void BeginPlay(GameState&) override { log.push_back("begin play"); }
  void StopAudioThread(GameState&) override { log.push_back("stop audio"); }
  void ReleaseStageAudio(GameState& game, bool keep) override {
    log.push_back(keep ? "release audio, keep music" : "release audio");
    EXPECT_EQ(game.flags.renderRequest.load(), 0);
  }
  void ReleaseCharts(GameState&) override { log.push_back("release charts"); }
  void ReleaseSkin(GameState&) override { log.push_back("release skin"); }

 private:
  std::thread::id mainThread_ = std::this_thread::get_id();
};

// Scripted times are given from here: the clock starts well away from 0.
constexpr uint32_t kT0 = 50000;

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kb_stage_XXXXXX";
    dir_ = mkdtemp(tmpl);
    services_.platform = &platform_;
    platform_.now = kT0;       // a timer value of 0 means "not set" to the stage
    Set("Framerate", "1000");  // one frame per virtual millisecond: exact timings
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // A config.ini the program takes without rebuilding, with the given changes.
  void Set(const std::string& key, const std::string& value) { config_[key] = value; }
  int Run(const std::string& commandLine = "song.kba") {
    std::map<std::string, std::string> values = {
        {"Framerate", "120"},     {"Playmode", "1"},           {"Autostart", "0"},
        {"Windowmode", "0"},      {"Showscore", "0"},          {"Notedist", "0"},
        {"JudgeLevel", "0"},      {"ShowResult", "0"},         {"WindowWidth", "512"},
        {"WavBufferSize", "0"},   {"KeyAction", "1"},          {"Playspeed", "1"},
        {"SongSelect", "0"},      {"SearchAllDirectory", "0"}, {"JudgeRangeGreat", "30"},
        {"JudgeRangeGood", "80"}, {"JudgeRangeBad", "120"},    {"Language", "japanese"},
        {"PlaySongDemo", "0"},    {"FullScreen", "0"},         {"NoteBound", "1"},
        {"SortMode", "0"},        {"UseOpenGL", "0"}};
    for (auto& [k, v] : config_) values[k] = v;
    std::string text = "[options]\r\n";
    for (auto& [k, v] : values) text += k + "=" + v + "\r\n";
    EXPECT_TRUE(WriteFileAtomic(dir_ + "/config.ini", text));
    return RunProgram(game_, platform_, services_, PortablePaths(dir_), commandLine);
  }
  void Close(uint32_t at) {
    platform_.At(at, [this] {
      platform_.PushEvent(WindowEvent{WindowEventKind::Destroy, 0, 0, false, {}});
    });
  }
  void Drop(uint32_t at, std::vector<std::string> files) {
    platform_.At(at, [this, files] {
      WindowEvent e;
      e.kind = WindowEventKind::DropFiles;
      e.files = files;
      platform_.PushEvent(e);
    });
  }
  void Press(int key, uint32_t at, uint32_t release) {
    platform_.At(at, [this, key] { platform_.SetKeyDown(key, true); });
    platform_.At(release, [this, key] { platform_.SetKeyDown(key, false); });
  }

  std::string dir_;
  std::map<std::string, std::string> config_;
  GameState game_;
  FakePlatform platform_;
  ScriptedServices services_;
};

TEST_F(StageTest, WithoutAChartTheStageEndsAtOnceAndTheProgramExits) {
  services_.readResult = -1;
  EXPECT_EQ(Run("missing.kba"), 1) << "a named chart that cannot be read is a failed start";
  EXPECT_EQ(services_.readPaths, std::vector<std::string>{"missing.kba"});
  EXPECT_EQ(platform_.titles.front(), "Korinbo Ver.2.92");
  EXPECT_EQ(platform_.windowSpec.clientWidth, 512);
  EXPECT_EQ(platform_.windowSpec.clientHeight, 48);
  EXPECT_FALSE(platform_.windowSpec.popup);
  EXPECT_EQ(services_.log, (std::vector<std::string>{"stop audio", "release audio",
                                                     "release skin"}));  // no charts to free
  EXPECT_EQ(game_.flags.renderRequest.load(), 0);
  EXPECT_FALSE(game_.render.renderThread.joinable());
  EXPECT_TRUE(FileExists(dir_ + "/keyconf.ini"));
}

// The skin is loaded on entering the stage and again for the chosen chart; leaving from the
// select screen (nothing chosen, the program ending) needs no second load.
struct SkinLoadCase {
  const char* name;
  const char* commandLine;
  bool leaveAtChoice;  // the choice is empty and the program is quitting
  int readResult;
  int skinLoads;
};

class SkinLoadTest : public StageTest, public ::testing::WithParamInterface<SkinLoadCase> {};

TEST_P(SkinLoadTest, LoadsTheSkinForAChosenChartOnly) {
  const SkinLoadCase& c = GetParam();
  services_.readResult = c.readResult;
  if (c.leaveAtChoice) {
    services_.onChoose = [](GameState& game) {
      game.flags.quitRequested = 1;
      return ChartChoice{};
    };
  }
  Run(c.commandLine);
  EXPECT_EQ(services_.readPaths.size(), 1u);
  EXPECT_EQ(services_.skinLoads, c.skinLoads);
  EXPECT_EQ(services_.log.back(), "release skin");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SkinLoadTest,
    ::testing::Values(SkinLoadCase{"LeftTheSelectScreen", "", true, -1, 1},
                      SkinLoadCase{"NamedChartFailed", "missing.kba", false, -1, 2},
                      SkinLoadCase{"EmptyChoiceNotQuitting", "", false, -1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The window the display options ask for, and the full-screen test before it.
struct WindowCase {
  const char* name;
  std::map<std::string, std::string> config;
  bool fullScreenAvailable;
  int clientWidth, clientHeight;
  bool popup, fullScreen, cursorVisible, failureMessage;
};

class StartupWindowTest : public StageTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(StartupWindowTest, SizesTheWindowFromTheDisplayOptions) {
  const WindowCase& c = GetParam();
  for (const auto& [key, value] : c.config) Set(key, value);
  platform_.SetFullScreenAvailable(c.fullScreenAvailable);
  services_.readResult = -1;
  Run();
  EXPECT_EQ(platform_.windowSpec.clientWidth, c.clientWidth);
  EXPECT_EQ(platform_.windowSpec.clientHeight, c.clientHeight);
  EXPECT_EQ(platform_.windowSpec.popup, c.popup);
  EXPECT_EQ(platform_.windowSpec.fullScreen, c.fullScreen);
  EXPECT_EQ(platform_.cursorVisible, c.cursorVisible);
  if (c.failureMessage) {
    ASSERT_EQ(platform_.messageBoxes.size(), 1u);
    EXPECT_EQ(platform_.messageBoxes[0].text, kFullScreenFailedText);
    EXPECT_EQ(platform_.messageBoxes[0].caption, "");  // no caption
  } else {
    EXPECT_TRUE(platform_.messageBoxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    DisplayOptions, StartupWindowTest,
    ::testing::Values(
        WindowCase{"FullScreen",
                   {{"FullScreen", "1"}, {"Showscore", "1"}},
                   true,
                   640,
                   100,
                   true,
                   true,
                   false,
                   false},
        WindowCase{"FullScreenRefused",
                   {{"FullScreen", "1"}, {"Showscore", "1"}},
                   false,
                   512,
                   80,
                   false,
                   false,
                   true,
                   true},
        WindowCase{"Borderless", {{"Windowmode", "1"}}, true, 512, 48, true, false, true, false},
        WindowCase{"Mode2ForcesTheScoreStrip",
                   {{"Windowmode", "2"}, {"Showscore", "0"}},
                   true,
                   512,
                   384,
                   false,
                   false,
                   true,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The command line takes every path the system opens (as the select screen and a drop do);
// one longer than that is refused, not cut, and ends the start as an unreadable chart does.
struct PathLengthCase {
  size_t length;
  bool refused;
};
class CommandLinePathTest : public StageTest,
                            public ::testing::WithParamInterface<PathLengthCase> {};

TEST_P(CommandLinePathTest, PathsThatFitAreReadLongerOnesRefusedAndTheStartEnds) {
  services_.readResult = -1;
  const std::string path = "/" + std::string(GetParam().length - 5, 'a') + ".kba";
  EXPECT_EQ(Run(path), 1);
  if (GetParam().refused) {
    ASSERT_EQ(platform_.messageBoxes.size(), 1u);
    EXPECT_EQ(platform_.messageBoxes[0].text, kPathTooLongText);
    EXPECT_EQ(platform_.messageBoxes[0].caption, "Korinbo");
    EXPECT_TRUE(services_.readPaths.empty()) << "no stage runs after the refusal";
  } else {
    EXPECT_TRUE(platform_.messageBoxes.empty());
    EXPECT_EQ(services_.readPaths, std::vector<std::string>{path}) << "the whole path is read";
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, CommandLinePathTest,
                         ::testing::Values(PathLengthCase{kMaxPathBytes, false},
                                           PathLengthCase{kMaxPathBytes + 1, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.length) +
                                  (info.param.refused ? "Refused" : "Read");
                         });

TEST_F(StageTest, WaitScreenIsShownBeforeTheSongList) {
  services_.readResult = -1;
  Run();
  int w = 0, h = 0;
  std::vector<uint32_t> frame = platform_.LastFrame(&w, &h);
  ASSERT_EQ(w, 512);
  ASSERT_EQ(h, 48);
  // Near-white text pixels from x = 2, y = 2 on, black elsewhere.
  int lit = 0, outside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = frame[y * w + x];
      if (p == 0) continue;
      if ((p & 0xFF) > 200) ++lit;
      if (x < 2 || y < 2 || x > 200) ++outside;
    }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(outside, 0);
}

// A ten-digit WindowWidth typed into config.ini makes a client no display can hold; the wait
// screen is then drawn at a bounded size (and stretched) instead of failing to allocate.
TEST_F(StageTest, HugeWindowWidthStillShowsTheWaitScreen) {
  Set("WindowWidth", "2000000000");
  services_.readResult = -1;
  EXPECT_EQ(Run(), 1);  // song.kba fails to read, which ends the program
  EXPECT_EQ(platform_.windowSpec.clientWidth, 2000000000);
  EXPECT_EQ(platform_.windowSpec.clientHeight, 187500000);
  const int w = services_.waitFrameWidth, h = services_.waitFrameHeight;
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_LE(static_cast<long long>(w) * h, 4096ll * 4096);
  ASSERT_EQ(services_.waitFrame.size(), static_cast<size_t>(w) * h);
  EXPECT_NE(std::count(services_.waitFrame.begin(), services_.waitFrame.end(), 0u),
            static_cast<long>(services_.waitFrame.size()));  // the text is there
}

// A window the display cannot show: the widest that fits it, or the default 512 when its size
// is unknown and the big one cannot be made. The program starts, says it named WindowWidth,
// and config.ini keeps the user's value.
struct FitCase {
  const char* name;
  const char* windowWidth;
  const char* windowMode;
  int displayWidth, displayHeight;  // 0: unknown
  int maxWindowWidth;               // 0: any can be made
  int clientWidth, clientHeight;
  bool message;
};

class WindowFitTest : public StageTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(WindowFitTest, TakesTheWidestWindowThatFitsAndKeepsTheSetting) {
  const FitCase& c = GetParam();
  Set("WindowWidth", c.windowWidth);
  Set("Windowmode", c.windowMode);
  platform_.displayWidth = c.displayWidth;
  platform_.displayHeight = c.displayHeight;
  platform_.maxWindowWidth = c.maxWindowWidth;
  services_.readResult = -1;
  EXPECT_EQ(Run(), 1);  // song.kba fails to read, which ends the program
  EXPECT_EQ(services_.readPaths.size(), 1u) << "the program started";
  EXPECT_EQ(platform_.windowSpec.clientWidth, c.clientWidth);
  EXPECT_EQ(platform_.windowSpec.clientHeight, c.clientHeight);
  EXPECT_EQ(game_.window.clientWidth, c.clientWidth);
  if (c.message) {
    ASSERT_EQ(platform_.messageBoxes.size(), 1u);
    EXPECT_EQ(platform_.messageBoxes[0].text, kWindowWidthChangedText);
    EXPECT_EQ(std::string(kWindowWidthChangedText).rfind("WindowWidth", 0), 0u);
    EXPECT_EQ(platform_.messageBoxes[0].caption, "Korinbo");
  } else {
    EXPECT_TRUE(platform_.messageBoxes.empty());
  }
  EXPECT_EQ(GetPrivateProfileString("options", "WindowWidth", "", 64, dir_ + "/config.ini"),
            c.windowWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WindowFitTest,
    ::testing::Values(FitCase{"Fits", "1024", "0", 1280, 1024, 0, 1024, 96, false},
                      FitCase{"TooWide", "99999999", "0", 1280, 1024, 0, 1280, 120, true},
                      FitCase{"TooTall", "2000", "2", 1280, 1024, 0, 1280, 960, true},
                      FitCase{"TallOnALowDisplay", "1024", "2", 1280, 600, 0, 800, 600, true},
                      FitCase{"UnknownDisplayRefusesIt", "99999999", "0", 0, 0, 4096, 512, 48,
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit status tells a script whether the program could do what it was asked: a chart that
// was named and cannot be read is a failure, a quit without choosing one is not, and a later
// stage that plays clears an earlier failure.
struct ExitCase {
  const char* name;
  const char* commandLine;
  bool dropAfterFailure;  // a good file dropped while the failed read's message is up
  int status;
};

class ExitStatusTest : public StageTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatusTest, SaysWhetherANamedChartFailed) {
  const ExitCase& c = GetParam();
  services_.onRead = [this, &c](GameState& game) {
    const size_t n = services_.readPaths.size();
    services_.readResult = n == 1 ? -1 : 0;
    if (n == 1 && c.dropAfterFailure) {
      game.stage.pendingChartPath = "/songs/good.kba";
      game.flags.nextStagePending = 1;
    }
    if (n == 2) Close(platform_.now + 300);
  };
  EXPECT_EQ(Run(c.commandLine), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ExitStatusTest,
    ::testing::Values(ExitCase{"NamedChartUnreadable", "missing.kba", false, 1},
                      ExitCase{"NothingChosen", "", false, 0},
                      ExitCase{"DroppedFilePlaysAfterAFailure", "missing.kba", true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageTest, NoWindowAtAllEndsTheProgramWithStatus1) {
  Set("WindowWidth", "99999999");
  platform_.maxWindowWidth = 100;
  services_.readResult = -1;
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(services_.readPaths.empty());
}

TEST_F(StageTest, ClosingTheWindowDuringPlayEndsTheProgram) {
  Press(vk::Space, kT0 + 400, kT0 + 450);
  Close(kT0 + 1200);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(services_.readPaths.size(), 1u);
  EXPECT_EQ(services_.log, (std::vector<std::string>{"begin play", "stop audio", "release audio",
                                                     "release charts", "release skin"}));
  EXPECT_GE(platform_.now, kT0 + 1200);
  EXPECT_LT(platform_.now, kT0 + 1300);
  EXPECT_FALSE(game_.render.renderThread.joinable());
}

TEST_F(StageTest, OneDroppedFileEndsTheStageAndOpensIt) {
  Press(vk::Space, kT0 + 300, kT0 + 350);
  Drop(kT0 + 1000, {"/songs/dropped.kba"});
  services_.onRead = [this](GameState&) {
    if (services_.readPaths.size() == 2) Close(platform_.now + 500);
  };
  EXPECT_EQ(Run("first.kba"), 0);
  EXPECT_EQ(services_.readPaths, (std::vector<std::string>{"first.kba", "/songs/dropped.kba"}));
  // A drop starts no wipe: the play loop leaves at once.
  EXPECT_GE(services_.readTimes[1], kT0 + 1000);
  EXPECT_LT(services_.readTimes[1], kT0 + 1050);
}

TEST_F(StageTest, TwoDroppedFilesShowTheMessageAndChangeNothing) {
  Press(vk::Space, kT0 + 300, kT0 + 350);
  Drop(kT0 + 800, {"/a.kba", "/b.kba"});
  Close(kT0 + 1500);
  Run();
  EXPECT_EQ(services_.readPaths.size(), 1u);
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].caption, "Korinbo");
  EXPECT_GE(platform_.now, kT0 + 1500);
}

// A stage starts with the music flags of the one before it cleared, before the chart is read.
TEST_F(StageTest, PreparationClearsTheMusicFlagsLeftByTheLastStage) {
  services_.readResult = -1;
  game_.clock.musicStarted = 1;
  game_.clock.musicFinished = 1;
  std::vector<int> flagsAtRead;
  services_.onRead = [&](GameState& game) {
    flagsAtRead = {game.clock.musicStarted.load(), game.clock.musicFinished.load()};
  };
  Run();
  EXPECT_EQ(flagsAtRead, (std::vector<int>{0, 0}));
}

// Playmode 0 is autoplay: both players start with their autoplay flag on.
class PlaymodeTest : public StageTest,
                     public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(PlaymodeTest, SetsBothPlayersAutoplayAtStartUp) {
  Set("Playmode", GetParam().first);
  game_.players[0].autoplay = 7;  // neither value
  game_.players[1].autoplay = 7;
  services_.readResult = -1;
  Run();
  EXPECT_EQ(game_.players[0].autoplay, GetParam().second);
  EXPECT_EQ(game_.players[1].autoplay, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Playmodes, PlaymodeTest,
                         ::testing::Values(std::make_pair("0", 1), std::make_pair("1", 0)),
                         [](const auto& info) {
                           return std::string("Playmode") + info.param.first;
                         });

TEST_F(StageTest, SortModeWrittenAtExitIsTheOneInUse) {
  services_.readResult = -1;
  services_.sortModeInUse = 2;
  Run();
  EXPECT_EQ(GetPrivateProfileInt("options", "SortMode", -1, dir_ + "/config.ini"), 2);
}

// Closing the window while a next stage is already pending (the wipe back to the select
// screen) still ends the program properly: the sort mode is written and the skin released.
TEST_F(StageTest, ClosingTheWindowDuringTheClosingWipeStillWritesTheSortMode) {
  Set("SongSelect", "1");
  services_.sortModeInUse = 2;
  services_.onRead = [&](GameState&) {
    Press(vk::Escape, platform_.now + 300, platform_.now + 320);
    Close(platform_.now + 350);  // during the 150 ms closing wipe
  };
  Run();
  EXPECT_EQ(services_.readPaths.size(), 1u);
  EXPECT_EQ(GetPrivateProfileInt("options", "SortMode", -1, dir_ + "/config.ini"), 2);
  ASSERT_FALSE(services_.log.empty());
  EXPECT_EQ(services_.log.back(), "release skin");
}

TEST_F(StageTest, QHeldAtTheStartIsWaitedOut) {
  services_.readResult = -1;
  platform_.SetKeyDown('Q', true);
  platform_.At(kT0 + 300, [this] { platform_.SetKeyDown('Q', false); });
  Run();
  ASSERT_EQ(services_.readTimes.size(), 1u);
  EXPECT_GE(services_.readTimes[0], kT0 + 300);
}

TEST_F(StageTest, PageUpRepeatsAtOnceAfter500ThenFaster) {
  services_.measures = 100;
  std::vector<std::pair<uint32_t, int32_t>> changes;
  int32_t last = -1;
  uint32_t pressAt = 0;
  services_.onTick = [&](GameState& game) {
    if (game.stage.startMeasure != last) {
      last = game.stage.startMeasure;
      changes.emplace_back(platform_.now - pressAt, last);
    }
  };
  services_.onRead = [&](GameState&) {
    pressAt = platform_.now + 300;  // once the opening wipe is over
    Press(vk::Prior, pressAt, pressAt + 5000);
    Close(pressAt + 5100);
  };
  Run();
  ASSERT_GE(changes.size(), 12u);
  const uint32_t expected[] = {0, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1250, 1300};
  for (size_t i = 0; i < std::size(expected) && i < changes.size(); ++i) {
    EXPECT_NEAR(changes[i].first, expected[i], 3)
        << "step " << i << " measure " << changes[i].second;
    EXPECT_EQ(changes[i].second, static_cast<int32_t>(i));
  }
  // After 32 steps every 25 ms, after 64 every 10 ms, and never past the last measure.
  ASSERT_EQ(changes.size(), 100u);
  EXPECT_NEAR(changes[30].first - changes[29].first, 50, 1);
  EXPECT_NEAR(changes[40].first - changes[39].first, 25, 1);
  EXPECT_NEAR(changes[70].first - changes[69].first, 10, 1);
  EXPECT_EQ(changes.back().second, 99);
}

TEST_F(StageTest, HomeAndEndJumpAndThePreviewFollowsTheStartPoint) {
  std::vector<int32_t> measures;
  services_.onRead = [&](GameState&) {
    uint32_t t = platform_.now + 300;
    Press(vk::End, t, t + 20);
    platform_.At(t + 400, [&] { measures.push_back(game_.stage.startMeasure); });
    Press(vk::Home, t + 500, t + 520);
    platform_.At(t + 3000, [&] {
      measures.push_back(game_.stage.startMeasure);
      measures.push_back(game_.clock.chartTime);
    });
    Close(t + 3100);
  };
  Run();
  ASSERT_EQ(measures.size(), 3u);
  EXPECT_EQ(measures[0], 9);
  EXPECT_EQ(measures[1], -1);
  EXPECT_EQ(measures[2], 1000 - 2000);  // the preview has come back to the start
}

TEST_F(StageTest, EscWithSongSelectWipesThenReturnsToTheSelectScreen) {
  Set("SongSelect", "1");
  services_.onRead = [&](GameState&) {
    if (services_.readPaths.size() == 1) {
      Press(vk::Escape, platform_.now + 300, platform_.now + 320);
    } else {
      services_.readResult = -1;
    }
  };
  Run();
  ASSERT_EQ(services_.readPaths.size(), 2u);
  EXPECT_EQ(services_.readPaths[1], "");  // the reader offers the select screen
  const uint32_t escAt = services_.readTimes[0] + 300;
  EXPECT_GE(services_.readTimes[1], escAt + 150);
  EXPECT_LT(services_.readTimes[1], escAt + 200);
}

// Esc during a course song leaves the course, with or without the select screen: a course
// still on would make the next stage read the course's song instead of offering the list.
class EscInCourseTest : public StageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EscInCourseTest, LeavesCourseMode) {
  Set("SongSelect", GetParam());
  std::vector<bool> courseModeAtRead;
  services_.onRead = [&](GameState& game) {
    courseModeAtRead.push_back(game.course.courseMode);
    if (services_.readPaths.size() == 1) {
      game.course.courseMode = true;  // the reader started a course file: play begins at once
      game.course.courseSongCount = 3;
      Press(vk::Escape, platform_.now + 400, platform_.now + 420);
    } else {
      services_.readResult = -1;
    }
  };
  Run();
  EXPECT_FALSE(game_.course.courseMode);
  if (std::string(GetParam()) == "1") {
    ASSERT_EQ(courseModeAtRead.size(), 2u);  // back to the select screen
    EXPECT_FALSE(courseModeAtRead[1]);
  } else {
    EXPECT_EQ(courseModeAtRead.size(), 1u);  // the program ends
  }
}

INSTANTIATE_TEST_SUITE_P(SongSelect, EscInCourseTest, ::testing::Values("0", "1"),
                         [](const auto& info) { return std::string("SongSelect") + info.param; });

// Esc on the tick that ended the song still runs the closing wipe to the select screen.
TEST_F(StageTest, EscWithSongSelectOverridesAQuitFromTheSameTick) {
  Set("SongSelect", "1");
  Set("Autostart", "1");
  uint32_t escAt = 0;
  bool songEnded = false;
  services_.onRead = [&](GameState&) {
    if (services_.readPaths.size() == 1) {
      escAt = platform_.now + 400;
      Press(vk::Escape, escAt, escAt + 20);
    } else {
      services_.readResult = -1;
    }
  };
  services_.onTick = [&](GameState& game) {
    if (!songEnded && escAt != 0 && platform_.now >= escAt && game.stage.stageStatus == 2) {
      songEnded = true;
      game.flags.quitRequested = 1;  // the song is over and nothing follows
    }
  };
  Run();
  ASSERT_TRUE(songEnded);
  ASSERT_EQ(services_.readPaths.size(), 2u);
  EXPECT_EQ(services_.readPaths[1], "");
  EXPECT_GE(services_.readTimes[1], escAt + 350);
}

// An Ogg song with a WavBufferSize of 0 or below is decoded whole in the background; once
// that ends, Space starts play.
class BackgroundDecodeTest : public StageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BackgroundDecodeTest, ReadyScreenTakesTheDecodedMusic) {
  Set("WavBufferSize", GetParam());
  services_.musicKind = 1;
  Press(vk::Space, kT0 + 600, kT0 + 650);
  Close(kT0 + 2000);
  uint32_t playingAt = 0;
  services_.onTick = [&](GameState& game) {
    if (playingAt == 0 && game.stage.stageStatus == 2) playingAt = platform_.now;
  };
  Run();
  EXPECT_GE(playingAt, kT0 + 600);
  EXPECT_LT(playingAt, kT0 + 700);
}

INSTANTIATE_TEST_SUITE_P(WavBufferSizes, BackgroundDecodeTest, ::testing::Values("0", "-5"),
                         [](const auto& info) {
                           return std::string(info.param[0] == '-' ? "Negative" : "Zero");
                         });

TEST_F(StageTest, EscWithoutSongSelectEndsTheProgram) {
  Press(vk::Space, kT0 + 300, kT0 + 350);
  Press(vk::Escape, kT0 + 900, kT0 + 950);
  Run();
  EXPECT_EQ(services_.readPaths.size(), 1u);
  EXPECT_GE(platform_.now, kT0 + 900);
  EXPECT_LT(platform_.now, kT0 + 1000);
}

TEST_F(StageTest, RenderThreadDrawsRequestedFramesAndStopsWithTheStage) {
  bool waited = false;
  services_.onTick = [&](GameState& game) {
    if (waited || game.stage.stageStatus != 1) return;
    // Give the real render thread time to take the request.
    for (int i = 0; i < 400 && services_.framesDrawn == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waited = true;
    Close(platform_.now + 10);
  };
  Run();
  EXPECT_GE(services_.framesDrawn.load(), 1);
  EXPECT_TRUE(services_.drewOffMainThread.load());
  EXPECT_EQ(game_.flags.renderRequest.load(), 0);
}

TEST_F(StageTest, DropDuringAFailedLoadStillOpensTheDroppedFile) {
  services_.onRead = [&](GameState& game) {
    if (services_.readPaths.size() == 1) {
      services_.readResult = -1;  // the reader's message box is up while a file is dropped
      game.stage.pendingChartPath = "/songs/dropped.kba";
      game.flags.nextStagePending = 1;
    } else {
      services_.readResult = -1;
    }
  };
  Run("broken.kba");
  // The stage after a failed load only tears down; the one after it opens the dropped file.
  EXPECT_EQ(services_.readPaths, (std::vector<std::string>{"broken.kba", "/songs/dropped.kba"}));
}

class OpeningWipeTest : public StageTest,
                        public ::testing::WithParamInterface<std::pair<const char*, uint32_t>> {};

TEST_P(OpeningWipeTest, RunsTicksFor150TimesTheFactor) {
  const auto [playspeed, wipe] = GetParam();
  Set("Playspeed", playspeed);
  std::vector<uint32_t> tickTimes;
  services_.onRead = [&, wipe = wipe](GameState&) { Close(platform_.now + wipe + 100); };
  services_.onTick = [&](GameState& game) {
    if (game.render.wipeOpening == 1 && game.render.wipeStart != 0)
      tickTimes.push_back(platform_.now - game.render.wipeStart);
  };
  Run();
  ASSERT_FALSE(tickTimes.empty());
  EXPECT_LT(tickTimes.back(), wipe);
  EXPECT_GE(tickTimes.back(), wipe - 3);
  EXPECT_EQ(tickTimes.back(), wipe - 1);
}

INSTANTIATE_TEST_SUITE_P(PlaySpeeds, OpeningWipeTest,
                         ::testing::Values(std::make_pair("1", 150u), std::make_pair("0.5", 300u),
                                           std::make_pair("2", 75u), std::make_pair("1.1", 137u)),
                         [](const auto& info) {
                           return "wipe" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace kb
