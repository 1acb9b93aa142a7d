// The practice music's stretch: a loop's music is stretched when play begins and again at each
// speed the trainer sets, a slowed song without a loop whole; the stream stretches piece by
// piece while it plays. Each counts seconds of song per second of work.
#include "platform/time_stretch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int16_t> Music(double seconds) {
  std::vector<int16_t> v;
  const int frames = static_cast<int>(44100 * seconds);
  v.reserve(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    // A chord with a beat on every half second: what the sequence search has to follow.
    const double beat = std::exp(-20 * std::fmod(t, 0.5));
    const double s = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 277 * t) +
                     0.4 * beat * std::sin(2 * M_PI * 60 * t);
    v.push_back(static_cast<int16_t>(20000 * s));
    v.push_back(static_cast<int16_t>(18000 * s));
  }
  return v;
}

// A whole piece at once, as a loop's or a song's buffer is stretched (range: seconds of song).
void BM_StretchWhole(benchmark::State& state) {
  const std::vector<int16_t> in = Music(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    std::vector<int16_t> out = kb::StretchPcm16(in, 2, 44100, 0.75);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["song_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StretchWhole)->Arg(10)->Arg(90)->Unit(benchmark::kMillisecond);

// The stream's way: 4096-byte pieces in, a buffer's worth taken out.
void BM_StretchStreamed(benchmark::State& state) {
  const std::vector<int16_t> in = Music(10);
  std::vector<int16_t> out(2048);
  for (auto _ : state) {
    kb::PcmStretcher s(2, 44100, 0.75);
    for (size_t at = 0; at < in.size(); at += 2048) {
      s.Put(std::span<const int16_t>(in.data() + at, std::min<size_t>(2048, in.size() - at)));
      while (s.Take(out) > 0) benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["song_s_per_s"] =
      benchmark::Counter(10.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StretchStreamed)->Unit(benchmark::kMillisecond);

}  // namespace
