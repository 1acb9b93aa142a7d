// From the start of the program to its first select-screen frame with 10,000 songs (ASCII or
// UTF-8 titles), the whole program on the scripted platform with the default skin and the
// game's own services: settings, window, wait screen, the song list's scan and its progress,
// the skin and the select screen's art. The manual time ends at the first select frame's
// present; "run_ms" adds the exit. The yardstick is the song list's scan alone (what
// --list-songs does before it prints).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/game_services.h"
#include "app/game_state.h"
#include "app/startup.h"
#include "platform/fake/fake_platform.h"
#include "platform/program_paths.h"
#include "select/song_list.h"
#include "song_collection_fixture.h"

namespace {

namespace fs = std::filesystem;

uint64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The wall clock (the progress is drawn at a bounded rate of it), and the moment of the last
// present made while the program still waited for its first select frame: the flag drops
// right after that frame is presented.
class StartPlatform : public kb::FakePlatform {
 public:
  const kb::GameState* game = nullptr;
  uint64_t firstSelectFrameUs = 0;
  size_t songsListed = 0;  // at that frame (the list is freed before the program returns)

  uint32_t TimeGetTime() override { return static_cast<uint32_t>(NowUs() / 1000); }
  void PresentFrame(const uint32_t* pixels, int width, int height) override {
    kb::FakePlatform::PresentFrame(pixels, width, height);
    if (game && game->settings.quitAfterFirstSelectFrame) {
      firstSelectFrameUs = NowUs();
      songsListed = game->songList.entries.size();
    }
  }
};

// The collection in a program folder that also holds the built program's skin, language and
// sound files, and a config.ini that opens the select screen without a song demo.
struct Program {
  kb::test::SongCollection songs;
  explicit Program(bool utf8) : songs(utf8, 100, 100) {
    for (const char* sub : {"img", "lang", "snd"}) {
      const fs::path from = fs::path(KB_PROGRAM_DIR) / sub;
      if (fs::exists(from)) fs::copy(from, fs::path(songs.dir) / sub, fs::copy_options::recursive);
    }
    std::ofstream(fs::path(songs.dir) / "config.ini", std::ios::binary)
        << "[options]\r\nSongSelect=1\r\nPlaySongDemo=0\r\nWindowmode=0\r\nFullScreen=0\r\n";
  }
};

Program& ProgramOf(bool utf8) {
  static Program ascii(false);
  if (!utf8) return ascii;
  static Program unicode(true);
  return unicode;
}

// Range 0: 0 ASCII titles, 1 UTF-8 titles.
void BM_StartToFirstSelectFrame(benchmark::State& state) {
  Program& program = ProgramOf(state.range(0) != 0);
  const kb::ProgramPaths paths = kb::PortablePaths(program.songs.dir);
  double runUs = 0;
  for (auto _ : state) {
    StartPlatform platform;
    auto game = std::make_unique<kb::GameState>();
    platform.game = game.get();
    const uint64_t start = NowUs();
    game->settings.startedAtUs = start;
    game->settings.quitAfterFirstSelectFrame = true;
    auto services = kb::CreateGameServices(platform);
    kb::RunProgram(*game, platform, *services, paths, "");
    const uint64_t end = NowUs();
    if (platform.firstSelectFrameUs == 0 || platform.songsListed < program.songs.files.size()) {
      state.SkipWithError("no select frame");
      break;
    }
    state.SetIterationTime((platform.firstSelectFrameUs - start) / 1e6);
    runUs += static_cast<double>(end - start);
  }
  state.counters["run_ms"] = benchmark::Counter(runUs / 1000, benchmark::Counter::kAvgIterations);
  state.counters["charts"] = static_cast<double>(program.songs.files.size());
}
BENCHMARK(BM_StartToFirstSelectFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The yardstick: the scan of the same collection, as --list-songs makes it.
void BM_ScanSongList(benchmark::State& state) {
  Program& program = ProgramOf(state.range(0) != 0);
  kb::FakePlatform platform;
  kb::SongListInputs in;
  in.programDirectory = program.songs.dir;
  for (auto _ : state) {
    kb::SongList list;
    if (kb::BuildSongList(list, in, platform) != kb::SongListResult::Built) state.SkipWithError("");
    benchmark::DoNotOptimize(list.entries.size());
  }
}
BENCHMARK(BM_ScanSongList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
