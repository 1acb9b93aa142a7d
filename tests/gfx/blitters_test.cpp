/*
 * Draws small sprites through the blitters into frames of known contents and checks the exact
 * resulting words. Most tests walk a table of cases with a fresh frame for each, so a result does
 * not depend on the case before it. Two kinds of picture are used: single-colour sprites for blend
 * arithmetic, and id sprites whose pixels tell which source column and row arrived. Clipping tests
 * pair such probes with a count of changed pixels, which also exposes stray writes. The last test
 * reuses one frame across calls with coordinates at the int limits.
 */
#include "gfx/blitters.h"

#include <gtest/gtest.h>

#include <climits>

#include "gfx/text_drawers.h"
#include "gfx_fixtures.h"

namespace kb {
namespace {

using test::At;
using test::CountChanged;
using test::Id;
using test::ReferenceBlend;
using test::kFrameFill;
using test::MakeFilledSprite;
using test::MakeFrame;
using test::MakeIdSprite;

// Each channel becomes (src * a >> 8) + (dst * (255 - a) >> 8), with both products shifted
// separately. The weights add up to 255 while the divisor is 256, so a blend loses a little: in
// the last case 255 * 1 >> 8 gives 0 and 128 * 254 >> 8 gives 127, hence 7F rather than 80. That
// loss is why alpha 255 and alpha 0 need their own exact paths.
TEST(BlendRule, OpaqueCopiesTransparentSkipsOthersBlendWithAlphaZero) {
  struct Case {
    uint32_t src, dst, expected;
  } cases[] = {
      {0x80FFFFFF, 0x00000000, 0x007F7F7F},  // 255 * 128 >> 8
      {0xFF102030, 0x00ABCDEF, 0xFF102030},  // opaque: the word unchanged, alpha included
      {0x00FFFFFF, 0x00ABCDEF, 0x00ABCDEF},  // transparent: left alone
      {0x40FF0000, 0x000000FF, 0x003F00BE},  // (255*64)>>8, (255*191)>>8
      {0x01FFFFFF, 0xFF808080, 0x007F7F7F},  // destination alpha does not survive a blend
  };
  for (const auto& c : cases) {
    FrameBuffer fb = MakeFrame(1, 1, 0, 0, c.dst);
    DrawSprite(fb, MakeFilledSprite(1, 1, c.src), 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(At(fb, 0, 0), c.expected) << std::hex << c.src << " over " << c.dst;
  }
}

TEST(BlendRule, WideRowsMatchThePixelRuleEverywhere) {
  // Runs of opaque, clear and mixed pixels of every length up to 37, so whole groups, partial
  // groups and tails all occur.
  uint32_t seed = 12345;
  // A fixed seed and wrapping unsigned arithmetic give the same pixels on each run, so a failing
  // width can be reproduced. The lowest bits of such a generator repeat quickly, the bottom two
  // with period 4, which is why the draws for kind and alpha below shift them away first.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int w = 1; w <= 37; ++w) {
    Sprite s = MakeSprite(w, 3);
    FrameBuffer fb = MakeFrame(40, 3, 40, 3, 0);
    for (uint32_t& p : fb.section) p = next() & 0xFFFFFFFF;
    for (size_t i = 0; i < s.pixelCount; ++i) {
      const uint32_t kind = (next() >> 8) % 4, colour = next() & 0xFFFFFF;
      // A quarter of the pixels on average are opaque and a quarter clear; the rest take a random
      // alpha, which may itself turn out to be 0 or 255.
      const uint32_t alpha = kind == 0 ? 255 : kind == 1 ? 0 : (next() >> 4) & 0xFF;
      s.pixels[i] = alpha << 24 | colour;
    }
    // Random kinds alone would give eight opaque pixels in a row only about once in 65,000 tries,
    // so row 0 is forced to hold both uniform groups. Only the alpha byte is altered, and a width
    // above 16 leaves at least one random pixel after them.
    if (w > 16) {
      for (int x = 0; x < 8; ++x) s.pixels[x] |= 0xFF000000;   // a whole opaque group
      for (int x = 8; x < 16; ++x) s.pixels[x] &= 0x00FFFFFF;  // a whole clear group
    }
    // The copy has to be taken before the draw, because blending reads the old destination and
    // DrawSprite overwrites it in place.
    std::vector<uint32_t> expected = fb.section;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < w && x + 2 < 40; ++x) {
        uint32_t& d = expected[static_cast<size_t>(y) * 40 + x + 2];
        d = ReferenceBlend(s.pixels[static_cast<size_t>(y) * w + x], d);
      }
    }
    // Drawing at x 2 starts the row off the section's own start, and the widest sprite ends at
    // column 38 of 40, so nothing is clipped here. Comparing the whole section also catches a
    // group write that runs past the tail.
    DrawSprite(fb, s, 2, 0, w, 3, 0, 0);
    ASSERT_EQ(fb.section, expected) << "width " << w;
  }
}

