// Automatic score parameters on a generated 3,000-note branched Oni course.
#include <benchmark/benchmark.h>

#include <vector>

#include "play/score_parameters.h"

namespace {

using namespace kb;

// Times ComputeScoreParameters on one generated course under three settings. MakeCourse fills the
// note table, the chart that indexes it and the totals for each track in the same pass over the
// positions, so the totals agree with the notes. Run builds the course once, before its loop, then
// gives every pass a fresh copy of the player, because the results are written into it.
constexpr uint16_t kPattern[] = {Don, Ka, Don, Don, BigDon, Ka, BigKa, Don, Ka, BigKa};

struct Generated {
  Chart chart;
  std::vector<Note> table;
  PlayerState player;
  std::array<uint16_t, kMaxTracks> balloons{};
  std::array<uint16_t, kMaxTracks> dense{};
};

// 3,000 note positions per track, 125 ms apart; ten branch sections of 100 positions each
// (every other one decided in advance), gogo spans, rolls and balloons along the way.
Generated MakeCourse() {
  Generated g;
  Chart& c = g.chart;
  c.course = 3;
  c.level = 10;
  c.trackCount = 3;
  constexpr int kPositions = 3000;
  for (int t = 0; t < 3; ++t) {
    c.firstNote[t] = static_cast<uint16_t>(g.table.size());
    c.gogoFirst[t] = static_cast<uint16_t>(c.gogoSpans.size());
    int hits = 0;
    CourseStats& s = g.player.stats[t];
    for (int i = 0; i < kPositions; ++i) {
      const int32_t time = 1000 + 125 * i;
      const bool inSection = (i / 100) % 3 == 1;
      Note n;
      n.timeMs = time;
      // Tracks differ only inside sections: at position 101 they take pattern places 1, 4 and 7,
      // while outside they share one place.
      n.kind = kPattern[(i + (inSection ? t * 3 : 0)) % 10];
      if (i % 150 == 75) {
        n.kind = (i / 150) % 2 ? BigRoll : Roll;
      } else if (i % 211 == 100) {
        n.kind = Balloon;
        n.hitCount = 12;
        ++g.balloons[t];
        s.balloonHits += 12;
      }
      g.table.push_back(n);
      // Rolls and balloons get an end 60 ms later, before the next position at 125 ms. The test
      // relies on the order of the kind values.
      if (n.kind >= Roll && n.kind != RollEnd) {
        Note end;
        end.kind = RollEnd;
        end.timeMs = time + 60;
        g.table.push_back(end);
      }
      if (n.kind <= BigKa) {
        ++hits;
        ++s.hitNotes;
        // The hundredth hit itself is counted, so 2,966 hits give 2,867.
        if (hits >= 100) ++s.notesFrom100;
      }
    }
    const uint16_t real = static_cast<uint16_t>(g.table.size() - c.firstNote[t]);
    // The index is relative to the track and includes the added ends: 3,000 positions and 34 ends
    // give 3,033. The three spares count only in noteCount, 3,037.
    c.lastNote[t] = real - 1;
    c.noteCount[t] = real + 3;
    for (int i = 0; i < 3; ++i) g.table.push_back(Note{.state = 1});
    for (int k = 0; k < 8; ++k) {
      // Gogo covers positions 50 to 90 of a 300-position cycle, so it ends before the section at
      // 100; the first span is 7,250 to 12,250 ms.
      const int32_t start = 1000 + 125 * (300 * k + 50);
      c.gogoSpans.push_back({start, start + 125 * 40, 0, 0, 0, 0});
    }
    c.gogoCount[t] = 8;
    s.weightedHitNotes = s.hitNotes;
  }
  g.table.push_back({});
  for (int k = 0; k < 10; ++k) {
    BranchSection b;
    // The time of position 300 * k + 100, where the tracks begin to differ: 13,500 ms for the
    // first section.
    b.startMs = 1000 + 125 * (300 * k + 100);
    b.presetDecided = k % 2;
    b.presetTrack = 2;
    c.branchSections.push_back(b);
  }
  c.branchCount = 10;
  return g;
}

void Run(benchmark::State& state, bool stable, int32_t chartScoreInit) {
  const Generated g = MakeCourse();
  for (auto _ : state) {
    PlayerState player = g.player;
    player.chartScoreInit = chartScoreInit;
    ComputeScoreParameters({g.chart, g.table, g.balloons, g.dense, stable, false}, player);
    benchmark::DoNotOptimize(player.scoreInit);
    benchmark::DoNotOptimize(player.scoreDiff);
  }
}

void BM_ScoreParametersStepwise(benchmark::State& state) {
  Run(state, false, 0);
}
void BM_ScoreParametersStable(benchmark::State& state) {
  Run(state, true, 0);
}
// A SCOREINIT: far too high for the target: every one of the 500 passes runs.
void BM_ScoreParametersAllPasses(benchmark::State& state) {
  Run(state, false, 100000);
}

BENCHMARK(BM_ScoreParametersStepwise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScoreParametersStable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScoreParametersAllPasses)->Unit(benchmark::kMillisecond);

}  // namespace
