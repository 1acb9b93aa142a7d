// Reading a generated four-course chart of 10,000 notes per course, against reading the same
// file line by line with fgets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/chart_loading.h"
#include "platform/fake/fake_platform.h"
#include "settings/language.h"
#include "settings/options.h"

namespace {

using namespace kb;

// Times a chart reader on text built in memory and saved once to the temp folder. MakeChart
// composes the text, ChartPath writes it on its first call and hands out the same path afterwards,
// and both benchmarks read that one file, so their times can be compared. The reader's benchmark
// keeps one ChartSet and one context for its whole run and picks the course before its loop.
constexpr const char* kCourses[] = {"Easy", "Normal", "Hard", "Oni"};
// Eight notes each.
constexpr const char* kMeasures[] = {"1020102010201020,", "1122000011220000,", "3030404010201020,",
                                     "1111000022220000,"};

// Four courses; each holds 1,250 measures of 8 notes with tempo, scroll and gogo commands
// along the way and a balloon every 50 measures (its notes replace that measure's).
std::string MakeChart() {
  std::string text = "TITLE:Bench\nSUBTITLE:--generated\nBPM:160\nWAVE:bench.ogg\nOFFSET:0\n";
  for (int c = 0; c < 4; ++c) {
    text += std::string("COURSE:") + kCourses[c] + "\nLEVEL:" + std::to_string(3 + 2 * c) +
            "\nBALLOON:";
    // 25 hit counts, 10 to 34, one for each balloon written below (measures 25, 75 and so on to
    // 1225).
    for (int b = 0; b < 25; ++b) text += std::to_string(10 + b) + ",";
    text += "\n#START\n";
    int notes = 0;
    // Ends on the note count, not on a measure count. A balloon measure adds 2 instead of 8, so
    // 1,250 measures give 9,850 notes and 19 more bring the course to 10,002.
    for (int m = 0; notes < 10000; ++m) {
      if (m % 100 == 10) text += "#BPMCHANGE " + std::to_string(150 + m % 40) + "\n";
      if (m % 64 == 3) text += "#SCROLL 1.5\n";
      if (m % 64 == 20) text += "#GOGOSTART\n";
      if (m % 64 == 28) text += "#GOGOEND\n";
      if (m % 50 == 25) {
        text += "7000000000000008,\n";
        notes += 2;
        continue;
      }
      text += std::string(kMeasures[m % 4]) + "\n";
      notes += 8;
    }
    text += "#END\n\n";
  }
  return text;
}

const std::string& ChartPath() {
  static const std::string path = [] {
    const auto folder = std::filesystem::temp_directory_path() / "kb_chart_bench";
    std::filesystem::create_directories(folder);
    const std::string p = (folder / "bench.kba").string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << MakeChart();
    return p;
  }();
  return path;
}

void BM_ReadChart(benchmark::State& state) {
  FakePlatform platform;
  LanguageTexts texts;
  texts.AppName = "Korinbo";
  Options options;
  ChartSet set;
  std::array<PlayerState, kMaxPlayers> players{};
  SongEntry song;
  CourseModeState course;
  ChartReadContext ctx(platform, texts, options, set, players, song, course);
  ctx.stageMode = 1;
  set.charts[0].course = static_cast<uint16_t>(state.range(0));
  size_t notes = 0;
  for (auto _ : state) {
    if (readChart(ctx, {ChartPath(), true}) != 0) state.SkipWithError("read failed");
    // lastNote is an index, so one is added to get the count.
    notes = set.charts[0].lastNote[0] + 1u;
    benchmark::DoNotOptimize(set.noteTable.data());
  }
  state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_ReadChart)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FgetsLines(benchmark::State& state) {
  char line[512];
  for (auto _ : state) {
    FILE* f = std::fopen(ChartPath().c_str(), "r");
    // Counts lines, not bytes. The longest line, BALLOON, has 83 characters, so the buffer splits
    // none.
    size_t bytes = 0;
    while (std::fgets(line, sizeof line, f)) bytes += line[0] != 0;
    std::fclose(f);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_FgetsLines)->Unit(benchmark::kMillisecond);

}  // namespace
