// The practice music's time-stretch: slower by the tempo, at the same pitch.
#include "platform/time_stretch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kb {
namespace {

std::vector<int16_t> Sine(double hz, int rate, int channels, double seconds) {
  std::vector<int16_t> v;
  for (int i = 0; i < static_cast<int>(rate * seconds); ++i)
    for (int c = 0; c < channels; ++c)
      v.push_back(static_cast<int16_t>(10000 * std::sin(2 * M_PI * hz * i / rate)));
  return v;
}

// Cycles per second of the first channel over the middle half, by its zero crossings.
double Frequency(const std::vector<int16_t>& v, int rate, int channels) {
  const size_t frames = v.size() / static_cast<size_t>(channels);
  const size_t from = frames / 4, to = 3 * frames / 4;
  int crossings = 0;
  for (size_t f = from + 1; f < to; ++f)
    crossings += (v[(f - 1) * channels] < 0) != (v[f * channels] < 0);
  return crossings / 2.0 / (static_cast<double>(to - from) / rate);
}

TEST(TimeStretchTest, SlowerMusicLastsLongerAtThePitchItHad) {
  struct Case {
    double tempo, hz;
    int rate, channels;
  };
  for (const Case c :
       {Case{0.75, 440, 44100, 2}, Case{0.5, 220, 22050, 1}, Case{0.95, 1000, 48000, 2}}) {
    const std::vector<int16_t> in = Sine(c.hz, c.rate, c.channels, 2.0);
    const std::vector<int16_t> out = StretchPcm16(in, c.channels, c.rate, c.tempo);
    const double inFrames = in.size() / c.channels, outFrames = out.size() / c.channels;
    EXPECT_NEAR(outFrames, inFrames / c.tempo, 0.01 * inFrames / c.tempo) << c.tempo;
    EXPECT_EQ(out.size() % c.channels, 0u);
    EXPECT_NEAR(Frequency(out, c.rate, c.channels), c.hz, 0.01 * c.hz) << c.tempo;
  }
}

// A click at song time t is heard at t / tempo, less at most one 20 ms sequence's share of the
// slowing: the stretched music stays on the slowed clock.
TEST(TimeStretchTest, ASoundAtSongTimeTComesAtTOverTheTempo) {
  constexpr int kRate = 44100;
  for (const double tempo : {0.5, 0.75, 0.9}) {
    std::vector<int16_t> in(static_cast<size_t>(kRate) * 3, 0);  // mono, 3 s
    for (const double t : {1.0, 2.0})
      for (int i = 0; i < 441; ++i)  // 10 ms bursts of 1 kHz
        in[static_cast<size_t>(t * kRate) + i] =
            static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
    const std::vector<int16_t> out = StretchPcm16(in, 1, kRate, tempo);
    size_t from = 0;
    for (const double t : {1.0, 2.0}) {
      size_t onset = from;
      while (onset < out.size() && std::abs(out[onset]) < 3000) ++onset;
      ASSERT_LT(onset, out.size()) << tempo;
      const double ms = onset * 1000.0 / kRate, due = t / tempo * 1000;
      EXPECT_LE(ms, due + 1.0) << "tempo " << tempo << " at " << t;
      EXPECT_GE(ms, due - 20 * (1 / tempo - 1) - 1.0) << "tempo " << tempo << " at " << t;
      from = onset + static_cast<size_t>(0.3 * kRate);
    }
  }
}

TEST(TimeStretchTest, TheSongsOwnSpeedAndUnknownLayoutsAreLeftAsTheyAre) {
  const std::vector<int16_t> in = Sine(440, 44100, 2, 0.1);
  EXPECT_EQ(StretchPcm16(in, 2, 44100, 1.0), in);
  EXPECT_EQ(StretchPcm16(in, 6, 44100, 0.5), in) << "six channels";
  EXPECT_EQ(StretchPcm16(in, 2, 0, 0.5), in) << "no rate";
  EXPECT_TRUE(StretchPcm16({}, 2, 44100, 0.5).empty());
}

}  // namespace
}  // namespace kb