// Ties a frame position to the source pixel that must appear there; used by the sprite and lane
// clipping tables.
struct Probe {
  int x, y;
  int col, row;  // expected source pixel
};

// Cutting the destination on the left or top must advance the source by the same amount: dy -2
// with 3 rows leaves one row, source row 2 at y 0. A negative source start works the other way and
// moves the destination: sx -2 with width 3 leaves x 0 and 1 alone and puts column 0 at x 2.
TEST(DrawSpriteClip, EveryEdgeNegativeOffsetsAndSourceLimits) {
  struct Case {
    const char* name;
    int dx, dy, w, h, sx, sy;
    int changed;
    std::vector<Probe> probes;
  } cases[] = {
      {"inside", 2, 1, 3, 2, 1, 1, 6, {{2, 1, 1, 1}, {4, 2, 3, 2}}},
      {"dx -10 shows sx + 10 at 0", -10, 0, 12, 1, 0, 0, 2, {{0, 0, 10, 0}, {1, 0, 11, 0}}},
      {"right edge", 6, 0, 4, 1, 0, 0, 2, {{6, 0, 0, 0}, {7, 0, 1, 0}}},
      {"bottom edge", 0, 5, 1, 3, 0, 0, 1, {{0, 5, 0, 0}}},
      {"negative dy", 0, -2, 1, 3, 0, 0, 1, {{0, 0, 0, 2}}},
      {"dx at W", 8, 0, 4, 4, 0, 0, 0, {}},
      {"dy at H", 0, 6, 4, 4, 0, 0, 0, {}},
      {"all rows skipped", 0, -3, 4, 3, 0, 0, 0, {}},
      {"source right end", 0, 0, 5, 1, 10, 0, 2, {{0, 0, 10, 0}, {1, 0, 11, 0}}},
      {"source bottom end", 0, 0, 1, 4, 0, 2, 2, {{0, 0, 0, 2}, {0, 1, 0, 3}}},
      {"negative source", 0, 0, 3, 1, -2, 0, 1, {{2, 0, 0, 0}}},
      {"negative size", 0, 0, -3, 2, 0, 0, 0, {}},
  };
  const Sprite sprite = MakeIdSprite(12, 4);
  for (const auto& c : cases) {
    // A write past W or H would land in the spare two columns or rows, where it shows up as a
    // changed pixel instead of leaving the buffer.
    FrameBuffer fb = MakeFrame(8, 6, 10, 8);  // section larger than the clip bounds
    DrawSprite(fb, sprite, c.dx, c.dy, c.w, c.h, c.sx, c.sy);
    EXPECT_EQ(CountChanged(fb), c.changed) << c.name;
    for (const Probe& p : c.probes) EXPECT_EQ(At(fb, p.x, p.y), Id(p.col, p.row)) << c.name;
  }
  FrameBuffer fb = MakeFrame(8, 6);
  DrawSprite(fb, Sprite{}, 0, 0, 4, 4, 0, 0);
  Sprite lying = MakeIdSprite(2, 2);
  lying.header.header.biHeight = -1000;  // claims more rows than it holds
  // Six rows are asked for and the header would allow them, yet only the 2 by 2 pixels held may be
  // read. The count of 4 below covers the empty sprite too, which must add nothing.
  DrawSprite(fb, lying, 0, 0, 2, 6, 0, 0);
  EXPECT_EQ(CountChanged(fb), 4);
}

