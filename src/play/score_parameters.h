// Automatic score parameters: scoreInit and scoreDiff chosen so that a perfect play of the
// course reaches a target total set by its course and level.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "chart/chart.h"
#include "play/player_state.h"

namespace kb {

// What the computation reads besides the player's state.
struct ScoreParameterInputs {
  const Chart& chart;                               // the player's course
  std::span<const Note> noteTable;                  // the shared note table
  std::array<uint16_t, kMaxTracks> balloonCount{};  // this player's balloons and potatoes
  std::array<uint16_t, kMaxTracks> denseBalloonCount{};
  bool stableScoreMode = false;  // F6: every note worth the same
  bool courseContinues = false;  // a course file runs past its first song: keep the counts
};

// Target total of a perfect play.
int64_t ScoreTarget(uint16_t course, uint16_t level, uint16_t scoreMode, bool stableScoreMode);

// One nudge after a stepwise pass that missed the target T by more than 9000: scoreInit I
// and scoreDiff D move by 10 to steer the total S and keep I's share near 0.25..0.35 and D's
// near 0.065..0.075 of I + 10 D. initGiven: SCOREINIT: fixed I; diffFree: SCOREDIFF: is 0 and
// not written as an explicit 0.
void NudgeScoreParameters(int64_t& I, int64_t& D, int64_t S, int64_t T, int pass, bool initGiven,
                          bool diffFree);

// The track whose statistics the computation uses: the most notes from the 100th on, not the
// track a level hold fixes. Raises notesFrom100 to 1 where it is 0.
int PrincipalTrack(const Chart& chart, PlayerState& player);

// Sets scoreInit, scoreDiff and estimatedInitScore of the player (and clears the result counts
// unless a course continues); score, combo and the gogo flags end at 0. notesFrom100 of the
// player's tracks is raised to 1 where it is 0.
void ComputeScoreParameters(const ScoreParameterInputs& in, PlayerState& player);
// The same for player p of a chart set.
void ComputeScoreParameters(const ChartSet& set, int p, PlayerState& player, bool stableScoreMode,
                            bool courseContinues);

}  // namespace kb
