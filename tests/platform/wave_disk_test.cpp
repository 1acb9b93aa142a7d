// The mixed output itself, captured by SDL's disk driver as raw 16-bit stereo and checked
// sample by sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/wave_out.h"

namespace kb {
namespace {

// The process id keeps test processes that run at the same time from writing into each other's
// capture.
const std::string kFile = "/tmp/kb_wave_disk_" + std::to_string(::getpid()) + ".raw";

// The counter is atomic because Capture polls it while the report arrives from another thread.
void Done(void* user) {
  static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

// `source` has as many samples per frame as `channels` says, while `expect` has two for mono as
// well.
struct Case {
  const char* name;
  uint16_t channels;
  uint32_t rate;
  std::vector<int16_t> source;
  std::vector<int16_t> expect;  // interleaved stereo output
};

// Plays one buffer on a fresh output and returns everything the driver wrote.
std::vector<int16_t> Capture(const Case& c) {
  // The driver takes its settings from the environment, so they must be set before the output is
  // opened. A delay of 0 lets it write without pausing between blocks.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", kFile.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  {
    auto out = OpenSystemWaveOut(nullptr);
    PcmFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = c.channels;
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(2 * c.channels);
    f.samplesPerSec = c.rate;
    f.avgBytesPerSec = c.rate * f.blockAlign;
    std::vector<int16_t> data = c.source;
    WaveHeader h;
    h.data = reinterpret_cast<uint8_t*>(data.data());
    h.bufferLength = static_cast<uint32_t>(data.size() * 2);
    std::atomic<int> done{0};
    WaveHandle dev = 0;
    EXPECT_EQ(out->Open(dev, f, WaveNotify::Callback, &Done, &done), kWaveOk);
    out->Prepare(dev, h);
    out->Write(dev, h);
    // Gives up after 5000 sleeps, so a lost report fails the check below instead of hanging the
    // test.
    for (int i = 0; i < 5000 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(done.load(), 1);
    // `out` is declared first and so destroyed last: the device must let go of the samples, header
    // and counter here, before they go out of scope.
    out->Reset(dev);
    out->Unprepare(dev, h);
    out->Close(dev);
  }
  std::ifstream in(kFile, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(kFile.c_str());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST(DiskCapture, MixedOutputMatchesSampleBySample) {
  std::vector<Case> cases;
  {
    Case c{"16-bit stereo as it is", 2, 44100, {}, {}};
    for (int i = 1; i <= 3000; ++i) {
      c.source.insert(c.source.end(), {static_cast<int16_t>(i), static_cast<int16_t>(-i)});
    }
    c.expect = c.source;
    cases.push_back(c);
  }
  {
    Case c{"mono at half the rate: interpolated, on both sides", 1, 22050, {}, {}};
    for (int j = 1; j <= 1000; ++j) c.source.push_back(static_cast<int16_t>(10 * j));
    // Each source frame gives two output frames: 10, 15, 20, 25 and so on. The last frame has no
    // successor to blend with, so 10000 is repeated.
    for (int i = 0; i < 2000; ++i) {
      const int pos = i / 2;
      const int v = i % 2 == 0 || pos == 999 ? 10 * (pos + 1) : 10 * (pos + 1) + 5;
      c.expect.insert(c.expect.end(), {static_cast<int16_t>(v), static_cast<int16_t>(v)});
    }
    cases.push_back(c);
  }
  {
    Case c{"twice the rate (play speed 2): every other frame", 2, 88200, {}, {}};
    for (int i = 1; i <= 4000; ++i) {
      c.source.insert(c.source.end(), {static_cast<int16_t>(i), static_cast<int16_t>(7)});
    }
    for (int i = 1; i <= 4000; i += 2) c.expect.insert(c.expect.end(), {int16_t(i), int16_t(7)});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> got = Capture(c);
    // Skips any silence written before the buffer began, which works because every case starts
    // with a nonzero sample. Rounding down to even then starts the window on a left sample.
    size_t first = 0;
    while (first < got.size() && got[first] == 0) ++first;
    first -= first % 2;
    // Strictly less, so that one sample is left for the silence check.
    ASSERT_LT(first + c.expect.size(), got.size());
    std::vector<int16_t> window(got.begin() + first, got.begin() + first + c.expect.size());
    EXPECT_EQ(window, c.expect);
    EXPECT_EQ(got[first + c.expect.size()], 0) << "silence after the buffer";
  }
}

}  // namespace
}  // namespace kb
