// The finishing steps after a player's block was read, and the move of the read arrays into
// the Chart records and the shared note table.
#pragma once

#include <array>

#include "chart/chart.h"
#include "chart/chart_body.h"

namespace kb {

// Times of records placed at measure starts, ends of open spans, tempo phases and beat
// lengths, delays, sections and statistics. Every measure index is checked against the table.
void FinishBody(BodyOutput& out, int trackCount, int32_t dancerLoopBeats);

// Moves the player's arrays into the chart, with the first bar-line and scroll record of
// every track and the per-track counts and first indexes.
void StoreChartArrays(BodyOutput& out, int trackCount, Chart& chart);

// Lays out the note table: player 1 tracks 0..2, then player 2's, each track with at least
// three entries, then one all-zero entry. Entries at time 0 are marked passed. Player 1's
// track 0 array may be taken over by the table (and left empty).
void BuildNoteTable(ChartSet& set, std::array<BodyOutput*, kMaxPlayers> players, int playerCount);

}  // namespace kb
