// How long a drum voice waits before it is mixed and before the device's position shows it,
// with SDL's dummy and disk drivers: each write lands at a random moment between two callbacks.
// The yardstick is the device period the driver granted (counter period_ms); pace tells how
// fast the driver plays (1 is real time: these drivers sleep whole milliseconds per period).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/wave_out.h"

namespace {

using Clock = std::chrono::steady_clock;

kb::PcmFormat Stereo16() {
  kb::PcmFormat f;
  f.formatTag = kb::kWaveFormatPcm;
  f.channels = 2;
  f.bitsPerSample = 16;
  f.blockAlign = 4;
  f.samplesPerSec = 44100;
  f.avgBytesPerSec = 176400;
  return f;
}

// The done report of a one-frame buffer comes from the very callback that mixes it.
void Mixed(void* user) {
  static_cast<std::atomic<int64_t>*>(user)->store(Clock::now().time_since_epoch().count());
}

const char* kDrivers[] = {"dummy", "disk"};

const std::string kDiskFile = "/tmp/kb_wave_latency_" + std::to_string(::getpid()) + ".raw";

std::unique_ptr<kb::WaveOut> OpenDriver(int which, uint32_t periodFrames) {
  setenv("SDL_AUDIODRIVER", kDrivers[which], 1);
  setenv("SDL_DISKAUDIOFILE", kDiskFile.c_str(), 1);
  return kb::OpenSystemWaveOut(nullptr, periodFrames);
}

struct Stats {
  std::vector<double> ms;
  void Add(double v) { ms.push_back(v); }
  double Mean() const {
    double s = 0;
    for (double v : ms) s += v;
    return ms.empty() ? 0 : s / ms.size();
  }
  double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

double MsSince(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// How fast the driver plays: heard milliseconds of a long buffer per wall millisecond.
double Pace(kb::WaveOut& out, kb::WaveHandle voice, kb::WaveHeader& long_) {
  out.Reset(voice);
  out.Write(voice, long_);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kb::WavePosition a{kb::kTimeMs, 0}, b{kb::kTimeMs, 0};
  out.GetPosition(voice, a);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  out.GetPosition(voice, b);
  const double wall = MsSince(t0, Clock::now());
  out.Reset(voice);
  return (b.value - a.value) / wall;
}

// Range 0: the driver (0 dummy, 1 disk); range 1: the period asked (0: the driver's own
// choice). One iteration is one write of each kind.
void BM_DrumWriteLatency(benchmark::State& state) {
  auto out = OpenDriver(static_cast<int>(state.range(0)), static_cast<uint32_t>(state.range(1)));
  const uint32_t period = out->DevicePeriodFrames();
  if (period == 0) {
    state.SkipWithError("the driver did not open");
    return;
  }
  std::atomic<int64_t> mixedAt{0};
  kb::WaveHandle tick = 0, voice = 0;
  out->Open(tick, Stereo16(), kb::WaveNotify::Callback, &Mixed, &mixedAt);
  out->Open(voice, Stereo16(), kb::WaveNotify::None);
  std::vector<uint8_t> one(4, 0), hit(44100 * 4 / 10, 0), second(44100 * 4, 0);
  kb::WaveHeader h1, h2;
  h1.data = one.data();
  h1.bufferLength = 4;
  h2.data = hit.data();
  h2.bufferLength = static_cast<uint32_t>(hit.size());
  out->Prepare(tick, h1);
  out->Prepare(voice, h2);
  std::mt19937 random(7);
  const int periodUs = static_cast<int>(uint64_t{period} * 1'000'000 / 44100);
  Stats mixed, position;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (2 * periodUs) + 500));
    mixedAt.store(0);
    out->Reset(voice);
    const auto t0 = Clock::now();
    out->Write(tick, h1);
    out->Write(voice, h2);
    bool seen = false;
    for (;;) {
      const auto now = Clock::now();
      if (!seen) {
        kb::WavePosition pos{kb::kTimeSamples, 0};
        out->GetPosition(voice, pos);
        if (pos.value > 0) {
          position.Add(MsSince(t0, now));
          seen = true;
        }
      }
      const int64_t m = mixedAt.load();
      if (seen && m != 0) {
        mixed.Add(MsSince(t0, Clock::time_point(Clock::duration(m))));
        break;
      }
      if (MsSince(t0, now) > 1000) {
        state.SkipWithError("nothing was mixed within a second");
        break;
      }
    }
    state.SetIterationTime(MsSince(t0, Clock::now()) / 1000);
  }
  kb::WaveHeader h3;
  h3.data = second.data();
  h3.bufferLength = static_cast<uint32_t>(second.size());
  out->Prepare(voice, h3);
  state.counters["pace"] = Pace(*out, voice, h3);
  out->Unprepare(voice, h3);
  out->Reset(voice);
  out->Unprepare(tick, h1);
  out->Unprepare(voice, h2);
  out->Close(tick);
  out->Close(voice);
  out.reset();
  std::remove(kDiskFile.c_str());
  state.counters["period_frames"] = period;
  state.counters["period_ms"] = period * 1000.0 / 44100;
  state.counters["mixed_mean_ms"] = mixed.Mean();
  state.counters["mixed_worst_ms"] = mixed.Worst();
  state.counters["position_mean_ms"] = position.Mean();
  state.counters["position_worst_ms"] = position.Worst();
}
BENCHMARK(BM_DrumWriteLatency)
    ->ArgsProduct({{0, 1}, {0, 128, 256}})
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
