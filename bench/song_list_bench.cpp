// Building the song list of 10,000 charts (four courses each, 3-10 KB) in 100 genre folders
// with a warm file cache, against merely reading every file once; once with ASCII charts and
// once with charts saved as UTF-8 (Japanese titles), whose every line is converted to CP932.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/files.h"
#include "select/song_list.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGenres = 100;
constexpr int kChartsPerGenre = 100;

// A realistic chart: header, four courses of notes, a few commands; its size grows with seed.
// utf8: the title and subtitle are Japanese, written in UTF-8.
std::string MakeChart(int seed, bool utf8) {
  const std::string title = utf8 ? "\xE6\x9B\xB2 " : "Song ";               // "曲 "
  const std::string artist = utf8 ? "\xE6\xAD\x8C\xE6\x89\x8B" : "Artist";  // "歌手"
  std::string text = "TITLE:" + title + std::to_string(seed) + "\nSUBTITLE:--" + artist +
                     "\nBPM:" + std::to_string(100 + seed % 100) +
                     "\nWAVE:song.ogg\nOFFSET:-1.5\n" + "SONGVOL:100\nSEVOL:100\nDEMOSTART:30.5\n";
  static const char* kCourses[] = {"Easy", "Normal", "Hard", "Oni"};
  const int measures = 40 + seed % 96;  // 3 to 10 KB in all
  for (int c = 0; c < 4; ++c) {
    text += std::string("COURSE:") + kCourses[c] + "\nLEVEL:" + std::to_string(2 + 2 * c) +
            "\nBALLOON:10,20\nSCOREINIT:300\nSCOREDIFF:100\n#START\n";
    for (int m = 0; m < measures; ++m) {
      if (m % 8 == 0) text += "#GOGOSTART\n";
      text += "1020102010201020,\n";
      if (m % 8 == 4) text += "#GOGOEND\n";
    }
    text += "#END\n";
  }
  return text;
}

struct Collection {
  std::string dir;
  std::vector<std::string> files;
  size_t bytes = 0;
  explicit Collection(bool utf8) {
    char tmpl[] = "/tmp/kb_bench_songs_XXXXXX";
    dir = mkdtemp(tmpl);
    for (int g = 0; g < kGenres; ++g) {
      const fs::path genre = fs::path(dir) / ("Genre" + std::to_string(g));
      fs::create_directories(genre);
      std::ofstream(genre / "genre.ini")
          << "[Genre]\nGenreName=Genre " << g << "\nGenreColor=#203040\n";
      for (int i = 0; i < kChartsPerGenre; ++i) {
        const fs::path song = genre / ("song" + std::to_string(i));
        fs::create_directories(song);
        const std::string chart = MakeChart(g * kChartsPerGenre + i, utf8);
        std::ofstream((song / "song.kba").string(), std::ios::binary) << chart;
        files.push_back((song / "song.kba").string());
        bytes += chart.size();
      }
    }
  }
  ~Collection() { fs::remove_all(dir); }
};

// Range 1 of a benchmark: 0 ASCII charts, 1 UTF-8 charts.
Collection& Songs(bool utf8) {
  static Collection ascii(false);
  if (!utf8) return ascii;
  static Collection unicode(true);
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
