// The play clock against the fake wave output: pre-roll, music start at K, the device position
// driving chartTime, fallbacks to the timer, cursors, the song's end, frames, the start point.
#include "play/play_clock.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/fake/fake_wave_out.h"

namespace kb {
namespace {

PcmFormat Stereo16(uint32_t rate) {
  PcmFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = 2;
  f.bitsPerSample = 16;
  f.blockAlign = 4;
  f.samplesPerSec = rate;
  f.avgBytesPerSec = rate * 4;
  return f;
}

struct ClockFixture : ::testing::Test {
  FakeWaveOut out{nullptr};
  PlayClock clock;
  ClockAudio audio;
  std::vector<uint8_t> song;
  WaveHeader header;
  PcmFormat format;
  std::vector<int32_t> measures = {0, 1000, 2000, 3000, 4000, 5000};
  uint32_t now = 100000;
  int forgotten = 0;

  // A whole song of `seconds` at 44100 Hz played at 1 / factor speed.
  void SetSong(double seconds, double factor) {
    format = Stereo16(static_cast<uint32_t>(44100 / factor));
    audio.format = &format;
    song.assign(static_cast<size_t>(44100 * seconds) * 4, 1);
    header.data = song.data();
    header.bufferLength = static_cast<uint32_t>(song.size());
    ASSERT_EQ(out.Open(audio.musicDevice, format, WaveNotify::None), kWaveOk);
    out.Prepare(audio.musicDevice, header);
    audio.waveOut = &out;
    audio.musicBuffer = &header;
    audio.forgetAudioThread = [this] { ++forgotten; };
    clock.musicLength = static_cast<int32_t>(seconds * 1000 * factor);
  }
  void Begin(double factor, int32_t startMeasure = -1) {
    clock.playStartMeasure = startMeasure;
    clock.playStartTime = PlayStartTimeFor(startMeasure, measures);
    PreparePlayClock(clock, now, factor);
  }
  // One millisecond of real time, then a tick.
  void Tick(double factor, bool deviceRuns = true) {
    ++now;
    if (deviceRuns) out.AdvanceUs(1000);
    AdvancePlayClock(clock, audio, now, factor, measures);
  }
};

TEST_F(ClockFixture, PreRollThenMusicAtK) {
  struct Case {
    const char* name;
    double factor;
    int32_t offset;
    int32_t firstChartTime;
    uint32_t realMsToStart;
  };
  for (Case c : {Case{"from the top", 1.0, 0, -1999, 2000},
                 Case{"play speed 2: a 1000 ms pre-roll", 0.5, 0, -1998, 1000},
                 Case{"negative offset starts at -2500", 1.0, -500, -2499, 2000},
                 Case{"positive offset waits for K", 1.0, 300, -1999, 2300}}) {
    SCOPED_TRACE(c.name);
    clock.musicOffset = c.offset;
    SetSong(10, c.factor);
    Begin(c.factor);
    Tick(c.factor);
    EXPECT_EQ(clock.chartTime, c.firstChartTime);
    uint32_t start = now - 1;
    while (!clock.musicStarted && now - start < 10000) Tick(c.factor);
    EXPECT_EQ(now - start, c.realMsToStart + 1);
    EXPECT_EQ(clock.playPhase, 1);
    EXPECT_GE(clock.chartTime, c.offset);
    EXPECT_LE(clock.chartTime, c.offset + 3);
    out.Close(audio.musicDevice);
  }
}

TEST_F(ClockFixture, FollowsTheDevicePositionAtEverySpeed) {
  for (double factor : {1.0, 0.5, 2.0}) {
    SCOPED_TRACE(factor);
    clock.musicOffset = 0;
    SetSong(20, factor);
    Begin(factor);
    while (!clock.musicStarted) Tick(factor);
    const uint32_t startedAt = now;
    // The song starts with the device's next block, then the clock keeps that lag exactly.
    for (int i = 0; i < 100; ++i) Tick(factor);
    const double lag = (now - startedAt) / factor - clock.chartTime;
    EXPECT_GE(lag, 0);
    EXPECT_LE(lag, 12 / factor);
    for (int i = 0; i < 3000; ++i) {
      Tick(factor);
      const double expect = (now - startedAt) / factor - lag;
      ASSERT_NEAR(clock.chartTime, expect, 1.0 / factor + 0.5) << i;
    }
    // The device stalls while the timer runs on: the clock waits for the music.
    const int32_t held = clock.chartTime;
    for (int i = 0; i < 50; ++i) Tick(factor, false);
    EXPECT_NEAR(clock.chartTime, held, 1);
    out.Close(audio.musicDevice);
  }
}

// Behind an output latency the clock shows the sample being heard, not the one being mixed: a
// press on the beat the player hears is judged at that beat's chart time. Each run starts from
// the same moment, so the device's block boundaries fall alike.
struct HeardClock : ClockFixture {
  void TestBody() override {}  // used as a plain rig, two of them side by side
  double LagAfter500Ms(uint64_t latencyUs) {
    out.latencyUs = latencyUs;
    SetSong(10, 1.0);
    Begin(1.0);
    while (!clock.musicStarted) Tick(1.0);
    const uint32_t startedAt = now;
    for (int i = 0; i < 500; ++i) Tick(1.0);
    EXPECT_EQ(out.OutputLatencyUs(), latencyUs);
    return (now - startedAt) - clock.chartTime;
  }
};

TEST(PlayClockLatency, ThePositionIsTheSampleBeingHeard) {
  HeardClock plain, behind;
  const double lag0 = plain.LagAfter500Ms(0);
  const double lag40 = behind.LagAfter500Ms(40000);
  EXPECT_NEAR(lag40 - lag0, 40, 1) << "the 40 ms the output holds are left out";
}

TEST_F(ClockFixture, TimerFallbacks) {
  // A position format the clock cannot read: the timer for the rest of the play.
  SetSong(20, 1.0);
  out.positionTypeOverride = 16;
  Begin(1.0);
  while (!clock.musicStarted) Tick(1.0);
  const uint32_t startedAt = now;
  for (int i = 0; i < 100; ++i) Tick(1.0, false);
  EXPECT_TRUE(clock.timerOnly);
  EXPECT_EQ(clock.chartTime, static_cast<int32_t>(now - startedAt));
  out.Close(audio.musicDevice);
  // A start within 1000 ms of the end: the music is not started, the clock runs on the timer.
  out.positionTypeOverride = 0;
  SetSong(1.5, 1.0);
  measures = {0, 600, 1200, 1800};
  Begin(1.0, 1);
  Tick(1.0);
  EXPECT_EQ(clock.musicStarted, 1);
  EXPECT_EQ(clock.musicFinished, 1);
  EXPECT_EQ(forgotten, 1);
  for (int i = 0; i < 100; ++i) Tick(1.0);
  EXPECT_EQ(clock.chartTime, 600 + 100);
  WavePosition pos{kTimeBytes, 0};
  out.GetPosition(audio.musicDevice, pos);
  EXPECT_EQ(pos.value, 0u) << "nothing was written";
}

TEST_F(ClockFixture, StartMeasurePlaysAtOnceFromItsTime) {
  clock.musicOffset = 500;
  SetSong(10, 1.0);
  Begin(1.0, 3);
  EXPECT_EQ(clock.playStartTime, 3000);
  Tick(1.0);
  EXPECT_EQ(clock.musicStarted, 1);
  EXPECT_EQ(clock.chartTime, 3000);
  for (int i = 0; i < 200; ++i) Tick(1.0);
  EXPECT_LE(clock.chartTime, 3200);
  EXPECT_GE(clock.chartTime, 3200 - 12) << "behind the timer by at most the block it waited for";
}

TEST_F(ClockFixture, StreamingStartsAtTheFirstTick) {
  audio.streamed = true;
  audio.waveOut = &out;
  format = Stereo16(44100);
  audio.format = &format;
  int32_t asked = -99;
  WaveHandle streamDevice = 0;
  out.Open(streamDevice, format, WaveNotify::None);
  audio.streamDevice = [&] { return streamDevice; };
  audio.startStreaming = [&](int32_t v) {
    asked = v;
    return 42000;
  };
  clock.musicOffset = 700;
  measures = {0, 2000, 4000};
  Begin(1.0, 1);
  StartStreamingAtFirstTick(clock, audio);
  EXPECT_EQ(asked, 2000 - 700) << "song time of the start measure";
  EXPECT_EQ(clock.musicLength, 42000);
  // A stream that does not open: the chart's own length on the timer.
  audio.startStreaming = [](int32_t) { return -1; };
  audio.fallbackLengthMs = 9000;
  Begin(1.0);
  StartStreamingAtFirstTick(clock, audio);
  EXPECT_TRUE(clock.timerOnly);
  EXPECT_EQ(clock.musicLength, 9000);
  while (!clock.musicStarted) Tick(1.0, false);
  const uint32_t startedAt = now;
  for (int i = 0; i < 30; ++i) Tick(1.0, false);
  EXPECT_EQ(clock.chartTime, 700 + static_cast<int32_t>(now - startedAt));
}

// Music that gives no moving position ends with the chart's length, whatever the device says;
// music that plays on is never cut there. The clock never runs back.
TEST_F(ClockFixture, MusicWithoutAMovingPositionEndsWithTheChart) {
  struct Case {
    const char* name;
    bool device;       // the song has a device at all
    int deviceRunsMs;  // then its output stops (-1: runs throughout)
    uint32_t endedAt;  // real ms after the music started (0: not within the run)
  };
  for (Case c : {Case{"no device", false, -1, 4001},
                 Case{"output stops", true, 2000, 4001 + kPositionStallMs},
                 Case{"output stops after the chart", true, 4500, 4500 + kPositionStallMs},
                 Case{"plays past the chart", true, -1, 0}}) {
    SCOPED_TRACE(c.name);
    clock.musicOffset = 0;
    SetSong(20, 1.0);
    if (!c.device) {
      out.Close(audio.musicDevice);
      audio.musicDevice = 0;
    }
    audio.fallbackLengthMs = 4000;  // the chart's length
    Begin(1.0);
    while (!clock.musicStarted) Tick(1.0);
    const uint32_t startedAt = now;
    SongEndInputs in;
    int16_t index = 0;
    uint32_t endedAt = 0;
    int32_t last = clock.chartTime;
    for (int ms = 1; ms <= 8000 && endedAt == 0; ++ms) {
      Tick(1.0, c.deviceRunsMs < 0 || ms <= c.deviceRunsMs);
      ASSERT_GE(clock.chartTime, last) << "at " << ms;
      last = clock.chartTime;
      if (CheckSongEnd(clock, audio, now, 1.0, measures, in, index).quit) endedAt = now - startedAt;
    }
    EXPECT_NEAR(endedAt, c.endedAt, 13) << "the device's first block lags the start";
    if (c.endedAt != 0) {
      EXPECT_EQ(clock.musicFinished, 1);
      EXPECT_EQ(clock.playPhase, 3) << "the result phases follow at once";
    }
    if (audio.musicDevice != 0) out.Close(audio.musicDevice);
  }
}

TEST(PlayClockCursors, MeasureCursorTrailsBySecondBarCursorDoesNot) {
  const std::vector<int32_t> m = {0, 1000, 2000, 3000, 4000};
  struct Case {
    int32_t chartTime;
    uint16_t measure, bar;
  };
  for (Case c : {Case{-2000, 0, 0}, Case{0, 0, 0}, Case{999, 0, 0}, Case{1000, 0, 1},
                 Case{2000, 1, 2}, Case{2999, 1, 2}, Case{9000, 3, 3}}) {
    PlayClock clock;
    clock.chartTime = c.chartTime;
    RecomputeCursors(clock, m);
    EXPECT_EQ(clock.measureCursor, c.measure) << c.chartTime;
    EXPECT_EQ(clock.barCursor, c.bar) << c.chartTime;
  }
  // During play each cursor moves at most one step per tick.
  PlayClock clock;
  ClockAudio none;
  clock.chartTime = 5000;  // past K: the timer decides (no device)
  clock.musicStarted = 1;
  clock.stageBaseTime = 0;
  AdvancePlayClock(clock, none, 9000, 1.0, m);
  EXPECT_EQ(clock.barCursor, 1);
  EXPECT_EQ(clock.measureCursor, 1);
}

// Chart times reach the ends of their 32-bit range (clamped tempos, huge OFFSET: values); the
// clock's sums must not wrap around into the opposite sign.
TEST_F(ClockFixture, TimesAtTheEndsOfTheChartClockDoNotWrap) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  measures = {0, 1000, kMax - 500, kMax, kMax};
  {
    SCOPED_TRACE("cursors below a measure at the end of the clock");
    PlayClock c;
    c.chartTime = 5000;
    RecomputeCursors(c, measures);
    EXPECT_EQ(c.measureCursor, 1);
    EXPECT_EQ(c.barCursor, 1);
    c.measureCursor = 2;
    c.musicStarted = 1;
    c.stageBaseTime = now - 5000;
    ClockAudio none;
    AdvancePlayClock(c, none, now, 1.0, measures);
    EXPECT_EQ(c.chartTime, 5000);
    EXPECT_EQ(c.measureCursor, 2) << "measure 2 begins near the end of the clock";
  }
  {
    SCOPED_TRACE("a start measure at the end of the clock is past the music");
    SetSong(10, 1.0);
    Begin(1.0, 2);
    Tick(1.0);
    EXPECT_EQ(clock.musicFinished, 1);
    EXPECT_EQ(forgotten, 1);
    EXPECT_GT(clock.chartTime, 0);
    out.Close(audio.musicDevice);
  }
  {
    SCOPED_TRACE("an offset at the top of the range: the music lies ahead");
    clock.musicOffset = kMax;
    clock.timingAdjust = 20;
    EXPECT_EQ(MusicStartPoint(clock), kMax);
    SetSong(10, 1.0);
    Begin(1.0);
    Tick(1.0);
    EXPECT_EQ(clock.musicStarted, 0);
    out.Close(audio.musicDevice);
  }
  {
    SCOPED_TRACE("an offset at the bottom of the range: the music starts at once");
    clock.musicOffset = kMin;
    clock.timingAdjust = -20;
    EXPECT_EQ(MusicStartPoint(clock), kMin);
    SetSong(10, 1.0);
    measures = {0, 1000, 2000};
    Begin(1.0);
    Tick(1.0);
    EXPECT_EQ(clock.musicStarted, 1);
    for (int i = 0; i < 50; ++i) Tick(1.0);
    EXPECT_GE(clock.chartTime, kMin);
    EXPECT_LE(int64_t{clock.chartTime} - kMin, 50);
    out.Close(audio.musicDevice);
  }
  {
    SCOPED_TRACE("the song's end far past a very negative start point");
    PlayClock c;
    c.musicOffset = -2000000000;
    c.chartTime = 2000000000;
    c.musicLength = 10000;
    c.playPhase = 1;
    int16_t index = 0;
    CheckSongEnd(c, audio, now, 1.0, measures, SongEndInputs{}, index);
    EXPECT_EQ(c.playPhase, 2);
  }
  {
    SCOPED_TRACE("a stream asked for a start past the end of the clock");
    PlayClock c;
    c.musicOffset = -1000;
    c.playStartMeasure = 2;
    c.playStartTime = kMax - 500;
    ClockAudio streamed;
    streamed.streamed = true;
    int32_t asked = 0;
    streamed.startStreaming = [&](int32_t v) {
      asked = v;
      return 1000;
    };
    StartStreamingAtFirstTick(c, streamed);
    EXPECT_EQ(asked, kMax);
  }
}

TEST_F(ClockFixture, SongEndAndResultPhases) {
  struct Case {
    const char* name;
    int showResult;
    bool wipeOpening;
    bool quit, settle, wipe, screen;
  };
  // Without a result the stage ends at once, and the records are kept on that tick.
  for (Case c : {Case{"no result: the stage ends", 0, false, true, true, false, false},
                 Case{"result over the lanes", 1, true, false, true, false, false},
                 Case{"result screen wiped in", 2, false, false, true, true, true}}) {
    SCOPED_TRACE(c.name);
    PlayClock clock;
    clock.musicLength = 10000;
    clock.playPhase = 1;
    clock.chartTime = 9600;  // 400 ms before the end: within 450 ms
    SongEndInputs in;
    in.showResult = c.showResult;
    in.wipeOpening = c.wipeOpening;
    int16_t index = 0;
    SongEndActions a = CheckSongEnd(clock, audio, now, 1.0, measures, in, index);
    EXPECT_EQ(clock.playPhase, 2);
    EXPECT_EQ(a.startResultWipe, c.wipe);
    EXPECT_FALSE(a.quit);
    clock.musicFinished = 1;
    a = CheckSongEnd(clock, audio, now, 1.0, measures, in, index);
    EXPECT_EQ(a.quit, c.quit);
    EXPECT_EQ(a.settleRecords, c.settle);
    EXPECT_EQ(clock.playPhase, 3);
    EXPECT_TRUE(a.addPendingScores);
    EXPECT_EQ(a.showResultScreen, c.screen);
    a = CheckSongEnd(clock, audio, now + 16, 1.0, measures, in, index);
    // The score still moves after the first settling (the additions of this tick, the score
    // marker), so every later tick settles again; only improvements are written.
    EXPECT_EQ(a.settleRecords, c.settle) << "records follow the final score";
    EXPECT_FALSE(a.addPendingScores);
  }
}

TEST_F(ClockFixture, FailureEndsTheSongAfterASecond) {
  for (double factor : {1.0, 0.5}) {
    SCOPED_TRACE(factor);
    SetSong(30, factor);
    PlayClock clock;
    clock.musicLength = 30000;
    clock.playPhase = 1;
    clock.chartTime = 1000;
    SongEndInputs in;
    in.showResult = 1;
    in.failedAt = now;
    int16_t index = 0;
    out.Write(audio.musicDevice, header);
    uint32_t t = now;
    while (clock.playPhase == 1) CheckSongEnd(clock, audio, ++t, factor, measures, in, index);
    EXPECT_EQ(t - now, static_cast<uint32_t>(550 * factor) + 1);
    while (!clock.musicFinished) CheckSongEnd(clock, audio, ++t, factor, measures, in, index);
    EXPECT_EQ(t - now, static_cast<uint32_t>(1000 * factor) + 1);
    EXPECT_EQ(clock.stageBaseTime, t - 5000 + 2000) << "the clock goes on on the timer";
    out.AdvanceUs(30000);
    WavePosition pos{kTimeBytes, 0};
    out.GetPosition(audio.musicDevice, pos);
    EXPECT_EQ(pos.value, 0u) << "the music was reset";
    out.Close(audio.musicDevice);
  }
}

// With any result display a course plays every song: without the result screen the opening
// wipe's flag may still be set when the song ends, and the stage must not just quit.
TEST_F(ClockFixture, ACourseGoesOnWithEveryResultDisplay) {
  struct Case {
    int showResult;
    int16_t index;
    bool next, quit;
  };
  for (Case c : {Case{0, 0, true, false}, Case{0, 1, true, false}, Case{0, 2, false, true},
                 Case{1, 0, true, false}, Case{1, 2, false, false}}) {
    SCOPED_TRACE(testing::Message() << "ShowResult " << c.showResult << ", song " << c.index);
    PlayClock clock;
    clock.playPhase = 2;
    clock.musicFinished = 1;
    SongEndInputs in;
    in.showResult = c.showResult;
    in.wipeOpening = true;  // left set by the stage's opening wipe
    in.courseMode = true;
    in.courseSongCount = 3;
    int16_t index = c.index;
    const SongEndActions a = CheckSongEnd(clock, audio, now, 1.0, measures, in, index);
    EXPECT_EQ(a.nextCourseSong, c.next);
    EXPECT_EQ(a.quit, c.quit);
    EXPECT_EQ(index, c.next ? c.index + 1 : c.index);
  }
}

TEST_F(ClockFixture, CourseMovesToItsNextSong) {
  struct Case {
    int16_t index, count;
    uint32_t failedAt;
    bool next, screen;
    int16_t indexAfter;
  };
  for (Case c : {Case{0, 3, 0, true, false, 1}, Case{2, 3, 0, false, true, 3},
                 Case{0, 3, 5, false, true, 3}}) {
    PlayClock clock;
    clock.playPhase = 2;
    clock.musicFinished = 1;
    SongEndInputs in;
    in.showResult = 2;
    in.courseMode = true;
    in.courseSongCount = c.count;
    in.failedAt = c.failedAt;
    int16_t index = c.index;
    SongEndActions a = CheckSongEnd(clock, audio, now, 1.0, measures, in, index);
    EXPECT_EQ(a.nextCourseSong, c.next) << c.index;
    EXPECT_EQ(a.showResultScreen, c.screen) << c.index;
    EXPECT_EQ(index, c.indexAfter) << c.index;
    // Records are settled at the course's last song or on failure, never between songs.
    bool settled = a.settleRecords;
    settled |= CheckSongEnd(clock, audio, now + 1, 1.0, measures, in, index).settleRecords;
    EXPECT_EQ(settled, c.index == 2 || c.failedAt != 0) << c.index;
  }
}

TEST(PlayClockFrames, RequestOnlyWhenTheRendererIsIdle) {
  PlayClock clock;
  clock.chartTime = 1234;
  clock.measureCursor = 7;
  std::atomic<int16_t> word{3};
  RequestFrame(clock, word);
  EXPECT_EQ(word.load(), 3);
  EXPECT_EQ(clock.snapshotChartTime.load(), 0);
  word = 1;
  RequestFrame(clock, word);
  EXPECT_EQ(word.load(), 2);
  EXPECT_EQ(clock.snapshotChartTime.load(), 1234);
  EXPECT_EQ(clock.snapshotMeasureCursor.load(), 7);
}

// Holding frames leaves the renderer idle: a request not yet taken is withdrawn, a frame being
// drawn is waited for (the "renderer" here finishes after three pauses), and a stopped or idle
// renderer is left as it is.
TEST(PlayClockFrames, HoldWithdrawsARequestAndWaitsForAFrameBeingDrawn) {
  struct Case {
    int16_t word;
    int16_t after;
    int pauses;
  } cases[] = {{2, 1, 0}, {3, 1, 3}, {1, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    std::atomic<int16_t> word{c.word};
    int pauses = 0;
    HoldFrames(word, [&] {
      if (++pauses == 3) word = 1;
    });
    EXPECT_EQ(word.load(), c.after) << c.word;
    EXPECT_EQ(pauses, c.pauses) << c.word;
  }
}

TEST(StartPoint, PageUpRepeatsFasterAndClamps) {
  int32_t sm = -1;
  StartPointRepeat r;
  StartPointKeys up;
  up.pageUp = true;
  std::vector<uint32_t> stepTimes;
  for (uint32_t t = 0; t < 20000; ++t) {
    int32_t before = sm;
    StepStartMeasure(sm, r, up, 1000 + t, 200);
    if (sm != before) stepTimes.push_back(t);
  }
  ASSERT_GE(stepTimes.size(), 70u);
  EXPECT_EQ(std::vector<uint32_t>(stepTimes.begin(), stepTimes.begin() + 4),
            (std::vector<uint32_t>{0, 500, 600, 700}));
  EXPECT_EQ(stepTimes[9] - stepTimes[8], 50u) << "faster after 8 steps";
  EXPECT_EQ(stepTimes[33] - stepTimes[32], 25u);
  EXPECT_EQ(stepTimes[65] - stepTimes[64], 10u);
  EXPECT_EQ(sm, 199) << "stops at the last measure";
  StartPointKeys home;
  home.home = true;
  StepStartMeasure(sm, r, home, 30000, 200);
  EXPECT_EQ(sm, 199) << "Home waits while a repeat runs";
  StepStartMeasure(sm, r, {}, 30001, 200);
  StepStartMeasure(sm, r, home, 30002, 200);
  EXPECT_EQ(sm, -1);
  StartPointKeys down;
  down.pageDown = true;
  StepStartMeasure(sm, r, {}, 30003, 200);
  StepStartMeasure(sm, r, down, 30004, 200);
  EXPECT_EQ(sm, -1) << "stops at -1";
  StartPointKeys end;
  end.end = true;
  StepStartMeasure(sm, r, {}, 30005, 200);
  StepStartMeasure(sm, r, end, 30006, 200);
  EXPECT_EQ(sm, 199);
}

TEST(StartPoint, PreviewEasesToTheTarget) {
  const std::vector<int32_t> m = {0, 1000, 2000, 3000};
  double preview = -2000;
  int32_t startTime = -1;
  int32_t shown = 0;
  double last = preview;
  int frames = 0;
  while (preview != 3000 && frames < 1000) {
    shown = EaseStartPoint(preview, 3, m, 60, startTime);
    EXPECT_GE(preview, last);
    last = preview;
    ++frames;
  }
  EXPECT_EQ(shown, 3000);
  EXPECT_EQ(startTime, 3000);
  EXPECT_LT(frames, 200);
  shown = EaseStartPoint(preview, -1, m, 60, startTime);
  EXPECT_LT(shown, 3000);
  EXPECT_EQ(startTime, 0) << "the start time of -1 is max(target, 0)";
}

}  // namespace
}  // namespace kb