// The working alpha is the source alpha minus fade, held to 0..255. Unlike DrawSprite there is no
// opaque copy, so white at 255 gives 255 * 255 >> 8 = 254. The skip looks at the source alpha
// before fading: a pixel faded down to 0 is still blended and takes 80 to 7F, while one that began
// at 0 leaves the destination exact.
TEST(DrawFaded, AlphaLoweredAndAlwaysBlended) {
  struct Case {
    uint32_t src;
    int fade;
    uint32_t dst, expected;
  } cases[] = {
      {0xFFFFFFFF, 0, 0x00000000, 0x00FEFEFE},     // fade 0: opaque is blended with 255
      {0xFFFFFFFF, 255, 0x00808080, 0x007F7F7F},   // nothing visible
      {0xC8FFFFFF, 100, 0x00000000, 0x00636363},   // alpha 200 - 100
      {0x10FFFFFF, 100, 0x00000000, 0x00000000},   // below 0 becomes 0
      {0x00FFFFFF, 0, 0x00123456, 0x00123456},     // alpha 0 skipped
      {0x80FFFFFF, -500, 0x00000000, 0x00FEFEFE},  // a raise is held at 255
  };
  for (const auto& c : cases) {
    FrameBuffer fb = MakeFrame(1, 1, 0, 0, c.dst);
    DrawFaded(fb, MakeFilledSprite(1, 1, c.src), 0, 0, 1, 1, 0, 0, c.fade);
    EXPECT_EQ(At(fb, 0, 0), c.expected) << std::hex << c.src << " fade " << std::dec << c.fade;
  }
}

// Multipliers are in 256ths and apply to the finished mix, before its shift, so the destination is
// tinted as well: for red in the fourth case 128 * (255 * 127) >> 16 = 63. Opaque pixels are
// stored with alpha 0, where DrawSprite would keep the source's. The transparent case uses
// multipliers of 0, which would blacken the pixel if it were not skipped.
TEST(DrawTinted, MultipliersOnOpaqueAndBlendedPixels) {
  struct Case {
    uint32_t src, dst;
    int mR, mG, mB;
    uint32_t expected;
  } cases[] = {
      {0xFFC86432, 0x00000000, 256, 128, 0, 0x00C83200},
      {0xFFC86432, 0x00FFFFFF, 256, 256, 256, 0x00C86432},  // 256 is unchanged
      {0x80C86432, 0x00000000, 256, 256, 256, 0x00643219},  // 256*(200*128)>>16 = 100
      {0x80000000, 0x00FFFFFF, 128, 256, 0, 0x003F7E00},    // destination multiplied too
      {0x00FFFFFF, 0x00445566, 0, 0, 0, 0x00445566},
      // Above 256 the green channel spills into red: callers keep multipliers at most 256.
      {0xFF00C800, 0x00000000, 256, 512, 256, 0x00019000},
  };
  for (const auto& c : cases) {
    FrameBuffer fb = MakeFrame(1, 1, 0, 0, c.dst);
    DrawTinted(fb, MakeFilledSprite(1, 1, c.src), 0, 0, 1, 1, 0, 0, c.mR, c.mG, c.mB);
    EXPECT_EQ(At(fb, 0, 0), c.expected) << std::hex << c.src;
  }
}

