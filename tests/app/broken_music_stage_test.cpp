// Whole stages of the real game on the fake platform, with the real mixer on the fake's clock:
// a course whose first song's music cannot be opened, decoded or played, then a good song. The
// broken song must play its chart against the timer and end with it, the clock never running
// back, and the course's next song must start and play normally.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/game_services.h"
#include "app/startup.h"
#include "ogg_fixture.h"
#include "platform/encoding.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "play/high_score.h"
#include "play/play_notice.h"
#include "png_fixture.h"
#include "wav_fixture.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

// An output that breaks once the clock reaches a time: its mixing stops (the position stands
// still, no buffer ever finishes), or its position queries fail.
class BreakingWaveOut : public FakeWaveOut {
 public:
  using FakeWaveOut::FakeWaveOut;
  uint32_t positionFailsAt = 0;  // 0: never
  std::atomic<uint32_t> now{0};
  int GetPosition(WaveHandle handle, WavePosition& position) override {
    if (positionFailsAt != 0 && now >= positionFailsAt) return kWaveBadDevice;
    return FakeWaveOut::GetPosition(handle, position);
  }
};

// One play as the test saw it, from the stage's first play tick to the song's end (the music
// finished).
struct PlaySeen {
  uint32_t began = 0, musicStartedAt = 0, endedAt = 0;
  int32_t lastChartTime = 0;
  bool ranBack = false;
  bool followedTheDevice = false;  // a tick took the clock from a moving device position
};

// The fake platform whose every main-thread time read first mixes the output up to that
// time, and watches the game's clock.
class MixingPlatform : public FakePlatform {
 public:
  BreakingWaveOut* out = nullptr;
  const GameState* game = nullptr;
  // The first play's output breaks this long after its music started (0: never): its mixing
  // stops, or (breakPosition) its position queries fail. It works again for the next play.
  uint32_t breakAfterMs = 0;
  bool breakPosition = false;
  std::vector<PlaySeen> plays;
  size_t closeAfterPlays = 2;  // the window is closed once this many songs have ended
  // While this says so, the closing waits (the fake clock may run ahead of the renderer).
  std::function<bool()> holdOpen;
  bool gaveUp = false;
  uint32_t giveUpMs = 60000;
  void Start() { startedAt_ = now; }

  uint32_t TimeGetTime() override {
    const uint32_t t = FakePlatform::TimeGetTime();
    if (std::this_thread::get_id() != mainThread_) return t;
    if (out && (stopAt_ == 0 || t < stopAt_)) {
      if (mixedTo_ == 0) mixedTo_ = t;
      if (t > mixedTo_) out->Advance(t - mixedTo_);
      mixedTo_ = t;
    }
    if (out) out->now = t;
    if (game) Watch(t);
    return t;
  }

 private:
  void Watch(uint32_t t) {
    // A run that hangs fails instead of blocking the suite: the window is closed.
    if (t - startedAt_ > giveUpMs && !gaveUp) {
      gaveUp = true;
      PushEvent(WindowEvent{WindowEventKind::Destroy, 0, 0, false, {}});
    }
    // A second and a half after the last song's end, for the result and its records.
    if (closeAt_ != 0 && t >= closeAt_ && !(holdOpen && holdOpen())) {
      closeAt_ = 0;
      PushEvent(WindowEvent{WindowEventKind::Destroy, 0, 0, false, {}});
    }
    const bool playing = game->stage.stageStatus == 2 && game->clock.stageBaseTime != 0;
    if (!playing) {
      inPlay_ = false;
      return;
    }
    if (!inPlay_) {
      inPlay_ = true;
      plays.push_back({});
      plays.back().began = t;
    }
    PlaySeen& p = plays.back();
    const PlayClock& c = game->clock;
    if (c.musicStarted && p.musicStartedAt == 0) {
      p.musicStartedAt = t;
      if (plays.size() == 1 && breakAfterMs != 0) {
        if (breakPosition) {
          out->positionFailsAt = t + breakAfterMs;
        } else {
          stopAt_ = t + breakAfterMs;
        }
      }
    }
    if (plays.size() == 2 && (stopAt_ != 0 || out->positionFailsAt != 0)) {
      stopAt_ = 0;
      out->positionFailsAt = 0;
      mixedTo_ = t;  // the time it was broken is not mixed afterwards
    }
    if (p.musicStartedAt != 0 && p.endedAt == 0) {
      if (c.chartTime < p.lastChartTime) p.ranBack = true;
      if (!c.onTimer && !c.musicFinished) p.followedTheDevice = true;
    }
    p.lastChartTime = c.chartTime;
    if (p.endedAt == 0 && c.musicFinished) {
      p.endedAt = t;
      // The result stays up after the course's last song: the player closes the window.
      if (plays.size() == closeAfterPlays) closeAt_ = t + 1500;
    }
  }

