// The mixer through the fake output: formats, rates, queue order, resets, positions, done
// reports.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fake/fake_wave_out.h"

namespace kb {
namespace {

PcmFormat Format(uint16_t channels, uint16_t bits, uint32_t rate) {
  PcmFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = channels;
  f.bitsPerSample = bits;
  f.samplesPerSec = rate;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  return f;
}

struct Counter {
  int done = 0;
  static void Done(void* user) { ++static_cast<Counter*>(user)->done; }
};

WaveHeader Header(std::vector<uint8_t>& bytes) {
  WaveHeader h;
  h.data = bytes.data();
  h.bufferLength = static_cast<uint32_t>(bytes.size());
  return h;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b(samples.size() * 2);
  std::memcpy(b.data(), samples.data(), b.size());
  return b;
}

TEST(WaveMixer, EachFormatReachesBothChannels) {
  struct Case {
    const char* name;
    PcmFormat format;
    std::vector<uint8_t> frame;  // one source frame
    int16_t left, right;
  };
  std::vector<Case> cases = {
      {"8-bit mono", Format(1, 8, 44100), {192}, 64 << 8, 64 << 8},
      // Levels up to the limiter's knee (-2.5 dBFS) pass unchanged.
      {"8-bit stereo", Format(2, 8, 44100), {32, 224}, -96 << 8, 96 << 8},
      {"16-bit mono", Format(1, 16, 44100), {0x34, 0x12}, 0x1234, 0x1234},
      {"16-bit stereo", Format(2, 16, 44100), {0x00, 0xA0, 0xFF, 0x5F}, -24576, 24575},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWaveOut out(nullptr);
    out.capture = true;
    std::vector<uint8_t> data;
    for (int i = 0; i < 100; ++i) data.insert(data.end(), c.frame.begin(), c.frame.end());
    WaveHandle h = 0;
    ASSERT_EQ(out.Open(h, c.format, WaveNotify::None), kWaveOk);
    WaveHeader hdr = Header(data);
    ASSERT_EQ(out.Prepare(h, hdr), kWaveOk);
    ASSERT_EQ(out.Write(h, hdr), kWaveOk);
    out.Advance(20);
    ASSERT_GE(out.output.size(), 2u * 101);
    EXPECT_EQ(out.output[0], c.left);
    EXPECT_EQ(out.output[1], c.right);
    EXPECT_EQ(out.output[2 * 99], c.left);
    EXPECT_EQ(out.output[2 * 100], 0) << "silence after the buffer";
  }
}

TEST(WaveMixer, DeviceRateSetsSpeed) {
  // A ramp 0, 100, 200, ... : at twice the output rate every other frame is heard, at half the
  // rate the frames between are interpolated.
  std::vector<int16_t> ramp(64);
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<int16_t>(i * 100);
  struct Case {
    uint32_t rate;
    std::vector<int16_t> expectFirst;
    size_t lastNonZeroFrame;
  };
  std::vector<Case> cases = {
      {44100, {0, 100, 200, 300}, 63},
      {88200, {0, 200, 400, 600}, 31},
      {22050, {0, 50, 100, 150}, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    FakeWaveOut out(nullptr);
    out.capture = true;
    auto bytes = Pcm16(ramp);
    WaveHandle h = 0;
    ASSERT_EQ(out.Open(h, Format(1, 16, c.rate), WaveNotify::None), kWaveOk);
    WaveHeader hdr = Header(bytes);
    out.Prepare(h, hdr);
    out.Write(h, hdr);
    out.Advance(10);
    for (size_t i = 0; i < c.expectFirst.size(); ++i)
      EXPECT_EQ(out.output[2 * i], c.expectFirst[i]);
    EXPECT_NE(out.output[2 * c.lastNonZeroFrame], 0);
    EXPECT_EQ(out.output[2 * (c.lastNonZeroFrame + 1)], 0);
  }
}

TEST(WaveMixer, BuffersPlayInOrderAndReportDoneOnce) {
  FakeWaveOut out(nullptr);
  out.capture = true;
  Counter counter;
  WaveHandle h = 0;
  ASSERT_EQ(out.Open(h, Format(1, 16, 44100), WaveNotify::Callback, &Counter::Done, &counter),
            kWaveOk);
  auto a = Pcm16(std::vector<int16_t>(300, 1000));
  auto b = Pcm16(std::vector<int16_t>(300, -2000));
  WaveHeader ha = Header(a), hb = Header(b);
  out.Prepare(h, ha);
  out.Prepare(h, hb);
  out.Write(h, ha);
  out.Write(h, hb);
  out.Advance(30);
  EXPECT_EQ(out.output[2 * 299], 1000);
  EXPECT_EQ(out.output[2 * 300], -2000) << "the second buffer follows without a gap";
  EXPECT_EQ(out.output[2 * 600], 0);
  EXPECT_EQ(counter.done, 2);
  // Written again after it played, a buffer starts from its beginning.
  out.Write(h, ha);
  out.Advance(30);
  EXPECT_EQ(counter.done, 3);
}

TEST(WaveMixer, ResetSilencesWithoutDoneAndRestartsPosition) {
  FakeWaveOut out(nullptr);
  out.capture = true;
  Counter counter;
  WaveHandle h = 0;
  ASSERT_EQ(out.Open(h, Format(1, 16, 44100), WaveNotify::Callback, &Counter::Done, &counter),
            kWaveOk);
  auto a = Pcm16(std::vector<int16_t>(44100, 500));
  WaveHeader ha = Header(a);
  out.Prepare(h, ha);
  out.Write(h, ha);
  out.Advance(100);
  WavePosition pos{kTimeMs, 0};
  out.GetPosition(h, pos);
  EXPECT_EQ(pos.value, 100u);
  ASSERT_EQ(out.Reset(h), kWaveOk);
  pos = {kTimeBytes, 0};
  out.GetPosition(h, pos);
  EXPECT_EQ(pos.value, 0u);
  size_t before = out.output.size();
  out.Advance(100);
  EXPECT_EQ(out.output[out.output.size() - 2], 0) << "silent after the reset";
  EXPECT_GT(out.output.size(), before);
  EXPECT_EQ(counter.done, 0) << "a reset does not report the buffer as done";
  out.Write(h, ha);
  out.Advance(50);
  pos = {kTimeMs, 0};
  out.GetPosition(h, pos);
  EXPECT_NEAR(pos.value, 50, 12) << "counted from the write after the reset";
}

TEST(WaveMixer, PositionIsSmoothMonotonicAndStopsAtTheEnd) {
  FakeWaveOut out(nullptr);
  WaveHandle h = 0;
  // 16-bit stereo at twice the output rate (a play speed of 2): 4 bytes a frame.
  PcmFormat f = Format(2, 16, 88200);
  ASSERT_EQ(out.Open(h, f, WaveNotify::None), kWaveOk);
  std::vector<uint8_t> data(44100 * 4);  // one second of a 44100 Hz song: half a second here
  WaveHeader hdr = Header(data);
  out.Prepare(h, hdr);
  out.Write(h, hdr);
  uint32_t last = 0;
  for (int ms = 1; ms <= 700; ++ms) {
    out.AdvanceUs(1000);
    WavePosition pos{kTimeBytes, 0};
    out.GetPosition(h, pos);
    EXPECT_EQ(pos.type, kTimeBytes);
    EXPECT_GE(pos.value, last);
    if (ms <= 250) {
      // Within a block the position moves with the clock: 88.2 frames a millisecond.
      double expect = ms * 88.2 * 4;
      EXPECT_NEAR(pos.value, expect, 8.0) << ms;
    }
    last = pos.value;
  }
  EXPECT_EQ(last, data.size()) << "the position stops where the data ends";
  struct Kind {
    uint32_t type;
    uint32_t value;
  };
  for (Kind k : {Kind{kTimeMs, 500}, Kind{kTimeSamples, 44100}, Kind{99, 44100 * 4}}) {
    WavePosition pos{k.type, 0};
    out.GetPosition(h, pos);
    EXPECT_EQ(pos.value, k.value) << k.type;
    EXPECT_EQ(pos.type, k.type == 99 ? kTimeBytes : k.type);
  }
}

// The first output sample of `voices` voices each playing a constant `level`.
int16_t MixOf(int voices, int16_t level) {
  FakeWaveOut out(nullptr);
  out.capture = true;
  auto pcm = Pcm16(std::vector<int16_t>(100, level));
  std::vector<WaveHeader> headers(voices, Header(pcm));
  for (auto& hdr : headers) {
    WaveHandle h = 0;
    EXPECT_EQ(out.Open(h, Format(1, 16, 44100), WaveNotify::None), kWaveOk);
    out.Prepare(h, hdr);
    out.Write(h, hdr);
  }
  out.Advance(5);
  return out.output.empty() ? 0 : out.output[0];
}

// Voices add up exactly while the sum stays below the limiter's knee; a louder sum bends
// smoothly toward a ceiling below full scale, never reaching it and never folding back (a
// louder sum is never quieter), the same way for negative sums.
TEST(WaveMixer, VoicesSumAndLoudSumsBendBelowFullScale) {
  constexpr int kKnee = 24576, kCeiling = 32000;
  struct Case {
    int voices;
    int16_t level;
  };
  const Case exact[] = {{1, 12000}, {2, 12000}, {2, -12288}, {3, 8192}, {1, -24576}};
  for (const Case& c : exact)
    EXPECT_EQ(MixOf(c.voices, c.level), c.voices * c.level) << c.voices << " x " << c.level;
  // Sorted by their sum: the limited output must rise with it.
  const Case loud[] = {{1, 25000}, {2, 13000}, {1, 32767}, {2, 20000}, {3, 30000}, {96, 32767}};
  int previous = kKnee;
  for (const Case& c : loud) {
    SCOPED_TRACE(::testing::Message() << c.voices << " x " << c.level);
    const int up = MixOf(c.voices, c.level), down = MixOf(c.voices, static_cast<int16_t>(-c.level));
    EXPECT_GE(up, previous);
    EXPECT_LT(up, kCeiling);
    EXPECT_LT(up, c.voices * c.level) << "bent below the plain sum";
    EXPECT_EQ(down, -up);
    previous = up;
  }
  // The bend starts gently: just above the knee the output is still almost the sum.
  EXPECT_NEAR(MixOf(1, 25000), 25000, 40);
}

TEST(WaveMixer, RefusesBadFormatsHandlesAndUnpreparedBuffers) {
  FakeWaveOut out(nullptr);
  WaveHandle h = 123;
  PcmFormat bad = Format(1, 16, 44100);
  bad.formatTag = 3;
  EXPECT_EQ(out.Open(h, bad, WaveNotify::None), kWaveBadFormat);
  EXPECT_EQ(h, 0u);
  PcmFormat bits24 = Format(1, 24, 44100);
  EXPECT_EQ(out.Open(h, bits24, WaveNotify::None), kWaveBadFormat);
  std::vector<uint8_t> data(16);
  WaveHeader hdr = Header(data);
  EXPECT_EQ(out.Write(0, hdr), kWaveBadDevice);
  EXPECT_EQ(out.Reset(0), kWaveBadDevice);
  WavePosition pos;
  EXPECT_EQ(out.GetPosition(77, pos), kWaveBadDevice);
  ASSERT_EQ(out.Open(h, Format(1, 8, 8000), WaveNotify::None), kWaveOk);
  EXPECT_EQ(out.Write(h, hdr), kWaveUnprepared);
  EXPECT_EQ(out.Close(h), kWaveOk);
  EXPECT_EQ(out.Close(h), kWaveBadDevice);
  // Every voice taken: the next open fails and leaves the handle unset.
  std::vector<WaveHandle> all(WaveMixer::kVoices);
  for (auto& v : all) ASSERT_EQ(out.Open(v, Format(1, 8, 8000), WaveNotify::None), kWaveOk);
  EXPECT_EQ(out.Open(h, Format(1, 8, 8000), WaveNotify::None), kWaveAllocated);
  EXPECT_EQ(h, 0u);
}

TEST(WaveMixer, UnprepareSilencesAPlayingBuffer) {
  FakeWaveOut out(nullptr);
  out.capture = true;
  WaveHandle h = 0;
  ASSERT_EQ(out.Open(h, Format(1, 16, 44100), WaveNotify::None), kWaveOk);
  auto a = Pcm16(std::vector<int16_t>(44100, 700));
  WaveHeader ha = Header(a);
  out.Prepare(h, ha);
  out.Write(h, ha);
  out.Advance(20);
  out.Unprepare(h, ha);
  a.assign(a.size(), 0xEE);  // the memory may now be reused
  out.Advance(20);
  EXPECT_EQ(out.output[out.output.size() - 2], 0);
}

}  // namespace
}  // namespace kb
