// The play tick for two autoplay players on a generated 2,000-note branched course in gogo,
// and a whole headless simulation of a five-minute Oni chart.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/simulate.h"
#include "platform/fake/fake_platform.h"
#include "play/play_tick.h"

namespace {

using namespace kb;

// Times play ticks on a course built directly as tables, and a complete simulation of a chart
// written as text. MakeCourse fills the chart set and players, Bench's Start sets the engine and
// clock for them, and its Tick advances the fake clock and runs one tick over that state. Start
// must come before the first measured Tick and is called again when the course is nearly over. The
// simulation shares none of this and reads its chart from a file.
constexpr uint16_t kPattern[] = {Don, Ka, Don, Don, BigDon, Ka, BigKa, Don, Ka, Don};
constexpr int kNotes = 2000;
constexpr int32_t kSpacing = 100;  // ms between notes

// Two players, three tracks each of kNotes positions (rolls and balloons among them), ten
// branch sections by accuracy, one gogo span over the whole course.
void MakeCourse(ChartSet& set, std::array<PlayerState, kMaxPlayers>& players) {
  set = {};
  set.playerCount = 2;
  // 2000 * 100 / 2000 + 4 = 104 measures of 2 s, so the measure table runs past the last note at
  // 200,900 ms.
  const int measures = kNotes * kSpacing / 2000 + 4;
  for (int m = 0; m < measures; ++m) set.measureStartTimes.push_back(2000 * m);
  for (int p = 0; p < 2; ++p) {
    Chart& c = set.charts[p];
    c.trackCount = 3;
    c.course = 3;
    c.tempoChanges = {{0, 120.0}};
    c.beatLengths = {500};
    c.sectionTimes = {0};
    for (int s = 0; s < 10; ++s) {
      BranchSection b;
      b.startMeasure = static_cast<uint16_t>(2 + s * (measures / 10));
      b.startMs = set.measureStartTimes[b.startMeasure];
      b.expertThreshold = 70;
      b.masterThreshold = 90;
      c.branchSections.push_back(b);
    }
    for (int t = 0; t < 3; ++t) {
      c.firstNote[t] = static_cast<uint16_t>(set.noteTable.size());
      c.gogoFirst[t] = static_cast<uint16_t>(c.gogoSpans.size());
      c.gogoSpans.push_back({0, kNotes * kSpacing + 5000});
      c.gogoCount[t] = 1;
      for (int i = 0; i < kNotes; ++i) {
        Note n;
        n.timeMs = 1000 + kSpacing * i;
        n.kind = kPattern[(i + t) % 10];
        // Position 100 becomes a roll, 300 a balloon, 500 a roll again; the position after each is
        // its end, 100 ms later.
        if (i % 200 == 100) n.kind = i % 400 == 100 ? Roll : Balloon;
        if (i % 200 == 101) n.kind = RollEnd;
        if (n.kind == Balloon) n.hitCount = 5;
        set.noteTable.push_back(n);
      }
      // The spare entry counts in noteCount but lies past lastNote, so each track takes 2,001
      // table entries.
      Note spare;
      spare.state = 1;
      set.noteTable.push_back(spare);
      c.noteCount[t] = kNotes + 1;
      c.lastNote[t] = kNotes - 1;
      players[p].stats[t].weightedHitNotes = kNotes;
    }
  }
  set.noteTable.push_back(Note{});
  for (int p = 0; p < 2; ++p) {
    PlayerState& pl = players[p];
    // Clears what an earlier run left, so the settings below have to follow it.
    pl = PlayerState{};
    pl.judgeWindows = {50, 100, 200};
    pl.scoreInit = 1000;
    pl.scoreDiff = 100;
    pl.autoplay = 1;
    for (int t = 0; t < 3; ++t) {
      // Cursors index the table shared by both players: the second player's first track starts at
      // 3 * 2,001 = 6,003.
      pl.noteCursor[t] = set.charts[p].firstNote[t];
      pl.stats[t].weightedHitNotes = kNotes;
    }
  }
}

struct Bench {
  FakePlatform platform;
  PlaySounds sounds;
  PlayEngineState engine;
  PlayClock clock;
  ChartSet set;
  std::array<PlayerState, kMaxPlayers> players{};
  KeyAssignment keys;
  bool stable = false;
  Random15Generator random;
  ClockAudio audio;
  PlaySettings settings;

