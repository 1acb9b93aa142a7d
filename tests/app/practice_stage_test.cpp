// Practice plays of the real game on the fake platform, the real mixer on the fake's clock:
// the ready screen's keys set a loop and a speed, autoplay plays, and the mixed output is read
// back to see where the music really is.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/game_services.h"
#include "app/startup.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kStart = 50000;
constexpr double kFramesPerMs = 44.1;

// Mixes the output up to every main-thread time read and lets the test watch each one.
class MixingPlatform : public FakePlatform {
 public:
  FakeWaveOut* out = nullptr;
  const GameState* game = nullptr;
  std::function<void(uint32_t)> watch;
  uint32_t mixStart = 0;  // the moment the output's first frame stands for

  uint32_t TimeGetTime() override {
    const uint32_t t = FakePlatform::TimeGetTime();
    if (std::this_thread::get_id() != main_ || !out) return t;
    if (mixedTo_ == 0) mixedTo_ = mixStart = t;
    if (t > mixedTo_) {
      WaitForTheStream();
      out->Advance(t - mixedTo_);
    }
    mixedTo_ = t;
    if (watch && !inWatch_) {
      inWatch_ = true;
      watch(t);
      inWatch_ = false;
    }
    return t;
  }

 private:
  // The fake clock runs far faster than real time, while the stream's thread refills in real
  // time (stretching a slowed song too): on a busy machine the output could run dry before the
  // buffer being filled is queued. While one is filled, the clock waits for a round of the
  // thread every few of its milliseconds (for a real second at the most).
  void WaitForTheStream() {
    if (!game || !game->audio.streaming) return;
    const MusicStream& s = game->audio.stream;
    // The music has begun on the clock: its first buffers are written before it moves on, or
    // the clock would see a stalled device and leave it for the timer.
    if (game->clock.musicStarted && s.state.load() == kStreamNotStarted) {
      for (int waited = 0; waited < 1000 && s.state.load() == kStreamNotStarted; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool filling = s.state.load() == kStreamPlaying &&
                         s.writtenCount.load() - s.finishedCount.load() < 2;
    if (!filling || ++ticksSinceRound_ < 4) return;
    for (int waited = 0; waited < 1000 && s.refillRounds.load() == lastRound_; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lastRound_ = s.refillRounds.load();
    ticksSinceRound_ = 0;
  }

  uint32_t lastRound_ = 0;
  int ticksSinceRound_ = 0;
  std::thread::id main_ = std::this_thread::get_id();
  uint32_t mixedTo_ = 0;
  bool inWatch_ = false;
};

// BPM 120: measures of 2000 ms from chart time 0, four Dons in each (the first measure's
// first one left out when `first` says so).
std::string Chart(int measures, const std::string& first, const std::string& wave) {
  std::string text = "TITLE:Loop\r\nBPM:120\r\nWAVE:" + wave +
                     "\r\nOFFSET:0\r\nSEVOL:0\r\nCOURSE:Oni\r\n"
                     "LEVEL:1\r\n#START\r\n" +
                     first + ",\r\n";
  for (int m = 1; m < measures; ++m) text += "1111,\r\n";
  return text + "#END\r\n";
}

// Every frame says where in the song it lies: the left channel holds the frame number's low
// 12 bits, the right channel the next 12 (quiet enough for the mixer's limiter to pass).
std::string PositionCodedWav(double seconds) {
  std::vector<int16_t> v;
  const int frames = static_cast<int>(44100 * seconds);
  for (int i = 0; i < frames; ++i) {
    v.push_back(static_cast<int16_t>(i & 0xFFF));
    v.push_back(static_cast<int16_t>((i >> 12) & 0xFFF));
  }
  return test::BuildWav({}, test::Samples16(v));
}

std::string ToneWav(double hz, double seconds) {
  std::vector<int16_t> v;
  const int frames = static_cast<int>(44100 * seconds);
  for (int i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / 44100.0));
    v.push_back(s);
    v.push_back(s);
  }
  return test::BuildWav({}, test::Samples16(v));
}

int64_t SongFrameOf(const std::vector<int16_t>& out, size_t frame) {
  return int64_t{out[2 * frame]} | (int64_t{out[2 * frame + 1]} << 12);
}

class PracticeStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir(std::string("practice_") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    prog_ = dir_ + "/prog";
    fs::create_directories(prog_ + "/img");
    fs::create_directories(prog_ + "/songs");
    for (const auto& e : fs::directory_iterator(std::string(KB_PROGRAM_DIR) + "/img"))
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), prog_ + "/img/" + e.path().filename().string());
    platform_.now = kStart;
    platform_.out = &out_;
    platform_.game = &game_;
    out_.capture = true;
    game_.audioLink.givenOut = &out_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A key pressed at `at` ms after the start, for 30 ms.
  void Key(int key, uint32_t at) {
    platform_.At(kStart + at, [this, key] { platform_.SetKeyDown(key, true); });
    platform_.At(kStart + at + 30, [this, key] { platform_.SetKeyDown(key, false); });
  }
  // Playmode 0 autoplay, 1 by hand; the ready screen, no result screen, a tick per ms. An
  // empty wav: the song is the Ogg file already written, streamed.
  int Run(const std::string& wav, int measures, int playmode, const std::string& first = "1111") {
    const std::string streamed = wav.empty() ? "2000" : "0";
    test::WriteBytes(prog_ + "/config.ini",
                     "[options]\r\nPlaymode=" + std::to_string(playmode) +
                         "\r\nAutostart=0\r\nShowResult=0\r\nSongSelect=0\r\nKeyAction=1\r\n"
                         "Framerate=1000\r\nWavBufferSize=" +
                         streamed + "\r\nJudgeRangeGreat=30\r\n");
    if (!wav.empty()) test::WriteBytes(prog_ + "/songs/song.wav", wav);
    test::WriteBytes(prog_ + "/songs/loop.kba",
                     Chart(measures, first, wav.empty() ? "song.ogg" : "song.wav"));
    auto services = CreateGameServices(platform_);
    return RunProgram(game_, platform_, *services, PortablePaths(prog_), prog_ + "/songs/loop.kba");
  }
  void Close() { platform_.PushEvent(WindowEvent{WindowEventKind::Destroy, 0, 0, false, {}}); }
  bool Playing() const { return game_.stage.stageStatus == 2 && game_.clock.stageBaseTime != 0; }
  // The output frame that stands for a moment (the mixer works ahead of the clock by a block).
  size_t FrameAt(double ms) const {
    return static_cast<size_t>(std::max(0.0, (ms - platform_.mixStart) * kFramesPerMs));
  }

  std::string dir_, prog_;
  MixingPlatform platform_;
  FakeWaveOut out_{&platform_};
  GameState game_;
};

