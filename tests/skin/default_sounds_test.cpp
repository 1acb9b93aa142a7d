// The sounds the build synthesises: short, starting from silence and ending in it (no click),
// loud but below full scale, a big note's pair of sounds included.
#include <gtest/gtest.h>

#include <algorithm>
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

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

double Dbfs(int peak) {
  return 20 * std::log10(std::max(peak, 1) / 32767.0);
}

TEST(DefaultSounds, DrumSoundsAreShortCleanAndBelowFullScale) {
  const std::string snd = std::string(KB_PROGRAM_DIR) + "/snd/";
  // A big note plays its big sound twice at once, in phase: the pair is what must fit.
  struct Sound {
    const char* name;
    int together;
  };
  for (const Sound& sound : {Sound{"dong.wav", 1}, Sound{"dong_l.wav", 2}, Sound{"ka.wav", 1},
                             Sound{"ka_l.wav", 2}, Sound{"balloon.wav", 1}, Sound{"potato.wav", 1}}) {
    SCOPED_TRACE(sound.name);
    const Wav w = ReadWav(snd + sound.name);
    ASSERT_EQ(w.bits, 16);
    ASSERT_EQ(w.channels, 1);
    ASSERT_GT(w.rate, 0);
    ASSERT_FALSE(w.samples.empty());
    const double seconds = static_cast<double>(w.samples.size()) / w.rate;
    EXPECT_LE(seconds, 0.5);
    EXPECT_EQ(w.samples.front(), 0);
    const int peak = Peak(w.samples);
    const double db = Dbfs(peak * sound.together);
    EXPECT_LT(db, -2.5);
    EXPECT_GT(db, -6.0);
    // The sound fades in: its first quarter millisecond stays well below its peak.
    int start = 0;
    for (int i = 0; i < w.rate / 4000; ++i)
      start = std::max(start, std::abs(static_cast<int>(w.samples[i])));
    EXPECT_LT(start, peak * 0.35);
  }
  // A big hit (its pair) is louder than a small one.
  EXPECT_GT(2 * Peak(ReadWav(snd + "dong_l.wav").samples), Peak(ReadWav(snd + "dong.wav").samples));
  EXPECT_GT(2 * Peak(ReadWav(snd + "ka_l.wav").samples), Peak(ReadWav(snd + "ka.wav").samples));
}

// Every sound, chimes and voices included, falls to silence before its end: its last sample is
// 0 and its last millisecond stays below -60 dBFS, so stopping it never clicks.
TEST(DefaultSounds, EverySoundEndsInSilence) {
  int sounds = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(KB_PROGRAM_DIR) + "/snd")) {
    if (e.path().extension() != ".wav") continue;
    SCOPED_TRACE(e.path().filename().string());
    const Wav w = ReadWav(e.path().string());
    ASSERT_GT(w.rate, 0);
    ASSERT_GT(w.samples.size(), static_cast<size_t>(w.rate / 1000));
    EXPECT_EQ(w.samples.back(), 0);
    const std::vector<int16_t> lastMs(w.samples.end() - w.rate / 1000, w.samples.end());
    EXPECT_LT(Dbfs(Peak(lastMs)), -60.0);
    ++sounds;
  }
  EXPECT_GE(sounds, 7) << "the drum sounds, the clap and the chimes";
}

}  // namespace
}  // namespace kb::test
