// The drum sounds the build synthesises: short, starting from silence (no click), loud but
// below full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kb::test {
namespace {

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  const auto u16 = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  };
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  w.channels = u16(22);
  w.rate = u16(24) | u16(26) << 16;
  w.bits = u16(34);
  for (size_t at = 44; at + 1 < b.size(); at += 2)
    w.samples.push_back(static_cast<int16_t>(u16(at)));
  return w;
}

TEST(DefaultSounds, DrumSoundsAreShortCleanAndBelowFullScale) {
  const std::string snd = std::string(KB_PROGRAM_DIR) + "/snd/";
  for (const char* name :
       {"dong.wav", "dong_l.wav", "ka.wav", "ka_l.wav", "balloon.wav", "potato.wav"}) {
    SCOPED_TRACE(name);
    const Wav w = ReadWav(snd + name);
    ASSERT_EQ(w.bits, 16);
    ASSERT_EQ(w.channels, 1);
    ASSERT_GT(w.rate, 0);
    ASSERT_FALSE(w.samples.empty());
    const double seconds = static_cast<double>(w.samples.size()) / w.rate;
    EXPECT_LE(seconds, 0.5);
    EXPECT_EQ(w.samples.front(), 0);
    int peak = 0;
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double db = 20 * std::log10(peak / 32767.0);
    EXPECT_LT(db, -2.5);
    EXPECT_GT(db, -6.0);
    // The sound fades in: its first quarter millisecond stays well below its peak.
    int start = 0;
    for (int i = 0; i < w.rate / 4000; ++i)
      start = std::max(start, std::abs(static_cast<int>(w.samples[i])));
    EXPECT_LT(start, peak * 0.35);
  }
  // The big hits are louder than the small ones.
  const auto peakOf = [&](const char* name) {
    int peak = 0;
    for (int16_t s : ReadWav(snd + name).samples)
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  };
  EXPECT_GT(peakOf("dong_l.wav"), peakOf("dong.wav"));
  EXPECT_GT(peakOf("ka_l.wav"), peakOf("ka.wav"));
}

}  // namespace
}  // namespace kb::test
