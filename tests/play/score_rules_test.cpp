/*
 * Checks the number rules behind the gauge and the score by feeding table rows to three functions
 * and comparing what comes back. No engine or player state takes part, so each row stands alone.
 * Many rows sit on both sides of a threshold, so a shifted limit shows at once.
 */
#include "play/score_rules.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

TEST(GaugeConstants, RateRisesFromTheCourseLevelAndTotalReplacesIt) {
  struct Case {
    uint16_t course, level;
    double total;
    double rate, second, clearFraction;
  };
  // A total of 125 gives the rate 100 / 125 = 0.8 and leaves the other two values alone.
  const Case cases[] = {
      {0, 3, 0, 0.65, 0.6, 0.625},  {0, 4, 0, 0.71, 0.6, 0.625},  {1, 4, 0, 0.7, 0.7, 0.6875},
      {1, 5, 0, 0.76, 0.7, 0.6875}, {2, 6, 0, 0.7, 0.7, 0.75},    {2, 7, 0, 0.76, 0.7, 0.75},
      {3, 8, 0, 0.7, 0.8, 0.75},    {3, 9, 0, 0.76, 0.8, 0.75},   {4, 10, 0, 0.76, 0.8, 0.75},
      {5, 1, 0, 0.7, 0.8, 0.75},    {255, 9, 0, 0.76, 0.8, 0.75},  // no course chosen: Oni's row
      {3, 10, 125, 0.8, 0.8, 0.75},                                // TOTAL:125
      {0, 1, -5, 0.65, 0.6, 0.625},  // a TOTAL: of 0 or below changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "course " << c.course << " level " << c.level);
    const GaugeConstants g = GaugeConstantsFor(c.course, c.level, c.total);
    EXPECT_DOUBLE_EQ(g.rate, c.rate);
    EXPECT_DOUBLE_EQ(g.second, c.second);
    EXPECT_DOUBLE_EQ(g.clearFraction, c.clearFraction);
  }
}

TEST(GaugeConstants, MarksSitAroundTheClearLine) {
  // The clear mark is 400 * 0.75 = 300; the margin 4 is then taken inward from both ends and to
  // either side of that mark.
  EXPECT_EQ(GaugeMarks(400, 4, 0.75), (std::array<int32_t, 5>{4, 296, 300, 304, 396}));
  // trunc(333 * 0.6875) = 228
  EXPECT_EQ(GaugeMarks(333, 2, 0.6875), (std::array<int32_t, 5>{2, 226, 228, 230, 331}));
}

TEST(ComboMultiplier, FollowsTheScoreModeTable) {
  struct Case {
    uint16_t mode;
    int32_t combo, m;
  };
  // Mode 1 is combo / 10, capped at 10; mode 2 steps through 1, 2, 4 and 8.
  const Case cases[] = {
      {0, 1, 0},  {0, 199, 0}, {0, 200, 1},  {0, 5000, 1},                            //
      {1, 9, 0},  {1, 10, 1},  {1, 99, 9},   {1, 100, 10}, {1, 999, 10},              //
      {2, 9, 0},  {2, 10, 1},  {2, 29, 1},   {2, 30, 2},   {2, 49, 2},   {2, 50, 4},  //
      {2, 99, 4}, {2, 100, 8}, {2, 4000, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComboMultiplier(c.mode, c.combo), c.m) << "mode " << c.mode << " combo " << c.combo;
  }
}

}  // namespace
}  // namespace kb
