// The notes a perfect play meets, reduced to what the score-parameter passes need.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "chart/chart.h"

namespace kb {

// One hit note on the path of a perfect play.
struct PathHit {
  uint8_t big = 0;   // BigDon or BigKa
  uint8_t gogo = 0;  // inside a gogo span of the path's track
};

struct StepwisePath {
  std::vector<PathHit> hits;
  int64_t rollSum = 0;  // roll milliseconds, weighted for big rolls and gogo
};

// Walks the tracks as a perfect play does: track 0 first, and at each branch section's start
// its preset track when decided, else track principalTrack. Every note is counted once.
StepwisePath BuildStepwisePath(const Chart& chart, std::span<const Note> noteTable,
                               int principalTrack, bool scoreModeTwo);

// Track d alone: hit notes counted with their weight (1 small, 2 big) and the roll points of
// the stable score mode.
struct StableWalk {
  int64_t noteUnits = 0;   // small hits + 2 x big hits
  int64_t rollPoints = 0;  // 100 per 83 ms of roll, 150 for big rolls
};
StableWalk BuildStableWalk(const Chart& chart, std::span<const Note> noteTable, int track);

}  // namespace kb