// A loop over measures 2 and 3 (A at measure 2, B at measure 4; lead-in measure 1), played by
// autoplay: each pass counts the section's eight notes, and after each jump the music heard is
// the lead-in's and the chart clock goes with it.
TEST_F(PracticeStageTest, LoopPassesCountTheSectionAndTheMusicJumpsWithTheClock) {
  Key('R', 1000);                                              // practice on
  for (uint32_t t : {1100u, 1700u, 2300u}) Key(vk::Prior, t);  // start point: measure 2
  Key(vk::Oem4, 2900);                                         // A
  for (uint32_t t : {3000u, 3600u}) Key(vk::Prior, t);         // measure 4
  Key(vk::Oem6, 4200);                                         // B
  Key(vk::Space, 4500);

  int64_t lastChartTime = INT32_MIN;
  std::vector<uint32_t> jumps;      // the times the clock went back
  std::vector<int64_t> heardAfter;  // song ms of the first music frame mixed after each jump
  double worstClockGap = 0, firstPassGap = 0;
  size_t scanFrom = 0;  // looking for the music's jump in the output from here, 0 none
  platform_.watch = [&](uint32_t t) {
    if (t - kStart > 60000) Close();  // a hang fails instead of blocking
    if (!Playing()) return;
    const int32_t ct = game_.clock.chartTime;
    if (ct < lastChartTime - 500) {
      jumps.push_back(t);
      scanFrom = FrameAt(t - 30.0);
    }
    lastChartTime = ct;
    const std::vector<int16_t>& o = out_.output;
    const size_t frames = o.size() / 2;
    // Where the song goes back in the output, past any silence, is where the music restarted.
    if (scanFrom != 0 && frames > scanFrom + 4410) {
      size_t f = scanFrom + 1;
      while (f < frames && SongFrameOf(o, f) >= SongFrameOf(o, f - 1)) ++f;
      while (f < frames && SongFrameOf(o, f) == 0) ++f;
      if (f < frames) heardAfter.push_back(std::llround(SongFrameOf(o, f) / kFramesPerMs));
      scanFrom = 0;
    }
    // The clock against what the output plays at the moment: in the first pass (the stage's
    // own clock, read a tick late) and in the second after each jump.
    const size_t now = FrameAt(t);
    if (now < frames && game_.clock.musicStarted && ct > 2100) {
      const double gap = std::abs(SongFrameOf(o, now) / kFramesPerMs - ct);
      if (jumps.empty()) firstPassGap = std::max(firstPassGap, gap);
      if (!jumps.empty() && t - jumps.back() < 1000) worstClockGap = std::max(worstClockGap, gap);
    }
    if (game_.practiceRun.passCount == 3 && t - jumps.back() > 1500) Close();
  };
  EXPECT_EQ(Run(PositionCodedWav(20.0), 8, 0), 0);

  ASSERT_EQ(game_.practiceRun.passCount, 3) << "three passes before the window closed";
  ASSERT_EQ(game_.practiceRun.passes.size(), 3u);
  for (const PassTally& pass : game_.practiceRun.passes) {
    EXPECT_EQ(pass.great, 8) << "the two measures' notes, not the lead-in's";
    EXPECT_EQ(pass.good, 0);
    EXPECT_EQ(pass.bad, 0);
    EXPECT_EQ(pass.offsetCount, 8u);
    // Autoplay presses on the first tick within 17 ms before a note.
    EXPECT_LT(pass.MeanOffsetMs(), 0.0);
    EXPECT_GT(pass.MeanOffsetMs(), -17.0);
  }
  ASSERT_GE(jumps.size(), 2u);
  EXPECT_EQ(heardAfter.size(), jumps.size());
  for (int64_t ms : heardAfter) EXPECT_NEAR(ms, 2000, 1) << "the lead-in, measure 1";
  // The watch reads the clock as the last tick left it (1 ms ago) in whole ms: 2 ms at most.
  EXPECT_GT(firstPassGap, 0.0);
  EXPECT_LE(firstPassGap, 2.0);
  EXPECT_LE(worstClockGap, 2.0) << "the clock follows the music after each jump as before";
  EXPECT_EQ(game_.players[0].countsForRecords, 0) << "a practice play keeps no records";
  EXPECT_DOUBLE_EQ(game_.settings.options.playSpeedFactor, 1.0);
}