  std::thread::id mainThread_ = std::this_thread::get_id();
  uint32_t mixedTo_ = 0;
  uint32_t stopAt_ = 0;
  uint32_t startedAt_ = 0;
  uint32_t closeAt_ = 0;
  bool inPlay_ = false;
};

// BPM 120, eight notes over two measures: the last at 3500 ms, so the chart lasts 5500 ms.
constexpr uint32_t kChartMs = 5500;
constexpr uint32_t kPreRollMs = 2000;

// A program folder below dir holding the default skin the build draws (a stage needs a skin
// to play) and an empty songs folder; returns its path.
std::string ProgramWithDefaultSkin(const std::string& dir) {
  const std::string prog = dir + "/prog";
  fs::create_directories(prog + "/img");
  fs::create_directories(prog + "/songs");
  for (const auto& e : fs::directory_iterator(std::string(KB_PROGRAM_DIR) + "/img"))
    if (e.path().extension() == ".png")
      fs::copy_file(e.path(), prog + "/img/" + e.path().filename().string());
  return prog;
}

// The whole program on the fake platform and the mixing output, from the command line's path.
int RunOnTheMixer(MixingPlatform& platform, BreakingWaveOut& out, GameState& game,
                  const std::string& prog, const std::string& path) {
  platform.now = 50000;
  platform.Start();
  platform.out = &out;
  platform.game = &game;
  game.audioLink.givenOut = &out;
  auto services = CreateGameServices(platform);
  return RunProgram(game, platform, *services, PortablePaths(prog), path);
}

std::string Chart(const std::string& wave) {
  return "TITLE:Broken\r\nBPM:120\r\nWAVE:" + wave +
         "\r\nOFFSET:0\r\nCOURSE:Oni\r\nLEVEL:1\r\n#START\r\n1111,\r\n1111,\r\n#END\r\n";
}

// A tone of `seconds` at 22050 Hz in the given WAV format.
std::string Wav(test::WavSpec spec, double seconds) {
  const int channels = std::max<int>(1, spec.channels);
  return test::BuildWav(spec, test::Samples16(test::Tone(channels, 22050, seconds)));
}
test::WavSpec Format(uint16_t channels, uint16_t bits, uint32_t rate) {
  test::WavSpec s;
  s.channels = channels;
  s.bits = bits;
  s.rate = rate;
  return s;
}

