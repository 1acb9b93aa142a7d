// Pictures a load does not make afresh: buffers taken over from the load before, and pictures
// both players read from the same file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "skin/skin_load.h"
#include "skin_fixture.h"

namespace kb::test {
namespace {

using ::testing::ElementsAre;

// The first pixel where two pictures differ (also past the end of the shorter), or -1.
long FirstDifference(const Sprite& a, const Sprite& b) {
  const size_t n = std::min(a.pixels ? a.pixelCount : 0, b.pixels ? b.pixelCount : 0);
  for (size_t i = 0; i < n; ++i)
    if (a.pixels[i] != b.pixels[i]) return static_cast<long>(i);
  const size_t an = a.pixels ? a.pixelCount : 0, bn = b.pixels ? b.pixelCount : 0;
  return an == bn ? -1 : static_cast<long>(n);
}

// Two players over backgrounds, a go-go layer and field pictures that vary pixel by pixel;
// blue is the backgrounds' tint.
void VariedSkin(SkinRig& rig, uint32_t blue) {
  rig.inputs.playerCount = 2;
  const auto ramp = [blue](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 16 |
           static_cast<uint32_t>(y & 0xFF) << 8 | blue;
  };
  for (const char* name : {"bg", "bg_clear", "bg_hot", "bg_miss"})
    rig.Picture(name, 512, 384, ramp);
  rig.Picture("bglayer_gogo", 512, 384, [](int x, int y) {
    return static_cast<uint32_t>((x + y) & 0xFF) << 24 | 0x00FF8040u;
  });
  rig.Picture("sfieldbg", 512, 40,
              [](int x, int) { return static_cast<uint32_t>(x & 0xFF) << 24 | 0x00306090u; });
  rig.Picture("sfieldflash_red", 512, 56, [](int x, int) {
    return static_cast<uint32_t>(255 - (x & 0xFF)) << 24 | 0x00F01010u;
  });
}

TEST(SkinReuse, AReloadRewritesEveryPixelOfTheBuffersItTakesOver) {
  SkinRig reloaded("reload");
  VariedSkin(reloaded, 0x11);
  ASSERT_EQ(reloaded.Load(), 0);
  const uint32_t* cacheBefore = reloaded.skin.scrollFieldCache.pixels.get();
  const uint32_t* bgBefore = reloaded.skin.background.bg[kBg].pixels.get();
  // The same sizes with other pixels: backgrounds of another tint, the field mirrored.
  VariedSkin(reloaded, 0x77);
  reloaded.inputs.mirrorPlay = 1;
  ASSERT_EQ(reloaded.Load(), 0);
  EXPECT_EQ(reloaded.skin.scrollFieldCache.pixels.get(), cacheBefore);
  EXPECT_EQ(reloaded.skin.background.bg[kBg].pixels.get(), bgBefore);

  SkinRig fresh("reload_fresh");
  VariedSkin(fresh, 0x77);
  fresh.inputs.mirrorPlay = 1;
  ASSERT_EQ(fresh.Load(), 0);
  EXPECT_EQ(FirstDifference(reloaded.skin.scrollFieldCache, fresh.skin.scrollFieldCache), -1);
  for (int b = 0; b < kBgCount; ++b)
    EXPECT_EQ(FirstDifference(reloaded.skin.background.bg[b], fresh.skin.background.bg[b]), -1)
        << b;
  EXPECT_TRUE(reloaded.frame.section == fresh.frame.section);
}

TEST(SkinReuse, ThePoolHandsOutOnlyABufferOfTheSizeThatNothingElseHolds) {
  struct Case {
    const char* what;
    size_t asked;
    bool heldElsewhere;
    bool handedOut;
  } cases[] = {{"the size, held by the pool alone", 12, false, true},
               {"another size", 13, false, false},
               {"still held by a sprite", 12, true, false}};
  for (const Case& c : cases) {
    skin::BufferPool pool;
    Sprite held = MakeSprite(3, 4);
    const uint32_t* buffer = held.pixels.get();
    pool.Keep(held);
    if (!c.heldElsewhere) ReleaseSprite(held);
    const std::shared_ptr<uint32_t[]> got = pool.Take(c.asked);
    EXPECT_EQ(got != nullptr, c.handedOut) << c.what;
    if (!c.handedOut) continue;
    EXPECT_EQ(got.get(), buffer) << c.what;
    EXPECT_FALSE(pool.Take(c.asked)) << c.what << ": handed out twice";
  }
}

TEST(SkinReuse, EachPlayerShowsTheSymbolOfItsOwnCourse) {
  static constexpr const char* kNames[] = {"coursesymbol_easy", "coursesymbol_normal",
                                           "coursesymbol_hard", "coursesymbol_oni"};
  static constexpr uint32_t kColours[] = {0xFF0000F0u, 0xFF00F000u, 0xFFF00000u, 0xFFF0F0F0u};
  struct Case {
    std::array<int, 2> courses;
    int missing;                  // course whose picture is not there, or -1
    std::array<int, 2> expected;  // course shown, -1 for none
  } cases[] = {{{3, 3}, -1, {3, 3}},  {{0, 3}, -1, {0, 3}},  {{2, 1}, -1, {2, 1}},
               {{7, -2}, -1, {3, 0}}, {{3, 3}, 3, {-1, -1}}, {{0, 3}, 0, {-1, 3}}};
  for (const Case& c : cases) {
    SkinRig rig("course_symbols");
    rig.inputs.playerCount = 2;
    rig.inputs.courseIndex = c.courses;
    for (int k = 0; k < 4; ++k)
      if (k != c.missing) rig.Picture(kNames[k], 40, 20, Solid(kColours[k]));
    ASSERT_EQ(rig.Load(), 0);
    for (int i = 0; i < 2; ++i) {
      const Sprite& symbol = rig.skin.pic.courseSymbol[i];
      const std::string what = std::to_string(c.courses[0]) + "," + std::to_string(c.courses[1]) +
                               " player " + std::to_string(i);
      if (c.expected[i] < 0) {
        EXPECT_FALSE(symbol.pixels) << what;
        continue;
      }
      ASSERT_TRUE(symbol.pixels) << what;
      EXPECT_EQ(symbol.width, 20) << what;  // two frames
      EXPECT_EQ(symbol.height, 20) << what;
      EXPECT_EQ(PixelAt(symbol, 30, 10), kColours[c.expected[i]]) << what;
    }
  }
}

// The second player's slots are the first player's, and the width message is still said for
// each player, as each player's layers are made.
TEST(SkinReuse, BothPlayersGetTheSameBranchLayersAndEachIsToldOfAWrongWidth) {
  SkinRig rig("layers_two");
  rig.inputs.playerCount = 2;
  rig.Picture("normallayer", 512, 100, Solid(0xFF0000FF));
  rig.Picture("expertlayer", 512, 30, Solid(0xFF00FF00));
  rig.Picture("masterlayer", 500, 30, Solid(0xFFFF0000));
  ASSERT_EQ(rig.Load(), 0);
  const auto& layers = rig.skin.branchLayers;
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(layers[1][k].pixels) << k;
    EXPECT_EQ(layers[1][k].header.header.biHeight, layers[0][k].header.header.biHeight);
    EXPECT_EQ(FirstDifference(layers[1][k], layers[0][k]), -1) << k;
  }
  EXPECT_EQ(PixelAt(layers[1][1], 0, 13), 0xFF00FF00u);
  EXPECT_FALSE(layers[1][2].pixels);
  EXPECT_THAT(rig.Messages(), ElementsAre("分岐レイヤーの横幅は512ピクセルにしてください",
                                          "分岐レイヤーの横幅は512ピクセルにしてください"));
}

}  // namespace
}  // namespace kb::test
