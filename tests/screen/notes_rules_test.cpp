// Rules of the note lane measured on drawn pixels: roll bodies redden with their hits, balloons
// wait at the judgement point, Stealth hides every note.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace kb {
namespace {

using test::kCell;
using test::kRollColour;
using test::ScreenRig;

TEST(RollBody, RedderWithEveryHitUpToTen) {
  struct Case {
    uint16_t hits;
    int green;  // multiplier of green and blue
  } cases[] = {{0, 256}, {3, 195}, {10, 55}, {25, 55}};
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.SetNotes({{Roll, 1000}, {RollEnd, 3000}});
    rig.SetMeasures(4, 2000);
    rig.Snapshot(500, 100);
    rig.snap.notes[0].hitCount = c.hits;
    rig.Draw(100);
    // Halfway along the body, on the lane's middle row.
    const uint32_t p = rig.Pixel(300, rig.lanes[0].top + rig.lanes[0].centreY);
    const uint32_t r = (kRollColour >> 16) & 0xFF, g = (kRollColour >> 8) & 0xFF;
    if (c.hits == 0) {
      EXPECT_EQ(p, kRollColour & 0xFFFFFF);
    } else {
      EXPECT_EQ((p >> 16) & 0xFF, r * 255 / 256) << c.hits;
      EXPECT_EQ((p >> 8) & 0xFF, g * c.green / 256) << c.hits;
    }
  }
}

TEST(BalloonNote, WaitsAtTheMarkUntilItsEndReachesIt) {
  ScreenRig rig;
  rig.SetNotes({{Balloon, 1000}, {RollEnd, 3000}});
  rig.SetMeasures(4, 2000);
  const LaneViewport& lane = rig.lanes[0];
  const int judgeX = lane.left + lane.hitX;
  const int row = lane.top + lane.centreY;
  const uint32_t balloon = test::CellColour(11);
  struct Case {
    int32_t t;
    int expectedX;  // where the balloon's head is centred
  } cases[] = {
      {500, judgeX + 128},  // still coming: 500 ms ahead is a quarter of the lane
      {1000, judgeX},       // arrives
      {2000, judgeX},       // its start long passed: held at the mark
      {3200, judgeX - 51},  // its end passed the mark too: it goes on with the end
  };
  for (const Case& c : cases) {
    rig.Snapshot(c.t, 100);
    rig.Draw(100);
    const std::vector<int> runs = rig.RunStarts(row, balloon);
    ASSERT_FALSE(runs.empty()) << c.t;
    const int left = c.expectedX - kCell / 2;
    EXPECT_EQ(runs.front(), std::max(0, left)) << "t " << c.t;
  }
}

TEST(StealthOption, NoNoteIsDrawnButTheMarkIs) {
  ScreenRig rig;
  rig.SetNotes({{Don, 1000}, {Ka, 1500}, {Roll, 2000}, {RollEnd, 2500}});
  rig.SetMeasures(4, 2000);
  rig.Snapshot(500, 100);
  rig.snap.players[0].playOption = 16;
  rig.Draw(100);
  const int row = rig.lanes[0].top + rig.lanes[0].centreY;
  EXPECT_TRUE(rig.RunStarts(row, test::kDonColour).empty());
  EXPECT_TRUE(rig.RunStarts(row, test::kKaColour).empty());
  EXPECT_TRUE(rig.RunStarts(row, kRollColour).empty());
  EXPECT_FALSE(rig.RunStarts(row, test::kMarkColour).empty());
}

}  // namespace
}  // namespace kb
