#include "chart/chart.h"

namespace kb {

void freeChart(ChartSet& set) { set = ChartSet{}; }

int32_t SectionLeadInStart(const ChartSet& set, const BranchSection& section) {
  const auto& table = set.measureStartTimes;
  if (table.empty()) return 0;
  size_t index = section.startMeasure == 0 ? 0 : section.startMeasure - 1u;
  if (index >= table.size()) index = table.size() - 1;
  return table[index];
}

}  // namespace kb
