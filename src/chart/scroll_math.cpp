/*
 * Converts the time between the current moment t and an object's time x into a pixel distance on
 * the lane. ScrollDistance either applies the tempo at x to the whole gap or, with bm set, adds up
 * the stretches between tempo changes and takes out the delays. The lookups scan the chart's lists
 * in order and keep no state between calls.
 */
#include "chart/scroll_math.h"

#include <cmath>

namespace kb {
namespace {

// The whole product is computed in floating point and cut toward zero once.
int32_t Cut(double v) {
  // Limits of two billion fit int32_t, so the cast below stays defined.
  if (!std::isfinite(v)) return 0;
  if (v > 2e9) return 2000000000;
  if (v < -2e9) return -2000000000;
  return static_cast<int32_t>(v);
}

double Pixels(double ms, double bpm, int laneWidth, double s) {
  // A gap of one MeasureLength covers laneWidth * s pixels: half of it with laneWidth 900 and s 2
  // gives 900.
  return ms / MeasureLength(bpm) * laneWidth * s;
}

// Delays still ahead of t and at or before x are time the field does not scroll through.
int32_t DelayCorrection(const Chart& chart, int32_t t, int32_t x, double s, int laneWidth) {
  int32_t sum = 0;
  for (const DelaySpan& d : chart.delays) {
    if (d.durationMs < 1 || d.timeMs < t || d.timeMs > x) continue;
    sum += Cut(Pixels(d.durationMs, d.bpm, laneWidth, s));
  }
  return sum;
}

// The part of every delay at or before x that the field has not yet stood through at t.
int64_t DelayAllowance(const Chart& chart, int32_t t, int32_t x) {
  // Unlike DelayCorrection this sums milliseconds and counts a delay already running: one at 900
  // lasting 300 still contributes 200 at t = 1000.
  int64_t sum = 0;
  for (const DelaySpan& d : chart.delays) {
    if (d.durationMs < 1 || d.timeMs > x) continue;
    const int64_t end = int64_t{d.timeMs} + d.durationMs;
    if (d.timeMs >= t) {
      sum += d.durationMs;
    } else if (end > t) {
      sum += end - t;
    }
  }
  return sum;
}

}  // namespace

// The last entry in list order at or before x wins. The result is also 0 when x precedes every
// entry or the list is empty, so callers check for an empty list before indexing.
int TempoIndexAt(const Chart& chart, int32_t x) {
  int index = 0;
  for (size_t i = 0; i < chart.tempoChanges.size(); ++i)
    if (chart.tempoChanges[i].timeMs <= x) index = static_cast<int>(i);
  return index;
}

// Each track owns a slice of the shared scrollChanges. Before its first change the slice's first
// factor already applies; a bad track, or an empty or overrunning slice, gives 1.0.
double ScrollFactorAt(const Chart& chart, int track, int32_t x) {
  if (track < 0 || track >= kMaxTracks) return 1.0;
  const size_t first = chart.scrollChangeFirst[track];
  const size_t end = first + chart.scrollChangeCount[track];
  if (chart.scrollChangeCount[track] == 0 || end > chart.scrollChanges.size()) return 1.0;
  double factor = chart.scrollChanges[first].factor;
  for (size_t i = first; i < end; ++i)
    if (chart.scrollChanges[i].timeMs <= x) factor = chart.scrollChanges[i].factor;
  return factor;
}

bool BmScrolling(const Chart& chart, int scrollOption, int playOption) {
  return (scrollOption != 0 || chart.scrollMode != 0) && (playOption & 128) == 0;
}

// Both ends count as frozen: a delay at 1000 lasting 500 maps 1000 to 1500 onto 1000, while 1501
// is returned unchanged.
int32_t FrozenTime(const Chart& chart, int32_t t) {
  for (const DelaySpan& d : chart.delays)
    if (d.durationMs >= 1 && d.timeMs <= t && int64_t{t} <= int64_t{d.timeMs} + d.durationMs)
      return d.timeMs;
  return t;
}

int32_t ScrollDistance(const Chart& chart, int32_t t, int32_t x, double s, int laneWidth, bool bm,
                       Target target) {
  const auto& tempo = chart.tempoChanges;
  if (tempo.empty()) return Cut(Pixels(static_cast<double>(x) - t, 120.0, laneWidth, s));
  if (!bm)
    return Cut(Pixels(static_cast<double>(x) - t, tempo[TempoIndexAt(chart, x)].bpm, laneWidth, s));
  const int last = static_cast<int>(tempo.size()) - 1;
  const int c = TempoIndexAt(chart, t);
  const int n = TempoIndexAt(chart, x);
  // Summing by stretches needs a tempo change after c that x has reached; otherwise one tempo
  // covers the gap.
  const bool piecewise = (target == Target::BarLine || n != 0) && c != last &&
                         x >= tempo[std::min(c + 1, last)].timeMs;
  if (!piecewise) {
    const int64_t ahead = int64_t{x} - DelayAllowance(chart, t, x) - t;
    return Cut(Pixels(static_cast<double>(ahead), tempo[n].bpm, laneWidth, s));
  }
  // With changes at 0 and 2000, t = 1000 and x = 3000, this takes 1000 ms at the first tempo and
  // the last stretch 1000 ms at the second. Each stretch is cut to whole pixels separately, and
  // the sum is 64-bit because one stretch alone may reach two billion.
  int64_t d = Cut(Pixels(static_cast<double>(tempo[c + 1].timeMs) - t, tempo[c].bpm, laneWidth, s));
  for (int k = c + 1; k < n; ++k)
    d += Cut(Pixels(static_cast<double>(tempo[k + 1].timeMs) - tempo[k].timeMs, tempo[k].bpm,
                    laneWidth, s));
  d += Cut(Pixels(static_cast<double>(x) - tempo[n].timeMs, tempo[n].bpm, laneWidth, s));
  d -= DelayCorrection(chart, t, x, s, laneWidth);
  return Cut(static_cast<double>(d));
}

}  // namespace kb
