// The timing feedback's drawing, internal to the play screen (see timing_draw.cpp).
#pragma once

#include <string>

#include "play/timing_stats.h"
#include "screen/frame_parts.h"

namespace kb::screen {

constexpr int kTimingPanelWidth = 180;
constexpr int kTimingPanelHeight = 122;
constexpr int kSlimPanelWidth = 250;  // two players: one over each half of the title
constexpr int kSlimPanelHeight = 46;
constexpr int kHitBarWidth = 160;
constexpr int kHitBarHeight = 14;

// "平均 12ms 遅め" (late) / "早め" (early) / "ぴったり", "ばらつき 18ms" (UTF-8).
std::string MeanWords(const TimingSummary& summary);
std::string SpreadWords(const TimingSummary& summary);

// Nothing of these is drawn for a player without a hit made by a press.
// Player p's panel on the full result with its top-left corner at (left, top).
void DrawTimingPanel(FrameContext& c, int p, int left, int top);
// The same in two rows, for two players.
void DrawSlimTimingPanel(FrameContext& c, int p, int left, int top);
// The compact result's line of the same, under its counts.
void DrawCompactTiming(FrameContext& c, const PlayerFrame& pf);
// The hit-error bar under the lane: a tick per recent hit, the windows behind.
void DrawHitErrorBar(FrameContext& c, const PlayerFrame& pf);

}  // namespace kb::screen