// The plain drawers stop at the lane's right edge, giving x 2..5 by y 1..3 = 12 pixels, while the
// tinted ones run on to W, giving x 2..7 by 3 rows = 18. Mirroring uses the unclipped rectangle,
// so x shows column w - 1 - (x - dx): with dx 0 and w 8, x 2 shows column 5. Clipping hides
// columns but must not shift the mirror axis.
TEST(LaneDrawers, ClipToTheLaneAndMirrorInsideTheRectangle) {
  LaneViewport lane;
  lane.left = 2;
  lane.width = 4;  // right edge 6
  lane.top = 1;
  lane.bottom = 4;
  const Sprite sprite = MakeIdSprite(8, 6);
  using Fn = std::function<void(FrameBuffer&)>;
  struct Case {
    const char* name;
    // Wrapping each call lets drawers with different parameter lists share one table. The lambdas
    // hold sprite and lane by reference, so both must stay alive until the loop has run.
    Fn draw;
    int changed;
    std::vector<Probe> probes;
  } cases[] = {
      {"plain",
       [&](FrameBuffer& fb) { DrawNote(fb, sprite, 0, 0, 8, 6, 0, 0, lane); },
       12,
       {{2, 1, 2, 1}, {5, 3, 5, 3}}},
      {"mirrored",
       [&](FrameBuffer& fb) { DrawNoteMirrored(fb, sprite, 0, 0, 8, 6, 0, 0, lane); },
       12,
       {{2, 1, 5, 1}, {5, 1, 2, 1}, {3, 3, 4, 3}}},
      {"mirrored column 0 at dx + w - 1",
       [&](FrameBuffer& fb) { DrawNoteMirrored(fb, sprite, 2, 1, 3, 1, 0, 0, lane); },
       3,
       {{4, 1, 0, 0}, {3, 1, 1, 0}, {2, 1, 2, 0}}},
      {"mirrored cut at the right edge",
       [&](FrameBuffer& fb) { DrawNoteMirrored(fb, sprite, 4, 1, 4, 1, 0, 0, lane); },
       2,
       {{5, 1, 2, 0}, {4, 1, 3, 0}}},
      {"tinted reaches the frame's right",
       [&](FrameBuffer& fb) { DrawNoteTinted(fb, sprite, 0, 0, 8, 6, 0, 0, 256, 256, 256, lane); },
       18,
       {{7, 2, 7, 2}}},
      {"tinted mirrored",
       [&](FrameBuffer& fb) {
         DrawNoteTintedMirrored(fb, sprite, 0, 0, 8, 6, 0, 0, 256, 256, 256, lane);
       },
       18,
       {{2, 1, 5, 1}, {7, 1, 0, 1}}},
      {"dx at W", [&](FrameBuffer& fb) { DrawNote(fb, sprite, 10, 0, 8, 6, 0, 0, lane); }, 0, {}},
  };
  for (const auto& c : cases) {
    FrameBuffer fb = MakeFrame(8, 6, 10, 6);
    c.draw(fb);
    EXPECT_EQ(CountChanged(fb), c.changed) << c.name;
    for (const Probe& p : c.probes) {
      // Alpha is masked off so that copying and tinting drawers can share the check; DrawTinted,
      // for one, stores 0 there even for an opaque pixel.
      EXPECT_EQ(At(fb, p.x, p.y) & 0xFFFFFF, Id(p.col, p.row) & 0xFFFFFF) << c.name;
    }
  }
  // A lane wider than the frame still never writes past W.
  LaneViewport wide{-5, -5, 100, 100, 105, 105, 0, 0};
  FrameBuffer fb = MakeFrame(8, 6, 10, 8);
  // Here x shows column 11 - (x + 1), so x 2 asks for column 8, which the sprite lacks, and x 7
  // shows column 3.
  DrawNoteMirrored(fb, sprite, -1, -1, 12, 12, 0, 0, wide);
  // Only the sprite's 8 columns exist: source columns 3..7 land on x 7..3, rows 1..5 on 0..4.
  EXPECT_EQ(CountChanged(fb), 5 * 5);
  EXPECT_EQ(At(fb, 7, 0), Id(3, 1));
}

