// The wait screen while a big collection is scanned: 20,000 names shown (10,000 songs, each
// with its folder) on a 1024 x 748 client, on a wall clock, against one clear of that buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "select/song_list_progress.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 748;
constexpr int kNames = 20000;

// The fake's clock only moves when read often; the scan runs on the real one.
class WallClockPlatform : public kb::FakePlatform {
 public:
  uint32_t TimeGetTime() override {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
};

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (int i = 0; i < kNames; ++i)
      out.push_back(i % 2 ? "song" + std::to_string(i) + ".kba"
                          : "Song folder " + std::to_string(i));
    return out;
  }();
  return names;
}

void BM_SongListProgress(benchmark::State& state) {
  WallClockPlatform platform;
  int frames = 0;
  for (auto _ : state) {
    kb::SongListProgress progress(platform, kWidth, kHeight);
    for (const std::string& name : Names()) progress.Show(name);
    progress.Finish();
    frames += progress.framesShown();
  }
  state.counters["names"] = kNames;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SongListProgress)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: one clear of the whole buffer.
void BM_ClearWaitBuffer(benchmark::State& state) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    std::memset(pixels.data(), 0, pixels.size() * sizeof pixels[0]);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearWaitBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
