#include "play/score_parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "play/score_path.h"
#include "play/score_rules.h"

namespace kb {
namespace {

constexpr int kMaxPasses = 500;
constexpr int64_t kEstimateLimit = 2000000000;

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int64_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kLimit = 9.0e18;
  return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Values of the common start that both computations use.
struct Working {
  int course = 3;  // an unset course counts as Oni
  int d = 0;       // principal track
  int64_t T = 0;   // target total of a perfect play
  // The formulas' names: I the initial score per note (scoreInit), D the score added per
  // combo step (scoreDiff), E the estimated initial score, x the initial score the remainder
  // of the target gives when D is fixed.
  int64_t I = 0, D = 0, E = 0, x = 0;
  bool initGiven = false;  // SCOREINIT: held a number other than 0
  bool diffFree = false;   // SCOREDIFF: is 0 and not written as an explicit 0
  int64_t balloons = 0;    // balloons and potatoes of track d, dense ones left out
};

// The track the last level hold fixes, when the walk over every track's holds ends set.
int HeldTrack(const Chart& chart, int trackCount, bool& held) {
  held = false;
  int track = 0;
  for (int t = 0; t < trackCount; ++t) {
    const size_t first = chart.levelHoldFirst[t];
    const size_t end = std::min<size_t>(first + chart.levelHoldCount[t], chart.levelHolds.size());
    for (size_t i = first; i < end; ++i) {
      if (!held) track = t;
      held = !held;
    }
  }
  return track;
}

}  // namespace

int PrincipalTrack(const Chart& chart, PlayerState& player) {
  const int trackCount = std::clamp(chart.trackCount, 1, kMaxTracks);
  bool held = false;
  const int heldTrack = HeldTrack(chart, trackCount, held);
  int d = 0;
  int64_t best = std::numeric_limits<int64_t>::min();
  for (int t = 0; t < trackCount; ++t) {
    CourseStats& s = player.stats[t];
    if (s.notesFrom100 == 0) s.notesFrom100 = 1;
    if (held && t == heldTrack) continue;
    if (s.notesFrom100 > best) {
      best = s.notesFrom100;
      d = t;
    }
  }
  return d;
}

namespace {

// The result counts a play begins from, the offsets of its hits with them.
void ClearCounts(PlayerState& player) {
  player.greatCount = player.goodCount = player.badCount = 0;
  player.timing = {};
}

Working CommonStart(const ScoreParameterInputs& in, PlayerState& player) {
  Working w;
  w.course = in.chart.course > 5 ? 3 : in.chart.course;
  w.initGiven = player.chartScoreInit != 0;
  w.diffFree = player.chartScoreDiff == 0 && !player.scoreDiffExplicitZero;
  w.I = player.chartScoreInit;
  w.D = player.scoreMode == 2 ? player.chartScoreDiff : player.chartScoreDiff / 10 * 10;
  w.d = PrincipalTrack(in.chart, player);
  w.T = ScoreTarget(static_cast<uint16_t>(w.course), in.chart.level, player.scoreMode,
                    in.stableScoreMode);

  const CourseStats& s = player.stats[w.d];
  w.balloons = int64_t{in.balloonCount[w.d]} - in.denseBalloonCount[w.d];
  const double R = static_cast<double>(w.T) - 5000.0 * w.balloons - 1000.0 * s.balloonsGogo -
                   300.0 * s.balloonHits - 60.0 * s.balloonHitsGogo;
  const double W =
      0.612 * ((s.hitNotes - s.notesFrom100) + 0.2 * (s.hitNotesGogo - s.notesFrom100Gogo)) +
      s.notesFrom100 + 0.2 * s.notesFrom100Gogo;
  const int64_t e = W > 0 ? Trunc(R / W) : 0;
  // The estimate is an i32 of the player's state; keeping it there bounds every later value.
  w.E = std::clamp<int64_t>((e + 5) / 10 * 10, -kEstimateLimit, kEstimateLimit);

  if (w.D == 0) {
    const bool explicitZero = player.scoreDiffExplicitZero;
    if (player.scoreMode == 1 && !explicitZero) {
      w.D = 10 * Trunc((0.07 * w.E + 5) / 10);
    } else if (player.scoreMode == 2 && !explicitZero) {
      w.D = Trunc(0.084 * w.E);
    } else {
      w.D = player.chartScoreDiff;
    }
  }
  w.x = w.E - 10 * w.D;
  // Moves 10 from D to I (x gains 100) until I holds at least three times D; each step
  // closes the gap 3 D - x by 130, so the steps are counted at once.
  if (!w.initGiven && w.diffFree && (w.course < 4 || in.stableScoreMode) && 3 * w.D > w.x) {
    const int64_t steps = (3 * w.D - w.x + 129) / 130;
    w.D -= 10 * steps;
    w.x += 100 * steps;
  }
  return w;
}

// The hits of the path grouped by what a hit is worth: combo multiplier, gogo and size. All
// hits of one group add the same amount, so a pass costs a few dozen terms, not one per note.
struct HitGroups {
  static constexpr int kMultipliers = 11;  // 0 to 10 in every score mode
  std::array<std::array<std::array<int64_t, 2>, 2>, kMultipliers> count{};  // [m][gogo][big]
  int64_t combo = 0;                                                        // hits in all
};

HitGroups GroupHits(const StepwisePath& path, uint16_t scoreMode) {
  HitGroups groups;
  const std::vector<PathHit>& hits = path.hits;
  // The multiplier reads the combo up to 1000, so the hits from the 1000th on share the
  // multiplier of 1000 and are only counted by size and gogo.
  constexpr size_t kLastStep = 1000;
  const size_t stepped = std::min(hits.size(), kLastStep);
  for (size_t i = 0; i < stepped; ++i) {
    const int m = ComboMultiplier(scoreMode, static_cast<int32_t>(i + 1));
    groups.count[m][hits[i].gogo][hits[i].big]++;
  }
  int64_t big = 0, gogo = 0, both = 0;
  for (size_t i = stepped; i < hits.size(); ++i) {
    big += hits[i].big;
    gogo += hits[i].gogo;
    both += hits[i].big & hits[i].gogo;
  }
  auto& last = groups.count[ComboMultiplier(scoreMode, kLastStep)];
  const int64_t rest = static_cast<int64_t>(hits.size() - stepped);
  last[0][0] += rest - big - gogo + both;
  last[0][1] += big - both;
  last[1][0] += gogo - both;
  last[1][1] += both;
  groups.combo = static_cast<int64_t>(hits.size());
  return groups;
}

// The groups that hold a hit, in the order of multiplier and gogo: the passes of the search
// add only these (most courses fill a handful of the 22).
struct FilledGroup {
  int m = 0, g = 0;
  int64_t small = 0, big = 0;
};
struct FilledGroups {
  std::array<FilledGroup, HitGroups::kMultipliers * 2> groups;
  int count = 0;
};

FilledGroups FilledOf(const HitGroups& hits) {
  FilledGroups filled;
  for (int m = 0; m < HitGroups::kMultipliers; ++m) {
    for (int g = 0; g < 2; ++g) {
      const auto& n = hits.count[m][g];
      if (n[0] == 0 && n[1] == 0) continue;
      filled.groups[filled.count++] = {m, g, n[0], n[1]};
    }
  }
  return filled;
}

// Total of one perfect play with the parameters of w.
int64_t StepwisePass(const Working& w, const HitGroups& hits, const FilledGroups& filled,
                     const StepwisePath& path, const CourseStats& s, uint16_t scoreMode) {
  int64_t S = 0;  // the total
  for (int i = 0; i < filled.count; ++i) {
    const FilledGroup& f = filled.groups[i];
    const double base = static_cast<double>(f.m * w.D + w.I) * (1 + 0.2 * f.g);
    const int64_t tens = Trunc(base / 10);
    S += 10 * tens * f.small + 20 * tens * f.big;
  }
  int64_t bursts = w.balloons;
  double perRollHit = 300;
  if (scoreMode == 2) {
    bursts += 2 * (hits.combo / 100);  // the 10000 bonus per 100 combo
    perRollHit = 100;
  }
  S += 10 *
       (100 * (5 * bursts + s.balloonsGogo) + 6 * (5 * int64_t{s.balloonHits} + s.balloonHitsGogo));
  S += 10 * Trunc((path.rollSum / 83.333 * perRollHit + 5) / 10);
  return S;
}

void Stepwise(const ScoreParameterInputs& in, Working& w, PlayerState& player) {
  if (player.scoreMode == 0) {
    if (w.I == 0) w.I = 1000;
    if (w.D == 0) w.D = 1000;
    return;
  }
  w.I = w.initGiven ? player.chartScoreInit : w.x;
  if (!in.courseContinues) ClearCounts(player);
  const int64_t n100 = std::max(1, player.stats[w.d].notesFrom100);
  if (w.course <= 3) {
    if (w.diffFree) w.D = std::max<int64_t>(10, std::min(w.D, 10 * (w.T / n100 / 40)));
    if (!w.initGiven) w.I = std::max<int64_t>(10, std::min(w.I, 10 * (w.T / n100 / 20)));
  }
  // Passes only adjust courses 0 to 3 (Edit and Tower make one pass, which changes nothing),
  // and never a parameter the chart fixed.
  if (w.course > 3 || (w.initGiven && !w.diffFree)) return;

  const StepwisePath path = BuildStepwisePath(in.chart, in.noteTable, w.d, player.scoreMode == 2);
  const HitGroups hits = GroupHits(path, player.scoreMode);
  const FilledGroups filled = FilledOf(hits);
  const CourseStats& s = player.stats[w.d];
  // A pass depends only on I, D and whether its number is even, until pass 450 changes the
  // stopping rule. When I and D are back where they were two passes ago they swing between
  // the same two pairs from then on, so the search goes straight to the last such pass
  // before 450 with the same pair.
  constexpr int kLastSwingPass = 449;
  std::array<std::pair<int64_t, int64_t>, 2> before{};
  for (int pass = 1;; ++pass) {
    if (pass <= kLastSwingPass) {
      auto& twoAgo = before[pass % 2];
      if (pass > 2 && twoAgo == std::pair{w.I, w.D}) {
        pass = kLastSwingPass - (kLastSwingPass - pass) % 2;
      }
      twoAgo = {w.I, w.D};
    }
    const int64_t S = StepwisePass(w, hits, filled, path, s, player.scoreMode);
    const int64_t miss = std::llabs(w.T - S);
    if (pass >= 450 && miss < 25000) return;
    NudgeScoreParameters(w.I, w.D, S, w.T, pass, w.initGiven, w.diffFree);
    // A course whose every note at 10 already overshoots the target would push I below 0.
    if (!w.initGiven) w.I = std::max<int64_t>(w.I, 10);
    if (pass < kMaxPasses) {
      if (miss > 9000) continue;
      return;
    }
    if (w.diffFree) w.D = 10 * Trunc(0.07 * w.E / 10);
    // A course too long for its target (tens of thousands of notes) has an estimate below 34,
    // which would leave every note worth 0: a note keeps the smallest step of 10.
    if (!w.initGiven) w.I = std::max<int64_t>(10, 10 * Trunc(0.3 * w.E / 10));
    return;
  }
}

void Stable(const ScoreParameterInputs& in, Working& w, PlayerState& player) {
  w.D = 0;
  if (!in.courseContinues) ClearCounts(player);
  if (player.chartScoreInit2 != 0) {
    w.I = player.chartScoreInit2;
    return;
  }
  const CourseStats& s = player.stats[w.d];
  w.I = 10 * (w.T / std::max<int64_t>(1, s.hitNotes) / 10);
  const StableWalk walk = BuildStableWalk(in.chart, in.noteTable, w.d);
  const int64_t fixed = walk.rollPoints + 5000 * w.balloons + 300 * (int64_t{s.balloonHits} - 1);
  bool haveBest = false;
  int64_t bestS = 0, bestI = 0;
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    const int64_t S = 10 * (w.I / 10) * walk.noteUnits + fixed;
    if (haveBest && S == bestS) {
      w.I = bestI;
      return;
    }
    const bool closer =
        std::llabs(S - w.T) < std::llabs(bestS - w.T) && (player.scoreMode != 2 || S >= w.T);
    if (!haveBest || closer) {
      haveBest = true;
      bestS = S;
      bestI = w.I;
    }
    if (S < w.T) w.I += 10;
    if (S > w.T) w.I -= 10;
    if (std::llabs(w.T - S) <= 50) return;
  }
}

}  // namespace

