// What each judgement does to a player: score (through pending additions), combo, the norma
// gauge, life, the counts; and the per-tick bookkeeping after the notes: pending additions,
// the score marker, milestones, combo calls, full combo, gauge cap and clear state, dancer.
#pragma once

#include <cstdint>

#include "play/play_engine.h"

namespace kb {

// A Great or a Good of one note.
struct NoteHit {
  double factor = 1.0;     // 1.0 Great, 0.5 Good (0.33 / 0.333 in the stable score mode)
  int big = 1;             // 2 for a big note hit with both hands (autoplay: always)
  bool great = true;       // counts as a Great (else a Good)
  bool autoplay = false;   // credited by autoplay
  bool addAtOnce = false;  // credited as its note passed: added to the score at once
  int32_t noteTime = 0;
  bool pressed = false;  // a press made it, offsetMs from the note (autoplay's passing: none)
  int32_t offsetMs = 0;
};

// True when the time lies within a gogo span of the player's track.
bool InGogoSpan(const Chart& chart, int track, int32_t timeMs);

void ScoreHit(PlayContext& c, int p, const NoteHit& hit);
// A Bad (press on a pending note within the Bad window, offsetMs from it) or a Miss (note
// passed).
void ScoreBadOrMiss(PlayContext& c, int p, bool miss, int32_t noteTime, int32_t offsetMs = 0);
void ScoreRollHit(PlayContext& c, int p, uint16_t kind);
void ScoreBalloonHit(PlayContext& c, int p);
// inTime: a balloon, or a potato burst before its mid-way time.
void ScoreBalloonBurst(PlayContext& c, int p, uint16_t kind, bool inTime);
// Autoplay: a balloon ended with hits left.
void ScoreLateBurst(PlayContext& c, int p, int32_t hitsLeft);

// Adds one amount to the ring of pending additions at now.
void AddPending(PlayContext& c, int p, int32_t amount);
// Adds to the score now, stamping the digits that changed.
void AddToScore(PlayContext& c, int p, int32_t amount);
// Applies the due slots (or all of them).
void ApplyPendingAdditions(PlayContext& c, int p, bool all);

// The gauge's note count N: weightedHitNotes of the previous track, at least 1.
int32_t GaugeNoteCount(const PlayerState& player);
// Cap and clear state after the notes.
void UpdateClearState(PlayerState& player);
// Score marker, max combo, milestones, combo calls and full combo; after the notes.
void AfterNotes(PlayContext& c, int p);
// Life: the failure stamp when every playing player's life ran out (player 1's failedAt).
void StampFailure(PlayContext& c);
// The dancer level from player 1's gauge (one player in Windowmode 2).
void UpdateDancerLevel(PlayContext& c, uint32_t dancerIntervalBeats);

}  // namespace kb
