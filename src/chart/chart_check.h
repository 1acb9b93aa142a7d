// Structural checks of a read chart set: every range inside its array, every count in step
// with its records. Used by the fuzz targets and the tests as an oracle.
#pragma once

#include <string>

#include "chart/chart.h"

namespace kb {

// Empty when the set is consistent, otherwise the first fault found.
std::string CheckChartSet(const ChartSet& set);

}  // namespace kb
