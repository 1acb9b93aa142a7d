/*
 * Runs a table of display options through ComputeWindowLayout and compares the frame, the client
 * area and both players' lanes with worked-out numbers. Each row fills a fresh Options, so no case
 * depends on the one before. Player 2 has no columns of its own and is checked against player 1's
 * values.
 */
#include "app/window_layout.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

TEST(WindowLayoutTest, SizesAndLaneViewportsFollowTheDisplayOptions) {
  struct Case {
    uint16_t windowmode, showscore, notedist;
    int windowWidth, scrollFieldHeight;
    bool fullScreen;
    // The client height is the frame height scaled by clientWidth / 512 and cut to a whole number:
    // 80 * 640 / 512 = 100, and 48 * 300 / 512 = 28.125 gives 28. In the rows with Notedist set,
    // left and width still add up to 512, as in 51 + 461.
    int frameHeight, clientWidth, clientHeight, left, width, top, height, upper, lower;
  } cases[] = {
      {0, 0, 0, 512, 48, false, 48, 512, 48, 0, 512, 0, 48, 25, 24},
      {0, 0, 0, 1024, 48, false, 48, 1024, 96, 0, 512, 0, 48, 25, 24},
      {0, 1, 0, 512, 48, false, 80, 512, 80, 0, 512, 32, 48, 25, 24},
      {2, 1, 0, 512, 96, false, 384, 512, 384, 0, 512, 32, 96, 49, 48},
      {2, 1, 0, 512, 73, false, 384, 512, 384, 0, 512, 32, 73, 37, 36},
      {0, 0, 1, 512, 48, false, 48, 512, 48, 51, 461, 0, 48, 25, 24},
      {0, 0, 2, 512, 48, false, 48, 512, 48, 92, 420, 0, 48, 25, 24},
      {0, 1, 0, 512, 48, true, 80, 640, 100, 0, 512, 32, 48, 25, 24},
      {0, 0, 0, 300, 48, false, 48, 300, 28, 0, 512, 0, 48, 25, 24},
  };
  for (const Case& c : cases) {
    Options o;
    o.Windowmode = c.windowmode;
    o.Showscore = c.showscore;
    o.Notedist = c.notedist;
    o.WindowWidth = c.windowWidth;
    const WindowLayout l = ComputeWindowLayout(o, c.scrollFieldHeight, c.fullScreen);
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(l.frameHeight, c.frameHeight);
    EXPECT_EQ(l.clientWidth, c.clientWidth);
    EXPECT_EQ(l.clientHeight, c.clientHeight);
    EXPECT_EQ(l.lanes[0].left, c.left);
    EXPECT_EQ(l.lanes[0].width, c.width);
    EXPECT_EQ(l.lanes[0].top, c.top);
    EXPECT_EQ(l.lanes[0].height, c.height);
    // The upper half has one row more than half the height, rounded down: 73 gives 37 and 36, 48
    // gives 25 and 24.
    EXPECT_EQ(l.laneUpperHalf, c.upper);
    EXPECT_EQ(l.laneLowerHalf, c.lower);
    // Player 2 is player 1 moved down by 100.
    EXPECT_EQ(l.lanes[1].top, c.top + 100);
    EXPECT_EQ(l.lanes[1].bottom, l.lanes[0].bottom + 100);
    EXPECT_EQ(l.lanes[1].left, c.left);
    EXPECT_EQ(l.lanes[1].width, c.width);
  }
}

}  // namespace
}  // namespace kb