// The speed trainer (S) raises the speed by 5 % after each clean pass, the music stretched
// anew and the clock with it; auto restart (B) ends a pass at its first Bad. The loop is
// measures 2 and 3 as above.
struct TrainerCase {
  const char* name;
  int playmode;                // 0 autoplay (every note Great), 1 nobody presses
  std::vector<int> extraKeys;  // pressed on the ready screen after the loop is set
  std::vector<int> speeds;     // the speed of passes 1, 2, 3
  uint16_t great, bad;         // each pass's counts
  bool endsAtB;
};

class PracticeTrainerTest : public PracticeStageTest,
                            public ::testing::WithParamInterface<TrainerCase> {};

TEST_P(PracticeTrainerTest, PassesGoAsTheOptionsSay) {
  const TrainerCase& c = GetParam();
  Key('R', 1000);
  for (uint32_t t : {1100u, 1700u, 2300u}) Key(vk::Prior, t);
  Key(vk::Oem4, 2900);
  for (uint32_t t : {3000u, 3600u}) Key(vk::Prior, t);
  Key(vk::Oem6, 4200);
  uint32_t at = 4300;
  for (int key : c.extraKeys) Key(key, at += 60);
  Key(vk::Space, at + 200);

  std::vector<int> speeds;       // per pass, as it was played
  std::vector<int32_t> endedAt;  // the chart time each pass ended at
  std::vector<double> factors;   // the clock's factor in each pass
  int32_t lastChartTime = 0;
  platform_.watch = [&](uint32_t t) {
    if (t - kStart > 60000) Close();
    if (!Playing()) return;
    const PracticeRun& run = game_.practiceRun;
    if (static_cast<int>(speeds.size()) == run.passCount) {
      speeds.push_back(run.speedPercent);
      factors.push_back(game_.settings.options.playSpeedFactor);
      if (run.passCount > 0) endedAt.push_back(lastChartTime);
    }
    lastChartTime = game_.clock.chartTime;
    if (run.passCount == 3) Close();
  };
  EXPECT_EQ(Run(PositionCodedWav(20.0), 8, c.playmode), 0);

  ASSERT_EQ(game_.practiceRun.passCount, 3) << c.name;
  ASSERT_GE(speeds.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(speeds[i], c.speeds[i]) << c.name << " pass " << i + 1;
    EXPECT_NEAR(factors[i], 100.0 / c.speeds[i], 1e-9) << c.name << " pass " << i + 1;
    const PassTally& pass = game_.practiceRun.passes[i];
    EXPECT_EQ(pass.great, c.great) << c.name;
    EXPECT_EQ(pass.bad, c.bad) << c.name;
  }
  for (int32_t end : endedAt) {
    if (c.endsAtB) {
      EXPECT_NEAR(end, 8000, 5) << c.name;
    } else {
      // The note at A is missed once the clock passes half the Bad window after it.
      EXPECT_LT(end, 4500) << c.name;
      EXPECT_GT(end, 4000) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, PracticeTrainerTest,
    ::testing::Values(
        TrainerCase{"Trainer", 0, {vk::OemMinus, vk::OemMinus, 'S'}, {90, 95, 100}, 8, 0, true},
        TrainerCase{"NoTrainer", 0, {vk::OemMinus}, {95, 95, 95}, 8, 0, true},
        TrainerCase{"AutoRestart", 1, {'B'}, {100, 100, 100}, 0, 1, false},
        TrainerCase{"TrainerAfterBads", 1, {vk::OemMinus, 'S'}, {95, 95, 95}, 0, 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A streamed Ogg song loops too: at B the stream is opened again at the lead-in, and the clock
// follows its device from there as it did in the first pass.
TEST_F(PracticeStageTest, AStreamedSongOpensItsStreamAgainAtTheLeadIn) {
  Key('R', 1000);
  for (uint32_t t : {1100u, 1700u, 2300u}) Key(vk::Prior, t);
  Key(vk::Oem4, 2900);
  for (uint32_t t : {3000u, 3600u}) Key(vk::Prior, t);
  Key(vk::Oem6, 4200);
  Key(vk::Space, 4500);
  test::EncodeOgg(prog_ + "/songs/song.ogg", 2, 44100, test::Tone(2, 44100, 20.0));

  int64_t lastChartTime = INT32_MIN;
  uint32_t lastJump = 0;
  int jumps = 0;
  std::vector<bool> followed(8, false);  // per pass after a jump
  bool streamed = false;
  int32_t firstTimeAfterJump = 0;
  platform_.watch = [&](uint32_t t) {
    if (t - kStart > 60000) Close();
    if (!Playing()) return;
    const int32_t ct = game_.clock.chartTime;
    if (ct < lastChartTime - 500) {
      ++jumps;
      lastJump = t;
      firstTimeAfterJump = ct;
    }
    lastChartTime = ct;
    streamed |= game_.audio.streaming;
    // Half a second into the pass the clock runs on the stream's position, not the timer.
    if (lastJump != 0 && t - lastJump == 500 && game_.clock.musicStarted && !game_.clock.onTimer)
      followed[static_cast<size_t>(std::min(jumps, 7))] = true;
    if (game_.practiceRun.passCount == 3 && t - lastJump > 600) Close();
  };
  EXPECT_EQ(Run("", 8, 0), 0);

  EXPECT_TRUE(streamed);
  ASSERT_EQ(game_.practiceRun.passCount, 3);
  for (const PassTally& pass : game_.practiceRun.passes) {
    EXPECT_EQ(pass.great, 8);
    EXPECT_EQ(pass.bad, 0);
  }
  EXPECT_EQ(jumps, 3);
  for (int j = 1; j <= 3; ++j) EXPECT_TRUE(followed[j]) << "pass " << j + 1 << " on the stream";
  EXPECT_NEAR(firstTimeAfterJump, 2000, 20) << "back at the lead-in";
}

// At 75 %, by hand: presses made t / 0.75 after the music began hit the notes at chart time t
// dead on, and a 440 Hz tone still sounds at 440 Hz in the mixed output; for a song decoded
// whole and for a streamed one.
class PracticeSpeedTest : public PracticeStageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PracticeSpeedTest, SlowerSpeedStretchesTimeAndKeepsThePitch) {
  const bool streamed = GetParam();
  if (streamed) {
    std::vector<int16_t> tone;
    for (int i = 0; i < 44100 * 14; ++i)
      for (int c = 0; c < 2; ++c)
        tone.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
    test::EncodeOgg(prog_ + "/songs/song.ogg", 2, 44100, tone);
  }
  Key('R', 1000);
  for (uint32_t t : {1100u, 1200u, 1300u, 1400u, 1500u}) Key(vk::OemMinus, t);  // 75 %
  Key(vk::Space, 2000);

  constexpr int kNotes = 15;  // four measures of Dons, 500 chart ms apart, from 500
  size_t musicFrame = 0;
  bool pressesSet = false;
  platform_.watch = [&](uint32_t t) {
    if (t - kStart > 60000) Close();
    if (!Playing() || !game_.clock.musicStarted) return;
    if (musicFrame == 0) musicFrame = FrameAt(t - 30.0);
    const std::vector<int16_t>& o = out_.output;
    if (pressesSet || o.size() / 2 < musicFrame + 4410) {
      if (pressesSet && t - kStart > 20000) Close();
      return;
    }
    // The tone's first frame is 0, its second one is not: the moment the music is first heard.
    size_t f = musicFrame;
    while (f + 1 < o.size() / 2 && o[2 * (f + 1)] == 0) ++f;
    musicFrame = f;
    const double startMs = platform_.mixStart + f / kFramesPerMs;
    for (int i = 1; i <= kNotes; ++i) {
      const auto at = static_cast<uint32_t>(std::lround(startMs + i * 500 / 0.75));
      platform_.At(at, [this] { platform_.SetKeyDown('F', true); });
      platform_.At(at + 40, [this] { platform_.SetKeyDown('F', false); });
    }
    pressesSet = true;
  };
  EXPECT_EQ(Run(streamed ? "" : ToneWav(440, 14.0), 4, 1, "0111"), 0);

  EXPECT_EQ(game_.practiceRun.speedPercent, 75);
  const PassTally& play = game_.practiceRun.current;
  EXPECT_EQ(game_.players[0].greatCount, kNotes);
  ASSERT_EQ(play.offsetCount, static_cast<uint32_t>(kNotes));
  EXPECT_NEAR(play.MeanOffsetMs(), 0.0, 1.0) << "judged at chart time x 1 / 0.75";
  // Zero crossings over a second of the stretched music, away from its start.
  const std::vector<int16_t>& o = out_.output;
  const size_t from = musicFrame + 44100 / 2, to = from + 44100;
  ASSERT_LT(to, o.size() / 2);
  int crossings = 0;
  for (size_t f = from + 1; f < to; ++f)
    if ((o[2 * (f - 1)] < 0) != (o[2 * f] < 0)) ++crossings;
  EXPECT_NEAR(crossings / 2.0, 440.0, 4.4) << "the pitch within 1 %";
}

INSTANTIATE_TEST_SUITE_P(Songs, PracticeSpeedTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Streamed" : "Whole"; });

}  // namespace
}  // namespace kb
