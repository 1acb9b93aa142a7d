// The calibration's figure: the median distance of the counted hits from their clicks.
#include "play/calibration.h"

#include <gtest/gtest.h>

#include <vector>

namespace kb {
namespace {

// The delays repeat in turn: with five of them, click 5 takes the first again. `lateBy` must not
// be empty, since its size is the divisor.
std::vector<int32_t> PressesAfterEachClick(const std::vector<int32_t>& lateBy) {
  const std::vector<int32_t> clicks = CalibrationClickTimes();
  std::vector<int32_t> presses;
  for (size_t b = 0; b < clicks.size(); ++b)
    presses.push_back(clicks[b] + lateBy[b % lateBy.size()]);
  return presses;
}

TEST(Calibration, TheMedianOfTheCountedHits) {
  const std::vector<int32_t> clicks = CalibrationClickTimes();
  ASSERT_EQ(clicks.size(), 24u);
  EXPECT_EQ(clicks[1] - clicks[0], 500);
  struct Case {
    const char* name;
    std::vector<int32_t> presses;
    int offset;
    int counted;
  };
  // The first four clicks are warm-up, which leaves 20 hits, four for each delay. Sorted, the
  // middle two are both 37. The wild presses lie more than 150 ms from any click and are dropped.
  std::vector<int32_t> noisy = PressesAfterEachClick({37, 17, 57, 30, 44});
  noisy.push_back(clicks[10] + 240);  // two wild presses, far from every click
  noisy.push_back(clicks[15] - 260);
  std::vector<int32_t> early = PressesAfterEachClick({-25});
  std::vector<int32_t> warmUpOnly = {clicks[0] + 40, clicks[1] + 40, clicks[3] - 10};
  std::vector<int32_t> evenCount = {clicks[5] + 10, clicks[6] + 21};
  // The hits at +150 and -150 both count and their median is 0; the one at 151 is left out.
  std::vector<int32_t> edge = {clicks[5] + 150, clicks[6] - 150, clicks[7] + 151};
  const Case cases[] = {
      {"37 ms late on every click", PressesAfterEachClick({37}), 37, 20},
      {"noise of 20 ms and two wild presses", noisy, 37, 20},
      {"early hits give a negative offset", early, -25, 20},
      {"only warm-up clicks: nothing", warmUpOnly, 0, 0},
      {"an even count takes the middle two", evenCount, 16, 2},  // 15.5 rounds away from 0
      {"the window's edge counts, one past it not", edge, 0, 2},
      {"no presses: nothing", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = ComputeCalibration(clicks, c.presses);
    // No counted hits must give an empty result, not an offset of 0, which is also what a real
    // measurement can yield, as the edge case shows.
    if (c.counted == 0) {
      EXPECT_FALSE(result.has_value());
      continue;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->offsetMs, c.offset);
    EXPECT_EQ(result->countedHits, c.counted);
  }
}

}  // namespace
}  // namespace kb
