// The play tick as a whole: global keys, the clock, the song's end, and per player the notes,
// the input, the score and the gauge; plus the resets of a stage and of a play. The stage
// (and the simulator) build a PlayContext and call these; the frame request stays with them.
#pragma once

#include <cstdint>

#include "play/play_clock.h"
#include "play/play_engine.h"

namespace kb {

// What the tick needs of the stage besides the context.
struct TickStage {
  int16_t stageStatus = 2;  // 1 ready screen, 2 playing
  int showResult = 0;
  bool wipeOpening = false;
  int16_t courseSongCount = 0;
  int16_t* courseSongIndex = nullptr;  // advanced at the end of a course song
  uint32_t dancerIntervalBeats = 1;
};

// The stage's resets when a chart was read: gauge, branches, the result flags; the counts
// and life only when no course continues.
void ResetPlayersForStage(PlayContext& c, bool courseContinues);
// Ready screen: score and combo carried from the previous song of a course, or 0.
void PreparePlayersForReady(PlayContext& c, bool courseContinues);
// Play begins (after the clock was prepared): cursors, pending additions, milestones, section
// counters, life, the shared potato, whether the play counts for records.
void BeginPlayState(PlayContext& c, int32_t startMeasure);

// A stage being left (a tick while the next stage is pending): hands and cursors back.
void PrepareLeaving(PlayContext& c);
// The stage is left for the next one: play state cleared instead of a tick (the stage also
// zeroes the clock's base time and settles the course fields).
void ClearPlayForNextStage(PlayContext& c);

// One player's part of a playing tick: failure clean-up, pending additions, notes and input,
// clear state, score marker, milestones and full combo.
void PlayerTick(PlayContext& c, int p, const TickStage& stage);

// One tick. Returns what the song's end asks of the stage (the records, the pending additions,
// the course advance and the result flags are already done).
SongEndActions RunPlayTick(PlayContext& c, ClockAudio& audio, const TickStage& stage);

}  // namespace kb