// Scaling works in whole source pixels, each repeated over its step. At dx -1 with a step of 2,
// the first source pixel is dropped entirely, although half of it would be visible, and the second
// then starts at x 0. At dx 6 the room left is (8 - 6) / 2 = 1 source column. Pixels are copied as
// they are, alpha included.
TEST(DrawScaled, DoublesCopiesAndStopsAtTheEdges) {
  Sprite ab = MakeSprite(2, 1);
  ab.pixels[0] = 0xFF0000AA;
  ab.pixels[1] = 0xFF0000BB;
  struct Case {
    const char* name;
    int dx, dw, sw;
    std::vector<uint32_t> row;  // the first 10 pixels of the section's row 0
  } cases[] = {
      {"2x", 0, 4, 2, {0xFF0000AA, 0xFF0000AA, 0xFF0000BB, 0xFF0000BB, kFrameFill}},
      {"1:1", 1, 2, 2, {kFrameFill, 0xFF0000AA, 0xFF0000BB, kFrameFill}},
      {"3x", 0, 6, 2, {0xFF0000AA, 0xFF0000AA, 0xFF0000AA, 0xFF0000BB, 0xFF0000BB, 0xFF0000BB}},
      {"right edge",
       6,
       4,
       2,
       {kFrameFill, kFrameFill, kFrameFill, kFrameFill, kFrameFill, kFrameFill, 0xFF0000AA,
        0xFF0000AA, kFrameFill, kFrameFill}},
      {"negative dx skips source pixels", -1, 4, 2, {0xFF0000BB, 0xFF0000BB, kFrameFill}},
      {"shrink across the edge",
       7,
       1,
       2,
       {kFrameFill, kFrameFill, kFrameFill, kFrameFill, kFrameFill, kFrameFill, kFrameFill,
        0xFF0000AA, kFrameFill, kFrameFill}},
  };
  for (const auto& c : cases) {
    FrameBuffer fb = MakeFrame(8, 1, 10, 1);
    DrawScaled(fb, ab, c.dx, 0, c.dw, 1, 0, 0, c.sw, 1);
    // Only as many pixels as the case lists are compared, so the two columns past W get their own
    // checks after the loop.
    for (size_t x = 0; x < c.row.size(); ++x) EXPECT_EQ(At(fb, x, 0), c.row[x]) << c.name << x;
    EXPECT_EQ(At(fb, 8, 0), kFrameFill) << c.name;
    EXPECT_EQ(At(fb, 9, 0), kFrameFill) << c.name;
  }
  // Rows: doubled; crossing H the row count is (H - dy) / 2 = 2 source rows, and the section
  // below H is never touched.
  Sprite column = MakeIdSprite(1, 3);
  FrameBuffer fb = MakeFrame(2, 5, 2, 9);
  DrawScaled(fb, column, 0, 0, 2, 6, 0, 0, 1, 3);
  EXPECT_EQ(At(fb, 1, 0), Id(0, 0));
  EXPECT_EQ(At(fb, 1, 1), Id(0, 0));
  EXPECT_EQ(At(fb, 0, 2), Id(0, 1));
  EXPECT_EQ(At(fb, 0, 3), Id(0, 1));
  // Row 4 lies inside the frame but stays untouched: half a doubled source row is not drawn. That
  // leaves 2 columns by 4 rows, the 8 counted next.
  EXPECT_EQ(At(fb, 0, 4), kFrameFill);
  EXPECT_EQ(CountChanged(fb), 8);
  // Below the frame: nothing, however far below (the row walk must not start past H).
  FrameBuffer below = MakeFrame(4, 3, 4, 8);
  // With H at 3, the starts 3 and 5 would still fall inside the 8-row section and be counted,
  // while 5000 lies far outside the buffer.
  for (int dy : {3, 5, 5000}) DrawScaled(below, column, 0, dy, 2, 2, 0, 0, 1, 1);
  EXPECT_EQ(CountChanged(below), 0);
  // Degenerate sizes and a source rectangle past the picture draw only what exists.
  FrameBuffer empty = MakeFrame(4, 4);
  // A source width of 0 gives no usable step, so it has to be turned away before the scale is
  // worked out. The next two calls cover a zero target width and a source start beyond the 1 by 3
  // picture.
  DrawScaled(empty, column, 0, 0, 4, 4, 0, 0, 0, 3);
  DrawScaled(empty, column, 0, 0, 0, 4, 0, 0, 1, 3);
  DrawScaled(empty, column, 0, 0, 4, 4, 5, 5, 2, 2);
  EXPECT_EQ(CountChanged(empty), 0);
}

