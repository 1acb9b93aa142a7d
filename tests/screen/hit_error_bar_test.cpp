// The hit-error bar under the lane: a tick per recent hit at its offset over the Good window
// (Great gold, Good cream), fading over two seconds, drawn only when switched on.
#include <gtest/gtest.h>

#include "screen/timing_draw.h"
#include "screen_fixture.h"

namespace kb {
namespace {

using test::ScreenRig;

// The rig's lane 0 ends at row 80 and its judgement mark stands at x 25: the bar's top row is
// 81 and its centre (on time) 25 + 34 + 80 = 139; 80 pixels stand for half the Good window.
constexpr int kRow = 81 + screen::kHitBarHeight / 2;
constexpr int kOnTime = 139;
constexpr uint32_t kGold = 0xFFC933, kCream = 0xFFF6E8;

struct BarRig : ScreenRig {
  BarRig() {
    SetNotes({{Don, 60000}});
    SetMeasures(2, 2000);
    Snapshot(1000, 50000);
    snap.players[0].judgeWindows = {50, 100, 200};
    snap.feedback.hitErrorBar = true;
  }
  void Tick(uint32_t time, int16_t offset, bool great) {
    HitTicks& t = snap.players[0].hitTicks;
    t.index = static_cast<uint16_t>((t.index + 1) % kRecentHits);
    t.ring[t.index] = {time, offset, great};
  }
};

TEST(HitErrorBar, TicksStandAtTheirOffsetsAndFade) {
  struct Case {
    int16_t offset;
    bool great;
    uint32_t age;
    int x;
    uint32_t colour;  // 0: not the tick's colour (faded or gone)
  } cases[] = {
      {0, true, 0, kOnTime, kGold},           {25, true, 0, kOnTime + 40, kGold},
      {-40, false, 0, kOnTime - 64, kCream},  {49, false, 0, kOnTime + 78, kCream},
      {-500, false, 0, kOnTime - 80, kCream},  // beyond the window: held at its end
      {30, false, 1000, kOnTime + 48, 0},      // half faded
      {-30, true, 2000, kOnTime - 48, 0},      // gone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " ms, " << c.age << " ms ago");
    BarRig rig;
    rig.Draw(50000);
    const uint32_t before = rig.Pixel(c.x, kRow);
    BarRig ticked;
    ticked.Tick(50000 - c.age, c.offset, c.great);
    ticked.Draw(50000);
    const uint32_t after = ticked.Pixel(c.x, kRow);
    if (c.colour != 0) {
      EXPECT_EQ(after, c.colour);
    } else if (c.age < kHitTickLifeMs) {
      EXPECT_NE(after, before) << "still there";
      EXPECT_NE(after, kCream) << "but fading";
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST(HitErrorBar, NothingIsDrawnWhenSwitchedOff) {
  BarRig on, off;
  off.snap.feedback.hitErrorBar = false;
  on.Tick(50000, 10, true);
  off.Tick(50000, 10, true);
  on.Draw(50000);
  off.Draw(50000);
  int differing = 0;
  for (int x = 0; x < kFrameWidth; ++x) differing += on.Pixel(x, kRow) != off.Pixel(x, kRow);
  EXPECT_GT(differing, screen::kHitBarWidth);  // the bar with its windows
  BarRig plain;
  plain.snap.feedback.hitErrorBar = false;
  plain.Draw(50000);
  for (int x = 0; x < kFrameWidth; ++x) EXPECT_EQ(off.Pixel(x, kRow), plain.Pixel(x, kRow)) << x;
}

}  // namespace
}  // namespace kb