  // Also serves as the rewind. The platform time is set before PreparePlayClock, which takes it as
  // an argument, and the ticks at the end cover 600 * 8 ms = 4.8 s of fake time.
  void Start() {
    MakeCourse(set, players);
    engine = PlayEngineState{};
    engine.autoplayOn = 1;
    platform.now = 1000;
    platform.readsPerMillisecond = 1 << 30;
    clock.playStartMeasure = -1;
    clock.playStartTime = 0;
    clock.musicLength = kNotes * kSpacing + 4000;
    PreparePlayClock(clock, platform.now, 1.0);
    settings.playerCount = 2;
    // Skip the pre-roll: start a few seconds in, inside gogo and the notes.
    for (int i = 0; i < 600; ++i) Tick();
  }
  KeyFrame input;
  // The clock moves first, so the key frame and the tick's time are both taken after the 8 ms
  // step.
  void Tick() {
    platform.Advance(8);
    platform.ReadKeyFrame(input);
    PlayContext c{random, sounds, engine, clock, set, players, keys, input, settings, stable};
    c.now = platform.TimeGetTime();
    TickStage stage;
    stage.showResult = 1;
    RunPlayTick(c, audio, stage);
  }
};

void BM_PlayTickTwoPlayersBranchedGogo(benchmark::State& state) {
  Bench b;
  b.Start();
  int64_t ticks = 0;
  for (auto _ : state) {
    b.Tick();
    ++ticks;
    // Restarts past 200,000 ms, while the last note at 200,900 and the gogo end at 205,000 are
    // still ahead.
    if (b.clock.chartTime > kNotes * kSpacing) {
      state.PauseTiming();
      b.Start();
      state.ResumeTiming();
    }
  }
  // Covers only the time since the latest Start, which resets the players.
  state.counters["greatP1"] = b.players[0].greatCount;
  state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_PlayTickTwoPlayersBranchedGogo);

// A five-minute Oni chart at 150 BPM: sixteenths in every measure, a roll and a balloon every
// twenty measures, gogo in the middle.
std::string FiveMinuteChart() {
  std::ostringstream text;
  text << "TITLE:bench\nBPM:150\nCOURSE:Oni\nLEVEL:10\nBALLOON:20,20,20,20,20,20,20,20\n#START\n";
  const int measures = 5 * 150 / 4;  // 187 four-beat measures of 1.6 s: five minutes
  for (int m = 0; m < measures; ++m) {
    if (m == 80) text << "#GOGOSTART\n";
    if (m == 120) text << "#GOGOEND\n";
    // A roll or balloon fills two measures, so m takes an extra step and the total stays 187. The
    // end stands at the eighth of sixteen places in the second measure, 1.6 + 0.7 = 2.3 s after
    // the head. The skipped values, such as 11 and 16, never reach the gogo checks above.
    if (m % 20 == 10) {
      text << "5000000000000000,\n0000000800000000,\n";
      ++m;
      continue;
    }
    if (m % 20 == 15) {
      text << "7000000000000000,\n0000000800000000,\n";
      ++m;
      continue;
    }
    text << (m % 2 ? "1021102012201120,\n" : "3011201120112021,\n");
  }
  text << "#END\n";
  return text.str();
}

void BM_SimulateFiveMinuteOni(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "kb_bench_five_minutes.kba";
  std::ofstream(path, std::ios::binary) << FiveMinuteChart();
  SimulateArgs args;
  args.path = path.string();
  for (auto _ : state) {
    std::ostringstream out, err;
    benchmark::DoNotOptimize(RunSimulation(args, out, err));
  }
}
BENCHMARK(BM_SimulateFiveMinuteOni)->Unit(benchmark::kMillisecond);

}  // namespace
