#include "chart/chart.h"

namespace kb {

void freeChart(ChartSet& set) {
  // The courses are the stage's choice, kept from read to read (a retry reads the same one).
  const uint16_t course1 = set.charts[0].course, course2 = set.charts[1].course;
  set = ChartSet{};
  set.charts[0].course = course1;
  set.charts[1].course = course2;
}

int32_t SectionLeadInStart(const ChartSet& set, const BranchSection& section) {
  const auto& table = set.measureStartTimes;
  if (table.empty()) return 0;
  size_t index = section.startMeasure == 0 ? 0 : section.startMeasure - 1u;
  if (index >= table.size()) index = table.size() - 1;
  return table[index];
}

}  // namespace kb
