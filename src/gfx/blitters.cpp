/*
 * Draws sprites into the frame buffer by blending, fading or tinting, and composes one sprite onto
 * another. A frame drawer gets its target from TargetOf, leaves early if there is nothing to draw,
 * and has ClipWalk cut the rectangle to the frame or lane and to the source. The surviving walk
 * goes either through RowsOf to a row kernel or, for multipliers that TintRule::Fits rejects,
 * through Apply pixel by pixel. ComposeSprite clips the same way but runs its own loop, because it
 * also keeps an alpha channel in the destination. The last two functions fill the table of
 * function pointers through which drawers can be swapped.
 */
#include "gfx/blitters.h"

#include "gfx/blend_row.h"
#include "gfx/blit_walk.h"

namespace kb {

using blit::Apply;
using blit::Blend;
using blit::ClipWalk;
using blit::Target;
using blit::TargetOf;
using blit::Walk;

namespace {

// The rows of a clipped walk as the row kernels take them. Mirrored walks run the source
// columns right to left inside [dx, dx + w): the run's leftmost destination column is
// dx + w - c1.
blit::Rows RowsOf(const Target& t, const Sprite& sprite, SourceBounds src, int dx, int dy, int w,
                  int sx, int sy, const Walk& walk, bool mirrored) {
  // With dx 10, w 8 and a walk of columns 0 to 5, mirrored offsets 0..4 land on columns 17 down to
  // 13, so left is 10 + 8 - 5 = 13.
  const long long left = mirrored ? static_cast<long long>(dx) + w - walk.c1
                                  : static_cast<long long>(dx) + walk.c0;
  blit::Rows rows;
  // The pointers are formed only after clipping, and the walk must not be empty: ClipWalk keeps c0
  // >= -sx and r0 >= -sy, so both sums are non-negative even when sx or sy is negative. An empty
  // walk is all zeros and gives no such guarantee. In the mirrored case this is still the lowest
  // source column of the run.
  rows.from = sprite.pixels.get() + static_cast<size_t>(sy + walk.r0) * src.stride + (sx + walk.c0);
  rows.fromStride = src.stride;
  rows.to = t.pixels + static_cast<size_t>(dy + walk.r0) * t.stride + static_cast<size_t>(left);
  rows.toStride = t.stride;
  rows.n = walk.c1 - walk.c0;
  rows.rows = walk.r1 - walk.r0;
  rows.mirrored = mirrored;
  return rows;
}

// Unmirrored form: w only matters for finding the mirrored left edge, so 0 is passed for it.
blit::Rows RowsOf(const Target& t, const Sprite& sprite, SourceBounds src, int dx, int dy, int sx,
                  int sy, const Walk& walk) {
  return RowsOf(t, sprite, src, dx, dy, 0, sx, sy, walk, false);
}

// Multiplied channels assembled with +, as the tint rule states (a multiplier above 256
// spills into the next byte).
inline uint32_t TintWord(long long r, long long g, long long b) {
  // A green of 510 is 0x1FE, so its ninth bit adds 1 to the red byte; with | it would be lost
  // whenever that bit of red is already set.
  return (static_cast<uint32_t>(r) << 16) + (static_cast<uint32_t>(g) << 8) +
         static_cast<uint32_t>(b);
}

// Per-pixel tint for Apply. The multipliers are 64-bit because an int multiplied by a channel and
// an alpha weight can exceed 32 bits.
struct TintOp {
  long long mR, mG, mB;
  void operator()(uint32_t s, uint32_t& d) const {
    const uint32_t a = s >> 24;
    if (a == 0) return;
    const long long sr = (s >> 16) & 0xFF, sg = (s >> 8) & 0xFF, sb = s & 0xFF;
    if (a == 255) {
      d = TintWord((mR * sr) >> 8, (mG * sg) >> 8, (mB * sb) >> 8);
      return;
    }
    // The blend comes first and the multiplier then scales the whole result, destination share
    // included; one shift by 16 covers both divisions by 256. With multiplier 128, source 200,
    // alpha 128 and destination 100: 200 * 128 + 100 * 127 = 38300, times 128, shifted by 16,
    // gives 74.
    const long long b = 255 - a;
    const long long dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
    d = TintWord((mR * (sr * a + dr * b)) >> 16, (mG * (sg * a + dg * b)) >> 16,
                 (mB * (sb * a + db * b)) >> 16);
  }
};

// The frame clip of the plain, faded and tinted blitters.
template <typename Op>
int FrameBlit(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
              Op op) {
  const Target t = TargetOf(fb);
  // A null frame buffer has width 0 here. A negative dx passes this test, but the clip then has
  // equal column limits and yields an empty walk.
  if (dx >= t.width || !sprite.pixels) return 0;
  const SourceBounds src = BoundsOf(sprite);
  // Clipping moves source and destination together: dx -3 with w 10 and sx 0 gives c0 = 3, so
  // source column 3 lands on frame column 0.
  const Walk walk = ClipWalk(dx, dy, w, h, sx, sy, 0, t.width, 0, t.height, src);
  if (!walk.Empty()) Apply(t, sprite, src, dx, dy, w, sx, sy, walk, false, op);
  return 0;
}

// Lane clip: rows to the lane, columns from the lane's left to rightEdge, never beyond the
// frame.
// draw(target, bounds, walk) runs once the walk is clipped and not empty.
template <typename Draw>
int LaneWalk(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
             const LaneViewport& lane, long long rightEdge, bool mirrored, Draw draw) {
  const Target t = TargetOf(fb);
  if (dx >= t.width || !sprite.pixels) return 0;
  const SourceBounds src = BoundsOf(sprite);
  // If the lane lies wholly off the frame, a minimum ends up at or above its maximum and ClipWalk
  // returns an empty walk, so no separate test is needed.
  const long long xMin = std::max<long long>(lane.left, 0);
  const long long xMax = std::min<long long>(rightEdge, t.width);
  const long long yMin = std::max<long long>(lane.top, 0);
  const long long yMax = std::min<long long>(lane.bottom, t.height);
  Walk walk;
  if (!mirrored) {
    walk = ClipWalk(dx, dy, w, h, sx, sy, xMin, xMax, yMin, yMax, src);
  } else {
    // Source offset k lands at dx + w - 1 - k: mirror the column limits.
    const long long end = static_cast<long long>(dx) + w;
    // Passing 0 for dx makes ClipWalk take the limits as source offsets. With dx 10, w 8 and
    // columns 12 to 16 allowed, end is 18 and the offsets are 2 to 6, which land on columns 15
    // down to 12.
    walk = ClipWalk(0, dy, w, h, sx, sy, end - xMax, end - xMin, yMin, yMax, src);
  }
  if (!walk.Empty()) draw(t, src, walk);
  return 0;
}

// Lane draws by the tint rule: the row kernels for multipliers in their range, the pixel walk
// for the rest.
int LaneTinted(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
               int mulR, int mulG, int mulB, const LaneViewport& lane, bool mirrored) {
  // The right edge is the frame's, not the lane's, so a tinted draw may run past lane.left +
  // lane.width; LaneWalk still cuts it to the target width.
  return LaneWalk(fb, sprite, dx, dy, w, h, sx, sy, lane, fb.width, mirrored,
                  [&](const Target& t, SourceBounds src, const Walk& walk) {
                    if (blit::TintRule::Fits(mulR, mulG, mulB)) {
                      blit::TintRows(RowsOf(t, sprite, src, dx, dy, w, sx, sy, walk, mirrored),
                                     {mulR, mulG, mulB});
                    } else {
                      Apply(t, sprite, src, dx, dy, w, sx, sy, walk, mirrored,
                            TintOp{mulR, mulG, mulB});
                    }
                  });
}

}  // namespace

// The plain blend over whole rows at once.
void BlendWalk(const Target& t, const Sprite& sprite, SourceBounds src, int dx, int dy, int sx,
               int sy, const Walk& walk) {
  // The caller must have ruled out an empty walk, since RowsOf forms pointers from it.
  blit::BlendRows(RowsOf(t, sprite, src, dx, dy, sx, sy, walk));
}

// The faded rule over the rectangle clipped to the frame.
int FadeBlit(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
             const blit::FadeRule& rule) {
  const Target t = TargetOf(fb);
  if (dx >= t.width || !sprite.pixels) return 0;
  const SourceBounds src = BoundsOf(sprite);
  const Walk walk = ClipWalk(dx, dy, w, h, sx, sy, 0, t.width, 0, t.height, src);
  if (!walk.Empty()) blit::FadeRows(RowsOf(t, sprite, src, dx, dy, sx, sy, walk), rule);
  return 0;
}

int DrawSprite(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx,
               int sy) {
  const Target t = TargetOf(fb);
  if (dx >= t.width || !sprite.pixels) return 0;
  const SourceBounds src = BoundsOf(sprite);
  const Walk walk = ClipWalk(dx, dy, w, h, sx, sy, 0, t.width, 0, t.height, src);
  if (!walk.Empty()) BlendWalk(t, sprite, src, dx, dy, sx, sy, walk);
  return 0;
}

int DrawFaded(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
              int fade) {
  return FadeBlit(fb, sprite, dx, dy, w, h, sx, sy, blit::FadeRule::Of(fade));
}

int DrawTinted(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
               int mulR, int mulG, int mulB) {
  // Both paths clip to the same frame rectangle; only the way the pixels are computed differs.
  if (!blit::TintRule::Fits(mulR, mulG, mulB))
    return FrameBlit(fb, sprite, dx, dy, w, h, sx, sy, TintOp{mulR, mulG, mulB});
  const Target t = TargetOf(fb);
  if (dx >= t.width || !sprite.pixels) return 0;
  const SourceBounds src = BoundsOf(sprite);
  const Walk walk = ClipWalk(dx, dy, w, h, sx, sy, 0, t.width, 0, t.height, src);
  if (!walk.Empty()) blit::TintRows(RowsOf(t, sprite, src, dx, dy, sx, sy, walk), {mulR, mulG, mulB});
  return 0;
}

int DrawNote(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
             const LaneViewport& lane) {
  const Target t = TargetOf(fb);
  if (dx >= t.width || !sprite.pixels) return 0;
  const SourceBounds src = BoundsOf(sprite);
  // The lane's right edge is summed in 64 bits so that it cannot overflow an int. A lane at 100
  // with width 200 on a target 250 wide allows columns 100 to 249.
  const Walk walk =
      ClipWalk(dx, dy, w, h, sx, sy, std::max<long long>(lane.left, 0),
               std::min<long long>(static_cast<long long>(lane.left) + lane.width, t.width),
               std::max<long long>(lane.top, 0), std::min<long long>(lane.bottom, t.height), src);
  if (!walk.Empty()) BlendWalk(t, sprite, src, dx, dy, sx, sy, walk);
  return 0;
}

int DrawNoteMirrored(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx,
                     int sy, const LaneViewport& lane) {
  // Passes the same right edge as DrawNote, so both orientations cover the same lane columns;
  // LaneWalk turns the limits into source offsets.
  return LaneWalk(fb, sprite, dx, dy, w, h, sx, sy, lane,
                  static_cast<long long>(lane.left) + lane.width, true,
                  [&](const Target& t, SourceBounds src, const Walk& walk) {
                    blit::BlendRows(RowsOf(t, sprite, src, dx, dy, w, sx, sy, walk, true));
                  });
}

int DrawNoteTinted(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx,
                   int sy, int mulR, int mulG, int mulB, const LaneViewport& lane) {
  return LaneTinted(fb, sprite, dx, dy, w, h, sx, sy, mulR, mulG, mulB, lane, false);
}

int DrawNoteTintedMirrored(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h,
                           int sx, int sy, int mulR, int mulG, int mulB, const LaneViewport& lane) {
  return LaneTinted(fb, sprite, dx, dy, w, h, sx, sy, mulR, mulG, mulB, lane, true);
}

int DrawLightened(FrameBuffer& fb, int rows, int dy, int w, const Sprite& sprite, int dx, int sx,
                  int addR, int addG, int addB, int fade) {
  // The source row is fixed at 0, so a dy of -2 starts reading at row 2 and draws it on frame row
  // 0.
  return FadeBlit(fb, sprite, dx, dy, w, rows, sx, 0, blit::FadeRule::Of(fade, addR, addG, addB));
}

int ComposeSprite(int rows, int w, int destRow, Sprite& dest, const Sprite& src, int sx, int sy) {
  // The header width is also the destination's row stride in the loop below, so it must be
  // positive before any row is addressed.
  const int destWidth = dest.header.header.biWidth;
  if (destWidth <= 0 || !dest.pixels || !src.pixels) return 0;
  w = std::min(w, destWidth);
  // Destinations are top-down; their readable rows also bound the walk.
  const long long destHeight = std::min<long long>(
      -static_cast<long long>(dest.header.header.biHeight), BoundsOf(dest).rows);
  const SourceBounds from = BoundsOf(src);
  // A top-down bitmap stores a negative biHeight, which the negation above turns into a row count.
  // A positive biHeight gives a negative limit, so the walk is empty and nothing is drawn. The
  // destination column is 0, which is why the loop can index d by c directly.
  const Walk walk = ClipWalk(0, destRow, w, rows, sx, sy, 0, destWidth, 0, destHeight, from);
  if (walk.Empty()) return 0;
  uint32_t* out = dest.pixels.get();
  const uint32_t* in = src.pixels.get();
  for (int r = walk.r0; r < walk.r1; ++r) {
    const uint32_t* s = in + static_cast<size_t>(sy + r) * from.stride;
    uint32_t* d = out + static_cast<size_t>(destRow + r) * destWidth;
    for (int c = walk.c0; c < walk.c1; ++c) {
      const uint32_t p = s[sx + c];
      const uint32_t a = p >> 24;
      if (a == 255) {
        d[c] = p;
      } else if (a != 0) {
        // Alphas add up and stop at 255: 100 over 50 gives 150, 100 over 200 gives 255. Blend
        // returns alpha byte 0, so the sum can simply be OR-ed in. The colours are weighted by the
        // source alpha alone, so 200 at alpha 128 over an all-zero pixel becomes 100.
        const uint32_t alpha = std::min<uint32_t>(255, a + (d[c] >> 24));
        d[c] = Blend(p, d[c], a) | (alpha << 24);
      }
    }
  }
  return 0;
}

// Sets all seven slots, so running it after SetLaneDrawers discards that choice and leaves slot 1
// unmirrored and slot 3 mirrored.
void InstallBlitTable(BlitTable& table) {
  table.drawScaledTinted = DrawScaledTinted;
  table.drawNoteTinted = DrawNoteTinted;
  table.drawSprite = DrawSprite;
  table.drawNote = DrawNoteMirrored;
  table.drawScaled = DrawScaled;
  table.drawFaded = DrawFaded;
  table.drawTinted = DrawTinted;
}

// Changes both lane slots in one call so that tinted and plain notes face the same way; the other
// slots keep their values.
void SetLaneDrawers(BlitTable& table, bool mirrored) {
  table.drawNoteTinted = mirrored ? DrawNoteTintedMirrored : DrawNoteTinted;
  table.drawNote = mirrored ? DrawNoteMirrored : DrawNote;
}

}  // namespace kb
