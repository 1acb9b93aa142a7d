// The keyboard read as one frame per tick through the per-key queries (the fake platform's
// way): the same state the queries give, each press in exactly one frame.
#include "platform/key_frame.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace kb {
namespace {

TEST(KeyFrame, EachPressLandsInOneFrameWithItsMoment) {
  FakePlatform platform;
  platform.now = 1000;
  KeyFrame frame;
  platform.TapKey('F');
  platform.now = 1004;
  platform.SetKeyDown('J', true);
  platform.ReadKeyFrame(frame);
  EXPECT_TRUE(frame.timesKnown);
  EXPECT_TRUE(frame.WentDown('F') && !frame.DownNow('F') && frame.Down('F'));
  EXPECT_TRUE(frame.WentDown('J') && frame.DownNow('J'));
  ASSERT_EQ(frame.DownTimes('F'), 1);
  EXPECT_EQ(frame.downTimes['F'][0], 1000u);
  ASSERT_EQ(frame.DownTimes('J'), 1);
  EXPECT_EQ(frame.downTimes['J'][0], 1004u);

  platform.ReadKeyFrame(frame);
  EXPECT_FALSE(frame.Down('F'));
  EXPECT_TRUE(frame.DownNow('J') && !frame.WentDown('J'));
  EXPECT_EQ(frame.DownTimes('J'), 0);
  platform.SetKeyDown('J', false);
  platform.ReadKeyFrame(frame);
  EXPECT_FALSE(frame.Down('J'));
}

}  // namespace
}  // namespace kb
