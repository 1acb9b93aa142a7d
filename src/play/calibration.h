// The latency calibration: a click on every beat, the player hits a drum key on each, and the
// median distance of the hits from their clicks is the audio offset.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kb {

constexpr int kCalibrationBeats = 24;
constexpr int32_t kCalibrationBeatMs = 500;  // 120 BPM
constexpr int kCalibrationWarmUpBeats = 4;   // hits near these clicks are not counted
constexpr int32_t kCalibrationWindowMs = 150;

// Chart time of each click: beat b at b x 500 ms.
std::vector<int32_t> CalibrationClickTimes();

struct CalibrationResult {
  int32_t offsetMs = 0;  // median of the counted hits' distances (positive: late)
  int countedHits = 0;
};

// Each press is taken against its nearest click; presses farther than the window from every
// click and those nearest a warm-up click are left out. Nothing when no press counts.
std::optional<CalibrationResult> ComputeCalibration(std::span<const int32_t> clickTimes,
                                                    std::span<const int32_t> pressTimes);

}  // namespace kb