struct BrokenCase {
  const char* name;
  std::string file;     // the song's music, in the song folder
  std::string content;  // written as is unless oggDamage is set
  int wavBufferSize = 0;
  int oggDamage = 0;           // 1 random bytes, 2 headers only, 3 second page corrupt
  std::string decoder;         // a script put in place of the MP3 decoder, "" for none
  std::string captionPart;     // a message box's caption names this ("" when none is due)
  uint32_t breakAfterMs = 0;   // the output stops mixing this long after the music started
  bool positionFails = false;  // ...or its position queries fail from then on
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<BrokenCase> Cases() {
  auto wav = [](uint16_t channels, uint16_t bits, uint32_t rate) {
    return Wav(Format(channels, bits, rate), 3.0);
  };
  const std::string good = Wav(Format(2, 16, 22050), 9.0);  // longer than the chart
  const std::string failing = "#!/bin/sh\nexit 3\n";
  std::vector<BrokenCase> cases = {
      {"WavNoChannels", "song.wav", wav(0, 16, 22050), 0, 0, "", "song.wav"},
      {"Wav7Bits", "song.wav", wav(2, 7, 22050), 0, 0, "", "song.wav"},
      {"Wav12Bits", "song.wav", wav(2, 12, 22050), 0, 0, "", "song.wav"},
      {"WavRate0", "song.wav", wav(2, 16, 0), 0, 0, "", "song.wav"},
      {"WavRate10M", "song.wav", wav(2, 16, 10'000'000), 0, 0, "", "song.wav"},
      {"WavNoData", "song.wav", test::BuildWav({}, ""), 0, 0, "", "song.wav"},
      {"OggRandomWhole", "song.ogg", "", 0, 1, "", "song.ogg"},
      {"OggRandomStreamed", "song.ogg", "", 2000, 1, "", "song.ogg"},
      {"OggHeadersOnlyWhole", "song.ogg", "", 0, 2, "", "song.ogg"},
      {"OggHeadersOnlyStreamed", "song.ogg", "", 2000, 2, "", "song.ogg"},
      {"OggBadSecondPageWhole", "song.ogg", "", 0, 3, "", "song.ogg"},
      {"OggBadSecondPageStreamed", "song.ogg", "", 2000, 3, "", "song.ogg"},
      {"Mp3Empty", "song.mp3", "", 0, 0, failing, "song.mp3"},
      {"Mp3DecoderFails", "song.mp3", std::string(4000, 'x'), 0, 0, failing, "song.mp3"},
      {"OutputStopsMixing", "song.wav", good, 0, 0, "", "", 3000},
      {"OutputPositionFails", "song.wav", good, 0, 0, "", "", 3000, true},
  };
  return cases;
}

class BrokenMusicStageTest : public ::testing::TestWithParam<BrokenCase> {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir(std::string("stage_") + GetParam().name);
    fs::create_directories(dir_ + "/prog/songs");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_P(BrokenMusicStageTest, SongEndsWithTheChartAndTheCourseGoesOn) {
  const BrokenCase& c = GetParam();
  const std::string prog = ProgramWithDefaultSkin(dir_);
  const std::string song = prog + "/songs/" + c.file;
  if (c.oggDamage == 1) {
    std::string random(6000, '\0');
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919) >> 3);
    test::WriteBytes(song, random);
  } else if (c.oggDamage != 0) {
    test::EncodeOgg(song, 2, 22050, test::Tone(2, 22050, 3.0));
    if (c.oggDamage == 2) test::KeepOggHeadersOnly(song);
    if (c.oggDamage == 3) test::CorruptOggPage(song, 1);
  } else {
    test::WriteBytes(song, c.content);
  }
  if (!c.decoder.empty()) {
    test::WriteBytes(prog + "/snd/lame", c.decoder);
    chmod((prog + "/snd/lame").c_str(), 0755);
  }
  test::WriteBytes(prog + "/songs/broken.kba", Chart(c.file));
  test::WriteBytes(prog + "/songs/good.wav", Wav(Format(2, 16, 22050), 6.0));
  test::WriteBytes(prog + "/songs/good.kba", Chart("good.wav"));
  test::WriteBytes(prog + "/course.kbc",
                   "TITLE:Two\r\nCOURSE:Oni\r\nSONG:songs/broken.kba\r\nSONG:songs/good.kba\r\n");
  test::WriteBytes(prog + "/config.ini",
                   "[options]\r\nPlaymode=0\r\nAutostart=1\r\nShowResult=1\r\nSongSelect=0\r\n"
                   "Framerate=250\r\nWavBufferSize=" +
                       std::to_string(c.wavBufferSize) + "\r\n");