// The alpha used is (alpha + offset + 1) modulo 256. Offset 255 therefore changes nothing, and
// offset 0 adds one, which turns 255 into 0: the source vanishes and 100 * 255 >> 8 = 99 remains.
// Channels are clamped after the multiply, 128 * 512 >> 8 = 256 becoming 255, unlike DrawTinted,
// where the excess spills over.
TEST(DrawScaledTinted, AlphaOffsetAndClampedChannels) {
  struct Case {
    uint32_t src, dst;
    int mul, offset;
    uint32_t expected;
  } cases[] = {
      {0xFF808080, 0x00000000, 256, 255, 0x007F7F7F},  // offset 255 keeps alpha: 128*255>>8
      {0xFF808080, 0x00000000, 512, 255, 0x00FEFEFE},  // channel clamped to 255 then blended
      {0xFF808080, 0x00646464, 256, 0, 0x00636363},    // alpha 255 + 1 wraps to 0
      {0x7F808080, 0x00000000, 256, 0, 0x00404040},    // 127 + 1
      {0x00808080, 0x00646464, 256, 255, 0x00646464},  // transparent skipped
  };
  for (const auto& c : cases) {
    FrameBuffer fb = MakeFrame(2, 2, 0, 0, c.dst);
    // One source pixel is stretched to 2 by 2, and the check on the far corner shows that the
    // whole step was filled.
    DrawScaledTinted(fb, MakeFilledSprite(1, 1, c.src), 0, 0, 2, 2, 0, 0, 1, 1, c.mul, c.mul, c.mul,
                     c.offset);
    EXPECT_EQ(At(fb, 1, 1), c.expected) << std::hex << c.src << " " << c.mul;
  }
}

TEST(DrawLightened, AddsClampsFadesFromRowZero) {
  Sprite s = MakeSprite(3, 2);
  s.pixels[0] = 0xFFF01010;
  s.pixels[1] = 0x80000000;
  s.pixels[2] = 0x00FFFFFF;
  s.pixels[3] = 0xFF000000;
  FrameBuffer fb = MakeFrame(4, 3, 0, 0, 0);
  // Source row 1 lands on frame row 0 and its opaque black pixel on x 1, so the result is just the
  // offsets 32 and 16 at alpha 255; blue, at -32, is held at 0.
  DrawLightened(fb, 2, -1, 3, s, 1, 0, 32, 16, -32, 0);  // first row skipped by dy -1
  EXPECT_EQ(At(fb, 1, 0), static_cast<uint32_t>((32 * 255 >> 8) << 16 | (16 * 255 >> 8) << 8));
  FrameBuffer top = MakeFrame(4, 3, 0, 0, 0);
  DrawLightened(top, 1, 0, 3, s, 0, 0, 32, 16, -32, 55);
  // (255 clamped) * 200 >> 8, (16 + 16) * 200 >> 8, 0; alpha 128 - 55 = 73, then skip.
  EXPECT_EQ(At(top, 0, 0), 0x00C71900u);
  EXPECT_EQ(At(top, 1, 0), static_cast<uint32_t>((32 * 73 >> 8) << 16 | (16 * 73 >> 8) << 8));
  EXPECT_EQ(At(top, 2, 0), 0u);
  // The frame was filled with 0, so that is the value to count against. The third pixel has alpha
  // 0 and must not pick up the offsets.
  EXPECT_EQ(CountChanged(top, 0), 2);
}

