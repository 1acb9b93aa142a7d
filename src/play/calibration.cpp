/*
 * Lays out the click times and reduces the presses to one signed offset, using a median so that a
 * few stray hits barely move it.
 */
#include "play/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kb {

std::vector<int32_t> CalibrationClickTimes() {
  std::vector<int32_t> times;
  for (int b = 0; b < kCalibrationBeats; ++b) times.push_back(b * kCalibrationBeatMs);
  return times;
}

std::optional<CalibrationResult> ComputeCalibration(std::span<const int32_t> clickTimes,
                                                    std::span<const int32_t> pressTimes) {
  std::vector<int32_t> offsets;
  for (const int32_t press : pressTimes) {
    size_t nearest = clickTimes.size();
    int64_t best = 0;
    for (size_t c = 0; c < clickTimes.size(); ++c) {
      const int64_t d = int64_t{press} - clickTimes[c];
      // On a tie the earlier click stays: a press at 750 between clicks at 500 and 1000 gives
      // +250, which the window then rejects.
      if (nearest == clickTimes.size() || std::llabs(d) < std::llabs(best)) {
        nearest = c;
        best = d;
      }
    }
    // The first test covers an empty click list; the second leaves out clicks 0 to 3.
    if (nearest >= clickTimes.size() || nearest < kCalibrationWarmUpBeats) continue;
    if (std::llabs(best) > kCalibrationWindowMs) continue;
    offsets.push_back(static_cast<int32_t>(best));
  }
  if (offsets.empty()) return std::nullopt;
  std::sort(offsets.begin(), offsets.end());
  const size_t n = offsets.size();
  // An even count takes the mean of the middle two, rounded half away from zero.
  const double median =
      n % 2 ? offsets[n / 2] : (static_cast<double>(offsets[n / 2 - 1]) + offsets[n / 2]) / 2.0;
  // Offsets 10 and 13 have the median 11.5 and give 12; -10 and -13 give -12.
  return CalibrationResult{static_cast<int32_t>(std::lround(median)), static_cast<int>(n)};
}

}  // namespace kb