void NudgeScoreParameters(int64_t& I, int64_t& D, int64_t S, int64_t T, int pass, bool initGiven,
                          bool diffFree) {
  const double sum = static_cast<double>(I + 10 * D);
  const double p = sum != 0 ? I / sum : std::numeric_limits<double>::quiet_NaN();
  const double q = sum != 0 ? D / sum : std::numeric_limits<double>::quiet_NaN();
  const bool even = pass % 2 == 0;
  if (S < T - 9000) {
    if (even && p < 0.25 && !initGiven) {
      I += 10;
    } else if ((q < 0.065 || initGiven) && diffFree) {
      D += 10;
    } else if (q > 0.075 && I > 100 && diffFree) {
      D -= 10;
    } else if (!initGiven) {
      I += 10;
    }
  } else if (S > T + 9000) {
    if (even && p > 0.35 && !initGiven) {
      I -= 10;
    } else if (q < 0.065 && diffFree) {
      D += 10;
    } else if ((q > 0.075 || initGiven) && diffFree) {
      D -= 10;
    } else if (!initGiven) {
      I -= 10;
    }
  }
}

int64_t ScoreTarget(uint16_t course, uint16_t level, uint16_t scoreMode, bool stableScoreMode) {
  if (scoreMode == 2 && stableScoreMode) return 1000000;
  const int64_t L = level;
  switch (course) {
    case 0:
      return (L + 14) * 20000;
    case 1:
      return (L + 7) * 50000;
    case 2:
      return (L + 10) * 50000;
    default:
      return L >= 10 ? (L + 2) * 100000 : (L + 13) * 50000;
  }
}

void ComputeScoreParameters(const ScoreParameterInputs& in, PlayerState& player) {
  Working w = CommonStart(in, player);
  if (in.stableScoreMode) {
    Stable(in, w, player);
  } else {
    Stepwise(in, w, player);
  }
  player.scoreInit = ToInt32(w.I);
  player.scoreDiff = ToInt32(w.D);
  player.estimatedInitScore = ToInt32(w.E);
  player.score = 0;
  player.combo = 0;
  player.gogo = {};
}

void ComputeScoreParameters(const ChartSet& set, int p, PlayerState& player, bool stableScoreMode,
                            bool courseContinues) {
  const int pi = std::clamp(p, 0, kMaxPlayers - 1);
  ScoreParameterInputs in{set.charts[pi],         set.noteTable,   set.balloonCounts[pi],
                          set.denseBalloonCounts, stableScoreMode, courseContinues};
  ComputeScoreParameters(in, player);
}

}  // namespace kb