// The destination is itself a sprite, so its alpha has to stay meaningful, where a frame blend
// clears it. The two alphas are added and capped: 128 + 200 = 328 becomes 255. Colours follow the
// usual blend, 255 * 128 >> 8 = 127.
TEST(ComposeSprite, AccumulatesAlphaAndClipsToTheDestination) {
  struct Case {
    uint32_t src, dst, expected;
  } cases[] = {
      {0x80FFFFFF, 0xC8000000, 0xFF7F7F7F},  // 128 over 200: alpha 255
      {0x80FFFFFF, 0x00000000, 0x807F7F7F},  // over 0: 128
      {0xFF123456, 0x40FFFFFF, 0xFF123456},  // opaque copies the word
      {0x00123456, 0x40FFFFFF, 0x40FFFFFF},  // transparent skipped
  };
  for (const auto& c : cases) {
    Sprite dest = MakeFilledSprite(1, 1, c.dst);
    ComposeSprite(1, 1, 0, dest, MakeFilledSprite(1, 1, c.src), 0, 0);
    EXPECT_EQ(dest.pixels[0], c.expected) << std::hex << c.src << " over " << c.dst;
  }
  const Sprite src = MakeIdSprite(6, 6);
  Sprite dest = MakeSprite(3, 4);
  ComposeSprite(10, 10, -1, dest, src, 1, 0);  // rows from 1, cut to 3 columns, 4 rows
  EXPECT_EQ(dest.pixels[0], Id(1, 1));
  EXPECT_EQ(dest.pixels[2], Id(3, 1));
  // Source columns start at 1 and rows at 1, so the destination's last pixel, column 2 of row 3,
  // takes column 3 of row 4.
  EXPECT_EQ(dest.pixels[3 * 3 + 2], Id(3, 4));
  Sprite bottomUp = MakeSprite(2, 2);
  // A positive biHeight means the rows are stored from the bottom up, and composing onto such a
  // sprite is refused.
  bottomUp.header.header.biHeight = 2;  // not a top-down destination: nothing
  ComposeSprite(2, 2, 0, bottomUp, src, 0, 0);
  EXPECT_EQ(bottomUp.pixels[0], 0u);
}

// Installing leaves the note pair mixed: the plain slot is mirrored and the tinted one is not, a
// state neither setting of SetLaneDrawers produces. Code that needs the pair to agree must call
// SetLaneDrawers after the install. The swap touches these two slots and leaves drawScaledTinted
// as it was.
TEST(BlitTable, InstalledSlotsAndLaneDrawerSwap) {
  BlitTable table;
  InstallBlitTable(table);
  EXPECT_EQ(table.drawScaledTinted, &DrawScaledTinted);
  EXPECT_EQ(table.drawNoteTinted, &DrawNoteTinted);
  EXPECT_EQ(table.drawSprite, &DrawSprite);
  EXPECT_EQ(table.drawNote, &DrawNoteMirrored);
  EXPECT_EQ(table.drawScaled, &DrawScaled);
  EXPECT_EQ(table.drawFaded, &DrawFaded);
  EXPECT_EQ(table.drawTinted, &DrawTinted);
  SetLaneDrawers(table, true);
  EXPECT_EQ(table.drawNoteTinted, &DrawNoteTintedMirrored);
  EXPECT_EQ(table.drawNote, &DrawNoteMirrored);
  SetLaneDrawers(table, false);
  EXPECT_EQ(table.drawNoteTinted, &DrawNoteTinted);
  EXPECT_EQ(table.drawNote, &DrawNote);
  EXPECT_EQ(table.drawScaledTinted, &DrawScaledTinted);
}

}  // namespace
}  // namespace kb

