// DrawPlayFrame's work for one and two players: a dense branched chart in go-go, played by
// autoplay up to the middle of the song, so that flashes, explosions, added scores, the combo
// and the gauge are all on screen. The counters split the time by layer (microseconds a frame).
// Drawn once with the tests' small skin and once with the default skin the game ships, whose
// large alpha pictures are what a player's frame costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../tests/screen/test_skin.h"
#include "app/snapshot.h"
#include "screen/play_frame.h"

namespace {

using namespace kb;

// 40 measures of sixteen notes at BPM 200, go-go throughout, a three-track branch section from
// measure 4 on, a roll every eighth measure.
std::string DenseBranchedChart(bool twoPlayers) {
  std::string body = "#GOGOSTART\n";
  for (int m = 0; m < 4; ++m) body += "1212121212121212,\n";
  body += "#BRANCHSTART p,10,20\n";
  const char* tracks[] = {"#N\n", "#E\n", "#M\n"};
  for (const char* t : tracks) {
    body += t;
    for (int m = 0; m < 36; ++m) body += m % 8 == 7 ? "5000000000000008,\n" : "1122334411223344,\n";
  }
  body += "#BRANCHEND\n#GOGOEND\n";
  std::string text = "TITLE:bench\nBPM:200\nCOURSE:Oni\nLEVEL:10\n";
  if (twoPlayers)
    return text + "STYLE:Double\n#START P1\n" + body + "#END\n#START P2\n" + body + "#END\n";
  return text + "#START\n" + body + "#END\n";
}

struct Rig {
  std::unique_ptr<HeadlessPlay> play;
  int32_t at = 0;
};

// defaultSkin: the program's own skin (its built program directory) instead of the tests' one.
Rig MakeRig(int players, bool defaultSkin) {
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("kb_screen_bench_" + std::to_string(::getpid()) + "_" + std::to_string(players));
  std::filesystem::create_directories(folder);
  test::WriteTestSkin((folder / "prog").string());
  // The soul's burst at the gauge too, six frames of two rows, so every effect is on screen.
  test::WriteRgbaPng((folder / "prog/img/explosion_soul.png").string(), 6 * 40, 80,
                     [](int x, int y) -> uint32_t {
                       const int dx = x % 40 - 20, dy = y % 40 - 20;
                       return dx * dx + dy * dy < 360 ? 0xC0F0E080u : 0u;
                     });
  const std::string chart = (folder / "bench.kba").string();
  std::ofstream(chart, std::ios::binary) << DenseBranchedChart(players == 2);
  SnapshotArgs args;
  args.path = chart;
  args.players = players;
  args.notedist = 1;
  args.programDirectory = defaultSkin ? std::string(KB_PROGRAM_DIR) : (folder / "prog").string();
  Rig rig;
  rig.play = HeadlessPlay::Start(args, std::cerr);
  rig.at = 20 * 1200 + 300;  // measure 20 of 1.2 s, inside the branch and the go-go
  if (rig.play) rig.play->PlayUntil(rig.at);
  return rig;
}

void BM_DrawPlayFrame(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  Rig rig = MakeRig(players, state.range(1) != 0);
  if (!rig.play) {
    state.SkipWithError("the headless play did not start");
    return;
  }
  rig.play->Compose(rig.at);
  FrameTimings sum, one;
  int64_t frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.play->Compose(rig.at, &one, false).section.data());
    sum.backgroundUs += one.backgroundUs;
    sum.fieldUs += one.fieldUs;
    sum.notesUs += one.notesUs;
    sum.hudUs += one.hudUs;
    ++frames;
  }
  if (frames == 0) return;
  state.counters["background_us"] = sum.backgroundUs / frames;
  state.counters["field_us"] = sum.fieldUs / frames;
  state.counters["notes_us"] = sum.notesUs / frames;
  state.counters["hud_us"] = sum.hudUs / frames;
}
// Ranges: players; 0 the tests' skin, 1 the default skin.
BENCHMARK(BM_DrawPlayFrame)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The yardstick beside the frames: one copy of a whole 512 x 384 frame.
void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint32_t> from(512 * 384, 0x12345678), to(512 * 384);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The copy a play tick makes for the renderer before each frame, late in a hand-played song
// with two players: 2 x 1,500 notes and the presses kept for the replay (2,400 for a
// five-minute Oni song, 60,000 near the limit; room made for the whole limit, as play start
// does).
void BM_TakeFrameSnapshot(benchmark::State& state) {
  PlayClock clock;
  ChartSet charts;
  charts.noteTable.resize(3000);
  std::array<PlayerState, kMaxPlayers> players{};
  PlayEngineState engine;
  engine.recordedPresses.reserve(kRecordedPressLimit);
  for (int i = 0; i < state.range(0); ++i)
    engine.recordedPresses.push_back({i * 100, static_cast<uint8_t>(i % 2), 0});
  FrameSnapshot snap;
  const SnapshotSources from{clock, charts, players, engine, 2, 1000};
  for (auto _ : state) {
    TakeFrameSnapshot(from, snap);
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_TakeFrameSnapshot)->Arg(2400)->Arg(60000)->Unit(benchmark::kMicrosecond);

}  // namespace
