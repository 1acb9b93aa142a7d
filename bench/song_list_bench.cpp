// Building the song list of 10,000 charts (four courses each, 3-10 KB) in 100 genre folders
// with a warm file cache, against merely reading every file once; once with ASCII charts and
// once with charts saved as UTF-8 (Japanese titles), whose every line is converted to CP932.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/files.h"
#include "select/song_list.h"
#include "song_collection_fixture.h"

namespace {

constexpr int kGenres = 100;
constexpr int kChartsPerGenre = 100;

using Collection = kb::test::SongCollection;

// Range 1 of a benchmark: 0 ASCII charts, 1 UTF-8 charts.
Collection& Songs(bool utf8) {
  static Collection ascii(false, kGenres, kChartsPerGenre);
  if (!utf8) return ascii;
  static Collection unicode(true, kGenres, kChartsPerGenre);
  return unicode;
}

// Range 0: the scan's threads (0: one per core).
void BM_BuildSongList(benchmark::State& state) {
  Collection& songs = Songs(state.range(1) != 0);
  kb::FakePlatform platform;
  kb::SongListInputs in;
  in.programDirectory = songs.dir;
  in.sortMode = 2;
  in.threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    kb::SongList list;
    if (kb::BuildSongList(list, in, platform) != kb::SongListResult::Built) state.SkipWithError("");
    benchmark::DoNotOptimize(list.entries.size());
  }
  state.counters["charts"] = static_cast<double>(songs.files.size());
  state.counters["MB"] = songs.bytes / 1e6;
}
BENCHMARK(BM_BuildSongList)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: reading every chart once.
void BM_ReadEveryChartOnce(benchmark::State& state) {
  Collection& songs = Songs(state.range(0) != 0);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& path : songs.files) total += kb::ReadWholeFile(path)->size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadEveryChartOnce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
