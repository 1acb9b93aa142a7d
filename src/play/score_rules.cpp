/*
 * Stateless rules: everything returned depends on the arguments alone, so the functions may be
 * called in any order and at any time.
 */
#include "play/score_rules.h"

#include <algorithm>

namespace kb {

GaugeConstants GaugeConstantsFor(uint16_t course, uint16_t level, double total) {
  struct Row {
    double rate, raisedRate;
    uint16_t raisedFromLevel;
    double second, clearFraction;
  };
  static constexpr std::array<Row, 4> kRows{{
      {0.65, 0.71, 4, 0.6, 0.625},
      {0.7, 0.76, 5, 0.7, 0.6875},
      {0.7, 0.76, 7, 0.7, 0.75},
      {0.7, 0.76, 9, 0.8, 0.75},  // Oni, Edit, Tower; an unset course counts as Oni
  }};
  const Row& row = kRows[std::min<uint16_t>(course, 3)];
  GaugeConstants g;
  g.rate = level >= row.raisedFromLevel ? row.raisedRate : row.rate;
  if (total > 0) g.rate = 100.0 / total;
  g.second = row.second;
  g.clearFraction = row.clearFraction;
  return g;
}

std::array<int32_t, 5> GaugeMarks(int32_t gaugeLength, int32_t margin, double clearFraction) {
  // The cast drops the fraction: a length of 250 with 0.625 gives 156.25, so the clear mark lies
  // at 156.
  const auto clearAt = static_cast<int32_t>(gaugeLength * clearFraction);
  return {margin, clearAt - margin, clearAt, margin + clearAt, gaugeLength - margin};
}

int32_t ComboMultiplier(uint16_t scoreMode, int32_t combo) {
  switch (scoreMode) {
    case 0:
      return combo < 200 ? 0 : 1;
    case 2:
      if (combo < 10) return 0;
      if (combo < 30) return 1;
      if (combo < 50) return 2;
      if (combo < 100) return 4;
      return 8;
    default:
      // Combo 9 still gives 0, 10 gives 1, and from 100 on it stays at 10.
      return std::min(combo / 10, 10);
  }
}

}  // namespace kb
