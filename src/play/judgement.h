// Input and judgement: the judge windows, the reading of the drum keys, autoplay's synthetic
// presses, note settling and the handling of each press (small and big notes, Bad, rolls,
// balloons and the potato both players share), hit sounds and the renderer's effect rings.
#pragma once

#include <array>
#include <cstdint>

#include "play/play_engine.h"

namespace kb {

struct JudgeWindowResult {
  std::array<uint16_t, 3> windows{};  // Great, Good, Bad widths in ms
  int judgeLevel = 0;                 // re-derived from the windows
};
// The windows from JudgeLevel and the JudgeRange keys (5000 or more = unset).
JudgeWindowResult ComputeJudgeWindows(int judgeLevel, uint16_t rangeGreat, uint16_t rangeGood,
                                      uint16_t rangeBad);

// First play tick: the saved copy and the strict windows of G.Judge.
void ApplyGJudgeAtFirstTick(PlayContext& c);

// Per player and tick, in this order while playing.
void SettleNotes(PlayContext& c, int p);
// Settling as of chart time `at` (the earliest press of the tick when it came before the tick).
void SettleNotesAt(PlayContext& c, int p, int32_t at);
void SynthesizeAutoplay(PlayContext& c, int p);
void ReadDrumKeys(PlayContext& c, int p);
void HandlePresses(PlayContext& c, int p);
// Forgets this tick's key-down times (play begins: they are presses of the ready screen).
void DrainDrumKeys(PlayContext& c);

// A life run out: notes that have not come into view are cleared.
void FailureCleanup(PlayContext& c, int p);
// The gogo flags per track: followed while playing, recomputed on the ready screen.
void TrackGogo(PlayContext& c, int p, bool recompute);

// Index range of a player's real notes on a track: [first, end).
struct TrackRange {
  size_t first = 0;
  size_t end = 0;
};
TrackRange TrackNotes(const ChartSet& set, int p, int track);

}  // namespace kb
