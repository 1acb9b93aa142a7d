// What a stage asks of the play engine: the judge windows, the players' preparation and
// options, the start of play and the tick. The defaults change nothing; the tick only asks for
// a frame.
#pragma once

#include "app/game_state.h"

namespace kb {

class PlayServices {
 public:
  virtual ~PlayServices() = default;
  virtual void ComputeJudgeWindows(GameState&) {}
  virtual void ResetPlayersForStage(GameState&) {}
  virtual void CourseCarryOver(GameState&) {}
  virtual void PreparePlayers(GameState&) {}           // regular speed, carry-over, additions
  virtual void ResetPlayOptions(GameState&) {}         // every player's play option = 0
  virtual void CopyGreatWindowOverGood(GameState&) {}  // players of a non-drum game type
  virtual void RestoreGoodWindows(GameState&) {}
  virtual void ClearJudgementCounts(GameState&) {}
  virtual int GaugeMode(const GameState&) { return 0; }
  virtual void ClearSharedBalloonState(GameState&) {}
  virtual void ResetTimingAdjustments(GameState&) {}
  virtual void ApplyPlayOptions(GameState&) {}
  virtual void BeginPlay(GameState&) {}  // clock base, play state, first-tick flag
  virtual void ClearCourseTotals(GameState&) {}
  virtual void EndPlayRecords(GameState&) {}   // the play no longer counts for records
  virtual void DropCourseGauge(GameState&) {}  // life gauge from a course, course mode off
  virtual void PlayTick(GameState& game);      // default: only the frame request
};

}  // namespace kb
