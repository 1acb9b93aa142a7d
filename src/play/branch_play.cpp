/*
 * Chooses which note track a player gets as a branched chart runs. On each play tick TrackBranches
 * brings the section index up to the chart clock, Evaluate turns the player's counters into a
 * target track for the upcoming section, and SwitchTo makes that track current around the
 * section's start. The shown track follows on its own timer, one step at a time. A set branchHold
 * stops evaluation; after a manual choice the switch is made by StepShownTrack instead, when the
 * shown track moves.
 */
#include "play/branch_play.h"

#include <algorithm>

#include "play/judgement.h"

namespace kb {
namespace {

bool Branched(const PlayContext& c, int p) {
  const Chart& chart = c.charts.charts[p];
  return chart.trackCount > 1 && !chart.branchSections.empty();
}

// Measures below 0 take the first start time and those past the end the last; an empty table gives
// 0.
int32_t MeasureStart(const ChartSet& set, int32_t m) {
  const auto& t = set.measureStartTimes;
  if (t.empty()) return 0;
  return t[std::clamp<size_t>(static_cast<size_t>(std::max(m, 0)), 0, t.size() - 1)];
}

// A track taken up mid-play: its notes before `from` belonged to sections played elsewhere.
void SkipTrackTo(PlayContext& c, int p, int track, int64_t from) {
  const TrackRange r = TrackNotes(c.charts, p, track);
  int32_t& cursor = c.players[p].noteCursor[track];
  // The cursor only moves forward, so notes already passed on this track are not offered again
  // when the player returns to it.
  cursor = std::max<int32_t>(cursor, static_cast<int32_t>(r.first));
  while (static_cast<size_t>(cursor) < r.end && c.charts.noteTable[cursor].timeMs < from) ++cursor;
}

void SwitchTo(PlayContext& c, int p, int track, int64_t from) {
  PlayerState& pl = c.players[p];
  SkipTrackTo(c, p, track, from);
  pl.currentTrack = track;
  pl.inRoll = 0;
}

// The section under evaluation: the first from the current one whose switch is still ahead.
size_t UpcomingSection(const PlayContext& c, int p) {
  const auto& secs = c.charts.charts[p].branchSections;
  // A section stays selected until 50 ms after its start, and the result is secs.size() when none
  // is left. With startMs 10000 the switch in Evaluate can happen from 9951 to 10049.
  size_t s = c.players[p].sectionIndex;
  while (s < secs.size() && c.clock.chartTime >= int64_t{secs[s].startMs} + 50) ++s;
  return s;
}

void Evaluate(PlayContext& c, int p, BranchSection& s) {
  PlayerState& pl = c.players[p];
  const int64_t now = c.clock.chartTime;
  // The start of the measure before the section (the first measure's for a section at 0).
  const int64_t m0 = MeasureStart(c.charts, s.startMeasure == 0 ? 0 : s.startMeasure - 1);
  // The target is worked out anew on each tick from 200 ms before the preceding measure until the
  // section is frozen.
  if (now >= m0 - 200 && s.reserved == 0) {
    // Roll conditions keep counting up to the section's own measure; the others close one measure
    // earlier.
    const int64_t ref = s.conditionType == 1 ? MeasureStart(c.charts, s.startMeasure) : m0;
    double v = 0;
    if (s.conditionType == 0) {
      v = static_cast<double>(pl.accuracyPoints) / std::max(pl.accuracyMax, 1) * 100;
    } else if (s.conditionType == 1) {
      v = pl.sectionRolls;
    } else {
      v = pl.score;
    }
    // The higher threshold is tested first. With 45 of 60 points v is 75, so thresholds of 70 and
    // 80 give track 1.
    pl.targetTrack = v >= s.masterThreshold ? 2 : v >= s.expertThreshold ? 1 : 0;
    pl.targetTrack = std::min(pl.targetTrack, c.charts.charts[p].trackCount - 1);
    if (pl.targetTrack != pl.shownTrack && c.now - pl.branchChangeTime > 500 * c.settings.factor) {
      pl.branchChangeTime = c.now;
      pl.branchChangeDirection = pl.shownTrack < pl.targetTrack ? 0 : 1;
    }
    if (now > ref) s.reserved = 1;  // frozen from the next tick on
  }
  // Outside the block above, because the switch usually falls after the target has been frozen.
  if (now > int64_t{s.startMs} - 50 && pl.targetTrack != pl.currentTrack) {
    const int32_t nOld = pl.stats[std::clamp(pl.previousTrack, 0, kMaxTracks - 1)].weightedHitNotes;
    const int32_t nNew = pl.stats[std::clamp(pl.targetTrack, 0, kMaxTracks - 1)].weightedHitNotes;
    pl.gauge = CarryGauge(pl.gauge, nOld, nNew);
    SwitchTo(c, p, pl.targetTrack, s.startMs);
  }
}

void StepShownTrack(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  if (pl.shownTrack == pl.targetTrack) {
    pl.branchStepTime = 0;
    return;
  }
  if (pl.branchStepTime == 0) {
    // 0 means no step is pending, so a clock reading of 0 is stored as 1. Each step starts its own
    // 100 ms wait, and going from track 0 to 2 shows track 1 on the way.
    pl.branchStepTime = c.now != 0 ? c.now : 1;
    return;
  }
  if (c.now - pl.branchStepTime < 100) return;
  pl.branchStepTime = 0;
  pl.shownTrack += pl.shownTrack < pl.targetTrack ? 1 : -1;
  if (c.engine.manualChoice && pl.currentTrack != pl.targetTrack && c.Playing())
    SwitchTo(c, p, pl.targetTrack, int64_t{c.clock.chartTime} - pl.judgeWindows[1] / 2);
}

void ResetCounters(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  const auto& times = c.charts.charts[p].sectionTimes;
  // The first entry never triggers a reset. The loop catches up when one tick passes several
  // times, and it runs after Evaluate, which therefore still sees the counts from before the
  // reset.
  while (size_t{pl.resetIndex} + 1 < times.size() &&
         c.clock.chartTime >= times[pl.resetIndex + 1]) {
    ++pl.resetIndex;
    pl.accuracyPoints = pl.accuracyMax = pl.sectionRolls = 0;
  }
}

void LevelHolds(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  const Chart& chart = c.charts.charts[p];
  const int t = std::clamp(pl.currentTrack, 0, kMaxTracks - 1);
  const size_t first = std::min<size_t>(chart.levelHoldFirst[t], chart.levelHolds.size());
  const size_t end = std::min(chart.levelHolds.size(), first + chart.levelHoldCount[t]);
  for (size_t i = first; i < end; ++i)
    if (chart.levelHolds[i].measure == c.clock.barCursor && pl.currentTrack == pl.targetTrack)
      pl.branchHold = 1;
}

}  // namespace

// Keeps the filled share of the gauge, with 1.6 per note as full, and drops the fraction. A gauge
// of 80 with nOld 100 is half full; with nNew 153 it becomes 122.4, stored as 122. The share is
// capped at 1, and nOld 0 counts as 1 to avoid dividing by zero.
double CarryGauge(double gauge, int32_t nOld, int32_t nNew) {
  const double oldFull = 1.6 * std::max(nOld, 1);
  return static_cast<double>(
      static_cast<int64_t>(std::min(gauge / oldFull, 1.0) * 1.6 * std::max(nNew, 0)));
}

void MarkSectionsAtPlayStart(PlayContext& c, int p, int32_t startMeasure) {
  for (BranchSection& s : c.charts.charts[p].branchSections)
    s.reserved = startMeasure >= 0 && s.startMeasure <= startMeasure ? 1 : 0;
}

void TrackBranches(PlayContext& c, int p) {
  if (!Branched(c, p)) return;
  PlayerState& pl = c.players[p];
  auto& secs = c.charts.charts[p].branchSections;
  const int64_t now = c.clock.chartTime;
  // Here the index is searched from the start, so it can follow a clock that moved back; during
  // evaluated play it only advances.
  if (!c.Playing() || c.engine.manualChoice) {
    uint16_t index = 0;
    for (size_t i = 0; i < secs.size(); ++i)
      if (secs[i].startMs <= now) index = static_cast<uint16_t>(i);
    pl.sectionIndex = index;
  } else {
    while (size_t{pl.sectionIndex} + 1 < secs.size() && now >= secs[pl.sectionIndex + 1].startMs)
      ++pl.sectionIndex;
  }
  if (!c.Playing()) return;
  if (pl.branchHold == 0) {
    const size_t s = UpcomingSection(c, p);
    if (s < secs.size()) Evaluate(c, p, secs[s]);
  }
  StepShownTrack(c, p);
  if (pl.previousTrack != pl.currentTrack && pl.branchHold == 0) pl.previousTrack = pl.currentTrack;
  ResetCounters(c, p);
  LevelHolds(c, p);
}

void BranchArrowKeys(PlayContext& c) {
  const std::array<int, 2> keys{vk::Up, vk::Down};
  for (int k = 0; k < 2; ++k) {
    const bool down = c.input.Down(keys[k]);
    uint16_t& latch = c.engine.arrowLatch[k];
    if (!down) {
      latch = 0;
      continue;
    }
    // The latch allows one step per key press, however long the key is held.
    if (latch) continue;
    latch = 1;
    const int step = k == 0 ? 1 : -1;
    for (int p = 0; p < c.settings.playerCount; ++p) {
      PlayerState& pl = c.players[p];
      if (!pl.autoplay || !Branched(c, p)) continue;
      const int top = c.charts.charts[p].trackCount - 1;
      pl.targetTrack = std::clamp(pl.targetTrack + step, 0, top);
      if (c.Playing()) {
        // The hold keeps Evaluate from overwriting the chosen target; StepShownTrack then carries
        // out the switch.
        pl.branchHold = 1;
        c.engine.manualChoice = 1;
      } else {
        // Outside play there is nothing to animate, so all four tracks change together.
        pl.currentTrack = pl.previousTrack = pl.shownTrack = pl.targetTrack;
      }
    }
  }
}

}  // namespace kb