  MixingPlatform platform;
  BreakingWaveOut out(&platform);
  GameState game;
  platform.breakAfterMs = c.breakAfterMs;
  platform.breakPosition = c.positionFails;
  EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/course.kbc"), 0);

  EXPECT_FALSE(platform.gaveUp) << "the program ended by itself";
  ASSERT_EQ(platform.plays.size(), 2u) << "the broken song, then the course's next one";
  for (const PlaySeen& p : platform.plays) {
    EXPECT_NE(p.musicStartedAt, 0u);
    EXPECT_NE(p.endedAt, 0u);
    EXPECT_FALSE(p.ranBack) << "the music position never runs back";
  }
  const PlaySeen& broken = platform.plays[0];
  EXPECT_LE(broken.endedAt - broken.began, kPreRollMs + kChartMs + 3000);
  EXPECT_GE(broken.endedAt - broken.musicStartedAt, kChartMs - 500) << "the chart plays out";
  const PlaySeen& next = platform.plays[1];
  EXPECT_TRUE(next.followedTheDevice) << "the next song plays on the device";
  EXPECT_LE(next.endedAt - next.began, kPreRollMs + 6000 + 100) << "as long as its music";
  if (c.captionPart.empty()) {
    EXPECT_TRUE(platform.messageBoxes.empty())
        << Cp932ToUtf8(platform.messageBoxes.front().text) << " / "
        << Cp932ToUtf8(platform.messageBoxes.front().caption);
  } else {
    const bool named = std::any_of(
        platform.messageBoxes.begin(), platform.messageBoxes.end(),
        [&](const auto& m) { return m.caption.find(c.captionPart) != std::string::npos; });
    EXPECT_TRUE(named) << "a message names " << c.captionPart;
  }
}

INSTANTIATE_TEST_SUITE_P(BrokenInputs, BrokenMusicStageTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A course of three good songs plays every one of them with each result display, and carries
// the counts over from song to song.
class CourseStageTest : public ::testing::TestWithParam<int> {};

TEST_P(CourseStageTest, EverySongOfTheCoursePlays) {
  const int showResult = GetParam();
  const std::string dir = test::ScratchDir("course_" + std::to_string(showResult));
  const std::string prog = ProgramWithDefaultSkin(dir);
  std::string course = "TITLE:Three\r\nCOURSE:Oni\r\n";
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "songs/s" + std::to_string(i);
    test::WriteBytes(prog + "/" + name + ".wav", Wav(Format(2, 16, 22050), 6.0));
    // Appended rather than "s" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
    test::WriteBytes(prog + "/" + name + ".kba",
                     Chart(std::string("s").append(std::to_string(i)) + ".wav"));
    course += "SONG:" + name + ".kba\r\n";
  }
  test::WriteBytes(prog + "/course.kbc", course);
  test::WriteBytes(prog + "/config.ini",
                   "[options]\r\nPlaymode=0\r\nAutostart=1\r\nSongSelect=0\r\nFramerate=250\r\n"
                   "ShowResult=" +
                       std::to_string(showResult) + "\r\n");
  MixingPlatform platform;
  platform.closeAfterPlays = 3;
  BreakingWaveOut out(&platform);
  GameState game;
  EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/course.kbc"), 0);
  EXPECT_FALSE(platform.gaveUp) << "the program ended by itself";
  ASSERT_EQ(platform.plays.size(), 3u) << "every song of the course";
  for (const PlaySeen& p : platform.plays) {
    EXPECT_NE(p.musicStartedAt, 0u);
    EXPECT_NE(p.endedAt, 0u);
    EXPECT_TRUE(p.followedTheDevice);
  }
  // Autoplay hits every note: the counts and the combo run on over the three songs.
  EXPECT_EQ(game.players[0].greatCount, 24);
  EXPECT_EQ(game.players[0].maxCombo, 24);
  EXPECT_TRUE(platform.messageBoxes.empty());
  fs::remove_all(dir);
}