namespace kb {
namespace {

// Edges such as dx + w do not fit in an int here, and signed overflow is undefined in C++, so
// clipping must not form them as plain int sums. The frame is shared: the calls up to the later 4
// * 4 check must leave it untouched, so adding a visible draw earlier would upset the counts that
// follow.
TEST(BlitterExtremes, CoordinatesAtTheIntLimitsDrawOnlyWhatIsInside) {
  constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
  const Sprite s = test::MakeIdSprite(4, 4);
  LaneViewport lane{kMin, kMin, kMax, kMax, kMax, kMax, 0, 0};
  FrameBuffer fb = test::MakeFrame(8, 6, 10, 8);
  DrawSprite(fb, s, kMax, 0, kMax, kMax, 0, 0);
  DrawSprite(fb, s, kMin, kMin, kMax, kMax, kMin, kMin);
  DrawFaded(fb, s, 1, 1, kMax, kMax, kMax, kMax, kMin);
  // Column 0 belongs at 1 + kMax - 1 = kMax, so the visible x values ask for columns far beyond
  // the sprite's four.
  DrawNoteMirrored(fb, s, 1, 0, kMax, 1, 0, 0, lane);  // its column 0 lands far right
  DrawNoteTintedMirrored(fb, s, 1, 0, kMax, 1, 0, 0, 256, 256, 256, lane);
  DrawScaled(fb, s, kMin, kMin, kMax, kMax, 0, 0, 1, 1);
  DrawScaledTinted(fb, s, 0, 0, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax);
  DrawLightened(fb, kMax, kMin, kMax, s, kMin, kMin, kMax, kMax, kMax, kMin);
  EXPECT_EQ(test::CountChanged(fb), 0);

  // Crossing the edge, the column count is (W - dx) / (step >> 8): a step wider than what is
  // left of the frame draws no column at all.
  DrawScaled(fb, s, -1, -1, kMax, kMax, 0, 0, 4, 4);
  EXPECT_EQ(test::CountChanged(fb), 0);
  // Each of the 4 source columns would cover 262144 pixels, and 8 / 262144 is 0, so even a draw
  // starting inside the frame shows nothing.
  DrawScaled(fb, s, 0, 0, 1 << 20, 1 << 20, 0, 0, 4, 4);
  EXPECT_EQ(test::CountChanged(fb), 0);
  DrawScaled(fb, s, 4, 2, 8, 8, 0, 0, 4, 4);  // (8 - 4) / 2 = 2 columns, (6 - 2) / 2 = 2 rows
  EXPECT_EQ(test::CountChanged(fb), 4 * 4);
  // Source column 1 covers x 6 and 7 and source row 1 covers y 4 and 5, so the frame's last corner
  // shows pixel (1, 1).
  EXPECT_EQ(test::At(fb, 7, 5), test::Id(1, 1));
  Sprite dest = MakeSprite(2, 2);
  ComposeSprite(kMax, kMax, kMin, dest, s, kMin, kMax);
  // The huge extents are cut to the 2 by 2 destination, and the offset of -1 starts at source row
  // 1, so dest ends up holding source rows 1 and 2.
  ComposeSprite(kMax, kMax, -1, dest, s, 0, 0);
  EXPECT_EQ(dest.pixels[0], test::Id(0, 1));
  EXPECT_EQ(dest.pixels[3], test::Id(1, 2));

  FrameBuffer text = test::MakeFrame(20, 14);
  const Sprite font = test::MakeIdSprite(96, 84);
  // Starting three below the int limit, a text position overflows as soon as it moves on by four
  // or more.
  DrawFontText(text, TextFallback{}, 12, font, kMax - 3, 0, "\\4    AB", 8);
  DrawFontText(text, TextFallback{}, kMax, font, 0, 0, "\\3xxA", kMax);
  DrawDigits(text, TextFallback{}, kMax, kMax, font, 0, "999", kMax);
  DrawFontTextStretched(text, TextFallback{}, kMax, kMax, font, kMin, 0, "\\1A", kMax, kMax);
  EXPECT_EQ(test::CountChanged(text), 0);
}

}  // namespace
}  // namespace kb
