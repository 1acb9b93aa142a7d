// The keyboard read as one frame per tick through the per-key queries (the fake platform's
// way): the same state the queries give, each press in exactly one frame.
#include "platform/key_frame.h"

#include <gtest/gtest.h>

#include <vector>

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

namespace kb {
namespace {

// The fake reads its frame from its own records; the platform's general way asks key by key.
// Fed the same keys, both give the same frames.
class QueriedKeys : public FakePlatform {
 public:
  void ReadKeyFrame(KeyFrame& frame) override { Platform::ReadKeyFrame(frame); }
};

bool SameFrame(const KeyFrame& a, const KeyFrame& b) {
  if (a.downNow != b.downNow || a.wentDown != b.wentDown || a.downCount != b.downCount ||
      a.timesKnown != b.timesKnown)
    return false;
  for (int key = 0; key < kKeyCount; ++key)
    for (int i = 0; i < a.downCount[key]; ++i)
      if (a.downTimes[key][i] != b.downTimes[key][i]) return false;
  return true;
}

TEST(KeyFrame, TheFakesFrameIsWhatTheQueriesGive) {
  FakePlatform fake;
  QueriedKeys queried;
  // Per frame: the keys tapped, pressed and released before it is read.
  struct Turn {
    std::vector<int> taps, presses, releases;
  } turns[] = {
      {{'F'}, {'J'}, {}},
      {{'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F'}, {}, {}},  // more than a frame keeps
      {{}, {vk::Escape}, {'J'}},
      {{}, {}, {vk::Escape}},
      {{}, {}, {}},
  };
  for (const Turn& turn : turns) {
    for (FakePlatform* p : {&fake, static_cast<FakePlatform*>(&queried)}) {
      p->now += 8;
      for (int key : turn.taps) p->TapKey(key);
      for (int key : turn.presses) p->SetKeyDown(key, true);
      for (int key : turn.releases) p->SetKeyDown(key, false);
    }
    KeyFrame a, b;
    fake.ReadKeyFrame(a);
    queried.ReadKeyFrame(b);
    EXPECT_TRUE(SameFrame(a, b)) << "turn " << (&turn - turns);
  }
}

}  // namespace
}  // namespace kb
