// Rules of scoring and the norma gauge that need no play state: gauge constants and marks,
// the combo multiplier.
#pragma once

#include <array>
#include <cstdint>

namespace kb {

// The gauge constants of a course: the per-note rate (from the course and level, replaced by
// 100 / total when total is above 0), the second constant S (the gauge reaches the clear line at
// S x rate) and the clear fraction, both from the course alone.
struct GaugeConstants {
  double rate = 0.7;
  double second = 0.8;
  double clearFraction = 0.75;
};
GaugeConstants GaugeConstantsFor(uint16_t course, uint16_t level, double total);
// The five gauge marks from the gauge picture's length and the skin's margin, in pixels.
std::array<int32_t, 5> GaugeMarks(int32_t gaugeLength, int32_t margin, double clearFraction);

// Combo multiplier m of a hit, after the combo was raised by it.
int32_t ComboMultiplier(uint16_t scoreMode, int32_t combo);

}  // namespace kb