// A course's song that lacks the course the course file names is named and left out; the
// others play and the course ends by itself (it used to wait at the pre-roll for ever).
TEST(CourseSongWithoutTheCourse, IsNamedAndTheCourseGoesOn) {
  const std::string dir = test::ScratchDir("course_lacking");
  const std::string prog = ProgramWithDefaultSkin(dir);
  std::string course = "TITLE:Three\r\nCOURSE:Oni\r\n";
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "songs/s" + std::to_string(i);
    test::WriteBytes(prog + "/" + name + ".wav", Wav(Format(2, 16, 22050), 6.0));
    std::string chart = Chart(std::string("s").append(std::to_string(i)) + ".wav");
    if (i == 2) chart.replace(chart.find("COURSE:Oni"), 10, "COURSE:Normal");
    test::WriteBytes(prog + "/" + name + ".kba", chart);
    course += "SONG:" + name + ".kba\r\n";
  }
  test::WriteBytes(prog + "/course.kbc", course);
  test::WriteBytes(prog + "/config.ini",
                   "[options]\r\nPlaymode=0\r\nAutostart=1\r\nSongSelect=0\r\nFramerate=250\r\n"
                   "ShowResult=1\r\n");
  MixingPlatform platform;
  platform.closeAfterPlays = 2;
  BreakingWaveOut out(&platform);
  GameState game;
  EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/course.kbc"), 0);
  EXPECT_FALSE(platform.gaveUp) << "the program ended by itself";
  ASSERT_EQ(platform.plays.size(), 2u) << "the first and the third song";
  EXPECT_EQ(game.players[0].greatCount, 16);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].caption, prog + "/songs/s2.kba");
  fs::remove_all(dir);
}

