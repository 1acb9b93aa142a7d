// Where objects stand on the scroll field: the tempo and scroll look-ups, the frozen time of
// the BM / HB scroll modes and the distance in pixels from the judgement point to an object's
// time. Pure functions of the chart; the frame routine, the play engine's failure clean-up and
// the tests share them.
#pragma once

#include <cstdint>

#include "chart/chart.h"

namespace kb {

// The time of four beats in milliseconds.
inline double MeasureLength(double bpm) {
  return 4.0 * 60.0 / bpm * 1000.0;
}

// The last tempo entry whose time is at or before x (entry 0 when none is).
int TempoIndexAt(const Chart& chart, int32_t x);
// The factor of the last scroll change of the track's range at or before x (the range's first
// entry when none is; 1 when the track has none).
double ScrollFactorAt(const Chart& chart, int track, int32_t x);

// BM / HB scrolling is on when either the player or the chart asks for it, unless the player
// chose Reg.Speed.
bool BmScrolling(const Chart& chart, int scrollOption, int playOption);

// During a #DELAY the field stands still at the delay's start.
int32_t FrozenTime(const Chart& chart, int32_t t);

// What a distance is measured for: notes skip the piecewise rule before the first tempo change,
// bar lines do not.
enum class Target { Note, BarLine };

// Pixels from the judgement point to an object at time x seen at chart time t, for a lane of
// width laneWidth and the object's scroll factor s. With bm off every object moves at its own
// tempo; with bm on t must already be the frozen time.
int32_t ScrollDistance(const Chart& chart, int32_t t, int32_t x, double s, int laneWidth, bool bm,
                       Target target);

}  // namespace kb
