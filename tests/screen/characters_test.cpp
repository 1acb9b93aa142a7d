// Background and characters: the character's dance on the two-beat phase, and the background
// following the player's state with a fade.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace kb {
namespace {

using test::ScreenRig;

// Frames of 8 x 8 whose red says the column and green the row.
Sprite CharacterSheet() {
  Sprite s = MakeSprite(4 * 8, 5 * 8);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 32; ++x)
      s.pixels[static_cast<size_t>(y) * 32 + x] =
          0xFF000000u | static_cast<uint32_t>((x / 8 * 60 + 10) << 16 | (y / 8 * 50 + 10) << 8);
  s.width = 8;
  s.height = 8;
  return s;
}

struct Pose {
  int column, row;
};

Pose PoseAt(ScreenRig& rig, int32_t t, bool gogo) {
  rig.Snapshot(t, 5000);
  rig.snap.players[0].gogo[0] = gogo ? 1 : 0;
  rig.Draw(5000);
  const uint32_t p = rig.Pixel(300, 300);
  return {static_cast<int>(((p >> 16) & 0xFF) - 10) / 60,
          static_cast<int>(((p >> 8) & 0xFF) - 10) / 50};
}

TEST(PlayerCharacter, DancesTwiceABeatAndInGoGoHoldsItsPosesOnTheBeat) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  rig.SetMeasures(60, 2000);
  rig.skin.pic.playerChar[0] = CharacterSheet();
  rig.layout.play.player[0].playerCharacterX = 300;
  rig.layout.play.player[0].playerCharacterY = 300;
  // 120 BPM: a beat of 500 ms; outside go-go the two frames alternate every 250 ms.
  struct Case {
    int32_t t;
    bool gogo;
    Pose pose;
  } cases[] = {
      {0, false, {0, 0}},  {260, false, {1, 0}}, {510, false, {0, 0}}, {760, false, {1, 0}},
      {100, true, {0, 1}}, {460, true, {1, 1}},  {480, true, {2, 1}},  {600, true, {3, 1}},
      {940, true, {3, 1}}, {960, true, {2, 1}},  {990, true, {1, 1}},  {1100, true, {0, 1}},
  };
  for (const Case& c : cases) {
    const Pose pose = PoseAt(rig, c.t, c.gogo);
    EXPECT_EQ(pose.column, c.pose.column) << "t " << c.t << (c.gogo ? " go-go" : "");
    EXPECT_EQ(pose.row, c.pose.row) << "t " << c.t << (c.gogo ? " go-go" : "");
  }
}

Sprite Solid(uint32_t colour) {
  Sprite s = MakeSprite(512, 384);
  std::fill(s.pixels.get(), s.pixels.get() + s.pixelCount, colour);
  s.width = 512;
  s.height = 384;
  return s;
}

// Looked at below the lanes and the gauge.
TEST(Background, FollowsTheClearStateAndFadesFromTheOldPicture) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  rig.SetMeasures(60, 2000);
  BackgroundSet& set = rig.skin.background;
  set.bg[kBg] = Solid(0xFF000080);
  set.bg[kBgClear] = Solid(0xFF800000);
  set.height = 384;
  set.stateCount = {2, 2};
  rig.skin.paintHalf = 192;
  rig.settings.backGroundScrollSpeed = 0;
  rig.Snapshot(0, 1000);
  rig.Draw(1000);
  EXPECT_EQ(rig.Pixel(10, 300), 0x000080u);  // below the clear line: "bg"
  rig.snap.players[0].clearState = 1;
  rig.Draw(2000);  // the change: the old picture still covers the new one (blended at 255/256)
  EXPECT_LE(rig.Pixel(10, 300) >> 16, 1u);
  EXPECT_GE(rig.Pixel(10, 300) & 0xFF, 0x7Eu);
  rig.Draw(2100);  // half-way through the 200 ms fade
  const uint32_t mid = rig.Pixel(10, 300);
  EXPECT_GT(mid >> 16, 0x20u);
  EXPECT_GT(mid & 0xFF, 0x20u);
  rig.Draw(2200);
  EXPECT_EQ(rig.Pixel(10, 300), 0x800000u);  // "bg_clear"
  // Without the variants the plain picture stays whatever the state.
  set.bg[kBgClear] = {};
  set.stateCount = {1, 1};
  rig.Draw(2300);
  EXPECT_EQ(rig.Pixel(10, 300), 0x000080u);
}

}  // namespace
}  // namespace kb