// A chart with no block at all has no measures: its clock still runs, so the music plays out
// and the stage ends instead of waiting at the pre-roll.
TEST(ChartWithoutMeasures, PlaysItsMusicOutAndEnds) {
  const std::string dir = test::ScratchDir("no_measures");
  const std::string prog = ProgramWithDefaultSkin(dir);
  test::WriteBytes(prog + "/songs/s.wav", Wav(Format(2, 16, 22050), 6.0));
  test::WriteBytes(prog + "/songs/s.kba", "TITLE:Empty\r\nWAVE:s.wav\r\nCOURSE:Oni\r\n");
  test::WriteBytes(prog + "/config.ini",
                   "[options]\r\nPlaymode=0\r\nAutostart=1\r\nSongSelect=0\r\nFramerate=250\r\n"
                   "ShowResult=1\r\n");
  MixingPlatform platform;
  platform.closeAfterPlays = 1;
  BreakingWaveOut out(&platform);
  GameState game;
  EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/songs/s.kba"), 0);
  EXPECT_FALSE(platform.gaveUp) << "the program ended by itself";
  ASSERT_EQ(platform.plays.size(), 1u);
  const PlaySeen& play = platform.plays[0];
  EXPECT_NE(play.musicStartedAt, 0u);
  EXPECT_NE(play.endedAt, 0u);
  EXPECT_LE(play.endedAt - play.began, kPreRollMs + 6000 + 100) << "as long as its music";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(ResultDisplays, CourseStageTest, ::testing::Values(0, 1, 2));

// The output holds 40 ms before a mixed sample is heard. A player who hits on each click as it
// is heard plays on time: the clock follows the sample being heard. Hitting on the sample being
// mixed instead is 40 ms early, which the same windows judge as Good.
class HearingPlatform : public MixingPlatform {
 public:
  int32_t tapAfterHeardMs = 0;  // the player's hit relative to the heard click

  uint32_t TimeGetTime() override {
    const uint32_t t = MixingPlatform::TimeGetTime();
    if (!out || std::this_thread::get_id() != main_) return t;
    if (!started_) {
      started_ = true;
      mixStart_ = t;  // the output's first sample is mixed for this moment
    }
    for (; scanned_ + 1 < out->output.size(); scanned_ += 2) {
      const bool loud = std::abs(out->output[scanned_]) > 4000;
      if (loud && quiet_ > 2000) {
        const double mixedMs = mixStart_ + (scanned_ / 2) * 1000.0 / 44100;
        const double heardMs = mixedMs + out->latencyUs / 1000.0;
        At(static_cast<uint32_t>(heardMs + tapAfterHeardMs + 0.5), [this] { TapKey(70); });
      }
      quiet_ = loud ? 0 : quiet_ + 1;
    }
    return t;
  }

 private:
  std::thread::id main_ = std::this_thread::get_id();
  bool started_ = false;
  uint32_t mixStart_ = 0;
  size_t scanned_ = 0;
  int quiet_ = 100000;
};

// A measure of rest (the clock is well on the music by then), then a Don on every beat from
// 2000 to 5500 ms, and a song of silence with a click at each of them.
const char kClickChart[] =
    "TITLE:Clicks\r\nBPM:120\r\nWAVE:click.wav\r\nOFFSET:0\r\nCOURSE:Oni\r\nLEVEL:1\r\n"
    "#START\r\n0000,\r\n1111,\r\n1111,\r\n#END\r\n";

std::string ClickSong() {
  std::vector<int16_t> pcm(static_cast<size_t>(22050 * 8.0) * 2, 0);
  for (int k = 4; k < 12; ++k)
    for (int i = 0; i < 110; ++i) {
      const size_t frame = static_cast<size_t>(k) * 11025 + static_cast<size_t>(i);
      pcm[2 * frame] = pcm[2 * frame + 1] = static_cast<int16_t>(i % 8 < 4 ? 20000 : -20000);
    }
  return test::BuildWav(Format(2, 16, 22050), test::Samples16(pcm));
}

struct HearingCase {
  const char* name;
  int32_t tapAfterHeardMs;
  int great, good;
};

class HeardClickStageTest : public ::testing::TestWithParam<HearingCase> {};

TEST_P(HeardClickStageTest, HitsOnTheHeardClickAreOnTime) {
  const HearingCase& c = GetParam();
  const std::string dir = test::ScratchDir(std::string("heard_") + c.name);
  const std::string prog = ProgramWithDefaultSkin(dir);
  test::WriteBytes(prog + "/songs/click.wav", ClickSong());
  test::WriteBytes(prog + "/songs/click.kba", kClickChart);
  test::WriteBytes(prog + "/config.ini",
                   "[options]\r\nPlaymode=1\r\nAutostart=1\r\nSongSelect=0\r\nFramerate=250\r\n"
                   "ShowResult=1\r\nJudgeLevel=0\r\n");
  HearingPlatform platform;
  platform.closeAfterPlays = 1;
  platform.tapAfterHeardMs = c.tapAfterHeardMs;
  BreakingWaveOut out(&platform);
  out.latencyUs = 40000;
  out.capture = true;
  GameState game;
  EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/songs/click.kba"), 0);
  ASSERT_EQ(platform.plays.size(), 1u);
  EXPECT_TRUE(platform.plays[0].followedTheDevice);
  EXPECT_EQ(game.players[0].greatCount, c.great);
  EXPECT_EQ(game.players[0].goodCount, c.good);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(OutputLatency, HeardClickStageTest,
                         ::testing::Values(HearingCase{"OnTheHeardClick", 0, 8, 0},
                                           HearingCase{"OnTheMixedClick", -40, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A course of three songs played by hand: every song plays with each result display, the
// counts run on over the songs, and the course's own record takes the final score.
class HandPlayedCourseTest : public ::testing::TestWithParam<int> {};

TEST_P(HandPlayedCourseTest, TheCourseRecordTakesTheWholeCourse) {
  const int showResult = GetParam();
  const std::string dir = test::ScratchDir("hand_course_" + std::to_string(showResult));
  const std::string prog = ProgramWithDefaultSkin(dir);
  test::WriteBytes(prog + "/songs/click.wav", ClickSong());
  std::string course = "TITLE:Three\r\nCOURSE:Oni\r\n";
  for (int i = 1; i <= 3; ++i) {
    test::WriteBytes(prog + "/songs/c" + std::to_string(i) + ".kba", kClickChart);
    course += "SONG:songs/c" + std::to_string(i) + ".kba\r\n";
  }
  test::WriteBytes(prog + "/course.kbc", course);
  test::WriteBytes(prog + "/config.ini",
                   "[options]\r\nPlaymode=1\r\nAutostart=1\r\nSongSelect=0\r\nFramerate=250\r\n"
                   "JudgeLevel=0\r\nShowResult=" +
                       std::to_string(showResult) + "\r\n");
  HearingPlatform platform;
  platform.closeAfterPlays = 3;
  BreakingWaveOut out(&platform);
  out.capture = true;
  GameState game;
  EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/course.kbc"), 0);
  EXPECT_FALSE(platform.gaveUp);
  ASSERT_EQ(platform.plays.size(), 3u);
  EXPECT_EQ(game.players[0].greatCount, 24);
  EXPECT_EQ(game.players[0].maxCombo, 24);
  SongEntry record;
  record.kind = kEntryCourseFile;
  record.path = prog + "/course.kbc";
  ReadHighScore(record);
  EXPECT_GT(record.highScore[3], 0u) << "the course's record is written";
  EXPECT_EQ(record.highScore[3], static_cast<uint32_t>(game.players[0].score));
  EXPECT_EQ(record.highScoreCounts[3][0], 24) << "Greats of the whole course";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(ResultDisplays, HandPlayedCourseTest, ::testing::Values(0, 1, 2));

// The cream of the game's texts on the frame, where the notice goes: above the full result's
// title.
int CreamPixelsAtTheTop(const std::vector<uint32_t>& frame, int width, int height) {
  int count = 0;
  for (int y = 0; y < std::min(height, 40); ++y)
    for (int x = 0; x < width; ++x)
      if ((frame[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == 0xFFF6E8) ++count;
  return count;
}

// A hand-played song whose replay cannot be written (replays/ is a file) and whose new best
// cannot be stored (a folder where its score file goes) says each once, naming the file, on
// standard error and on the result screen the player is looking at.
TEST(LostRecordsStage, AreSaidOnTheResultNamingTheFiles) {
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "replay and best score lost" : "both kept");
    const std::string dir = test::ScratchDir(lost ? "lost_records" : "kept_records");
    const std::string prog = ProgramWithDefaultSkin(dir);
    test::WriteBytes(prog + "/songs/click.wav", ClickSong());
    test::WriteBytes(prog + "/songs/c1.kba", kClickChart);
    test::WriteBytes(prog + "/config.ini",
                     "[options]\r\nPlaymode=1\r\nAutostart=1\r\nSongSelect=0\r\n"
                     "Framerate=250\r\nJudgeLevel=0\r\nShowResult=2\r\nWindowmode=2\r\n");
    const std::string replay = prog + "/replays/c1.kba.3.replay";
    const std::string score = prog + "/songs/c1.dat";
    if (lost) {
      test::WriteBytes(prog + "/replays", "a file where the folder should be");
      fs::create_directories(score);
    }
    HearingPlatform platform;
    platform.closeAfterPlays = 1;
    BreakingWaveOut out(&platform);
    out.capture = true;
    GameState game;
    // The window stays open until two frames drawn after the last loss was said are shown.
    const int expected = lost ? 2 : 0;
    int framesThen = -1;
    platform.holdOpen = [&] {
      if (framesThen < 0 && game.render.snapshot.notice.count == expected)
        framesThen = platform.framesPresented;
      return framesThen < 0 || platform.framesPresented < framesThen + 2;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/songs/c1.kba"), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(platform.gaveUp);
    EXPECT_GT(game.players[0].greatCount, 0) << "played by hand";
    const PlayNotice& notice = game.render.snapshot.notice;
    int width = 0, height = 0;
    const std::vector<uint32_t> frame = platform.LastFrame(&width, &height);
    ASSERT_EQ(frame.size(), static_cast<size_t>(width) * height);
    // Kept for a look at the result as the player sees it.
    test::WriteRgbaPng(
        testing::TempDir() + (lost ? "/lost" : "/kept") + "_records_result.png", width, height,
        [&](int x, int y) { return frame[static_cast<size_t>(y) * width + x] | 0xFF000000u; });
    if (!lost) {
      EXPECT_TRUE(fs::is_regular_file(replay));
      EXPECT_TRUE(fs::is_regular_file(score));
      EXPECT_EQ(said.find("could not be written"), std::string::npos) << said;
      EXPECT_EQ(notice.count, 0);
      EXPECT_EQ(CreamPixelsAtTheTop(frame, width, height), 0);
      fs::remove_all(dir);
      continue;
    }
    for (const std::string& file : {replay, score}) {
      const size_t at = said.find(file);
      EXPECT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find(file, at + 1), std::string::npos) << "once: " << said;
    }
    const std::string lines = std::string(notice.Line(0)) + "\n" + std::string(notice.Line(1));
    ASSERT_EQ(notice.count, 2) << "one line per loss: " << lines;
    EXPECT_NE(lines.find("c1.kba.3.replay"), std::string::npos) << lines;
    EXPECT_NE(lines.find("c1.dat"), std::string::npos) << lines;
    EXPECT_GT(CreamPixelsAtTheTop(frame, width, height), 100) << "the lines are drawn";
    fs::remove_all(dir);
  }
}

// The demo charts the build writes, relative to the program directory.
std::vector<std::string> DemoCharts() {
  std::vector<std::string> charts;
  const fs::path songs = fs::path(KB_PROGRAM_DIR) / "songs";
  if (fs::exists(songs))
    for (const auto& e : fs::recursive_directory_iterator(songs))
      if (e.path().extension() == ".kba")
        charts.push_back(fs::relative(e.path(), KB_PROGRAM_DIR).string());
  std::sort(charts.begin(), charts.end());
  return charts;
}

// A whole demo song played by autoplay with its music and every hit sound, as the mixer sums
// them: no sample reaches full scale (a big note's two sounds on the music's loudest beats
// included).
TEST(DemoSongMix, NoSampleAtFullScale) {
  const std::vector<std::string> charts = DemoCharts();
  ASSERT_FALSE(charts.empty()) << "no demo songs in " << KB_PROGRAM_DIR;
  for (const std::string& chart : charts) {
    SCOPED_TRACE(chart);
    const std::string dir = test::ScratchDir("demo_mix");
    const std::string prog = ProgramWithDefaultSkin(dir);
    fs::copy(fs::path(KB_PROGRAM_DIR) / "snd", prog + "/snd", fs::copy_options::recursive);
    fs::copy(fs::path(KB_PROGRAM_DIR) / "songs", prog + "/songs",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    test::WriteBytes(prog + "/config.ini",
                     "[options]\r\nPlaymode=0\r\nAutostart=1\r\nSongSelect=0\r\nFramerate=60\r\n"
                     "ShowResult=1\r\n");
    MixingPlatform platform;
    platform.closeAfterPlays = 1;
    platform.giveUpMs = 10 * 60 * 1000;
    BreakingWaveOut out(&platform);
    out.capture = true;
    GameState game;
    EXPECT_EQ(RunOnTheMixer(platform, out, game, prog, prog + "/" + chart), 0);
    EXPECT_FALSE(platform.gaveUp);
    ASSERT_EQ(platform.plays.size(), 1u);
    EXPECT_GT(game.players[0].greatCount, 100) << "the autoplay hit its notes";
    size_t atFullScale = 0, loud = 0;
    int peak = 0;
    for (int16_t v : out.output) {
      const int m = std::abs(static_cast<int>(v));
      atFullScale += m >= 32767;
      loud += m >= 16384;
      peak = std::max(peak, m);
    }
    EXPECT_EQ(atFullScale, 0u) << "peak " << peak;
    EXPECT_GT(loud, 1000u) << "the music and the drums were mixed (peak " << peak << ")";
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace kb
