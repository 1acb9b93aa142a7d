// The system output under SDL's dummy driver, and the silent output used when no device opens:
// buffers play in real time, report done once, positions move with the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/wave_out.h"

namespace kb {
namespace {

using Clock = std::chrono::steady_clock;

PcmFormat Stereo16() {
  PcmFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = 2;
  f.bitsPerSample = 16;
  f.blockAlign = 4;
  f.samplesPerSec = 44100;
  f.avgBytesPerSec = 176400;
  return f;
}

void Done(void* user) {
  static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Plays 300 ms and checks the done report and the positions along the way.
void PlaysInRealTime(WaveOut& out) {
  std::vector<uint8_t> data(44100 * 4 * 3 / 10, 1);
  WaveHeader h;
  h.data = data.data();
  h.bufferLength = static_cast<uint32_t>(data.size());
  std::atomic<int> done{0};
  WaveHandle dev = 0;
  ASSERT_EQ(out.Open(dev, Stereo16(), WaveNotify::Callback, &Done, &done), kWaveOk);
  out.Prepare(dev, h);
  const auto start = Clock::now();
  out.Write(dev, h);
  uint32_t last = 0;
  auto lastAt = Clock::now();
  // Looks that follow the previous one within 3 ms: a position that moved a whole block
  // (11.6 ms) at a time would change in at most a quarter of them. A mixing thread that wakes
  // late on a busy machine holds the position for a while and then catches up at once; that
  // costs a few looks, never most of them. (The exact pace is the mixer test's business.)
  int quickLooks = 0, quickMoves = 0;
  while (!done && Ms(start, Clock::now()) < 3000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WavePosition pos{kTimeMs, 0};
    const auto at = Clock::now();
    ASSERT_EQ(out.GetPosition(dev, pos), kWaveOk);
    ASSERT_GE(pos.value, last) << "never goes back";
    if (pos.value > 0 && pos.value < 280 && Ms(lastAt, at) >= 1.0 && Ms(lastAt, at) < 3.0) {
      ++quickLooks;
      quickMoves += pos.value != last;
    }
    last = pos.value;
    lastAt = at;
  }
  const double took = Ms(start, Clock::now());
  EXPECT_EQ(done.load(), 1);
  EXPECT_GT(took, 240) << "played, not skipped";
  EXPECT_LT(took, 1500);
  if (quickLooks >= 20) {  // a machine too busy for 1 ms sleeps cannot tell the two apart
    EXPECT_GT(quickMoves * 2, quickLooks)
        << "the position moves smoothly, not a whole block at a time: " << quickMoves << " of "
        << quickLooks;
  }
  // Done comes when the last block is mixed; the heard position reaches the end within it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  WavePosition pos{kTimeBytes, 0};
  out.GetPosition(dev, pos);
  EXPECT_EQ(pos.value, data.size());
  // A reset while playing: silent, position 0, no done report.
  out.Write(dev, h);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  out.Reset(dev);
  pos = {kTimeBytes, 0};
  out.GetPosition(dev, pos);
  EXPECT_EQ(pos.value, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(done.load(), 1);
  out.Unprepare(dev, h);
  EXPECT_EQ(out.Close(dev), kWaveOk);
}

TEST(SystemWaveOut, DummyDriverPlaysInRealTime) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto out = OpenSystemWaveOut(nullptr);
  PlaysInRealTime(*out);
}

// The output reports the device buffer a real device holds ahead of what is heard; the file
// and dummy drivers hand on each block as it is mixed.
TEST(SystemWaveOut, ReportsTheDeviceBufferAsItsLatency) {
  struct Case {
    const char* driver;
    uint32_t frames, latencyUs;
  };
  const Case cases[] = {{"pulseaudio", 512, 11609}, {"alsa", 1024, 23219}, {"pipewire", 0, 0},
                        {"disk", 512, 0},           {"dummy", 4096, 0},    {nullptr, 441, 10000}};
  for (const Case& c : cases) {
    EXPECT_EQ(DriverLatencyUs(c.driver, c.frames), c.latencyUs) << (c.driver ? c.driver : "-");
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(OpenSystemWaveOut(nullptr)->OutputLatencyUs(), 0u);
}

// A real device is asked for a short period, so a drum hit waits at most that long to be
// mixed; the drivers that sleep whole milliseconds keep the block that holds them near real
// time. The period the driver granted is told.
TEST(SystemWaveOut, AsksRealDevicesForAShortPeriod) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"pulseaudio", 128}, {"alsa", 128}, {"pipewire", 128}, {nullptr, 128},
      {"disk", 512},       {"dummy", 512}};
  for (const auto& [driver, frames] : cases)
    EXPECT_EQ(DevicePeriodFor(driver), frames) << (driver ? driver : "-");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(OpenSystemWaveOut(nullptr)->DevicePeriodFrames(), 512u);
  EXPECT_EQ(OpenSystemWaveOut(nullptr, 256)->DevicePeriodFrames(), 256u) << "as asked";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(OpenSystemWaveOut(nullptr)->DevicePeriodFrames(), 0u) << "no device";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SystemWaveOut, WithoutADeviceTheSilentOutputKeepsTime) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto out = OpenSystemWaveOut(nullptr);
  PlaysInRealTime(*out);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SystemWaveOut, DoneReachesTheWindowEvents) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FakePlatform platform;
  auto out = OpenSystemWaveOut(&platform);
  std::vector<uint8_t> data(400, 0);
  WaveHeader h;
  h.data = data.data();
  h.bufferLength = 400;
  WaveHandle dev = 0;
  ASSERT_EQ(out->Open(dev, Stereo16(), WaveNotify::Window), kWaveOk);
  out->Prepare(dev, h);
  out->Write(dev, h);
  out->Write(dev, h);
  int events = 0;
  for (int i = 0; i < 1000 && events < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WindowEvent e;
    while (platform.PeekWindowEvent(e)) events += e.kind == WindowEventKind::WaveBufferDone;
  }
  EXPECT_EQ(events, 2);
  out->Reset(dev);
  out->Unprepare(dev, h);
  out->Close(dev);
}

}  // namespace
}  // namespace kb
