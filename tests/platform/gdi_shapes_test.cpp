/*
 * Draws GDI-style shapes into tiny pixel arrays and checks single pixels and exact counts. Each
 * canvas starts filled with a marker whose top byte is set, while the drawing colours have that
 * byte zero, so a painted pixel cannot be mistaken for an untouched one. Pen, brush and current
 * position live in the device context and carry over from one call to the next, so the order of
 * calls within a test matters. The last test repeats the calls with coordinates at the limits of
 * int.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi.h"

namespace kb {
namespace {

constexpr uint32_t kUntouched = 0xFF123456;  // alpha set: drawing must clear it

// Owns the pixels that its device context draws into. Drawing through dc must show up in pixels,
// so the vector must not be resized after construction, and a copied Canvas would still draw into
// the original's storage.
struct Canvas {
  std::vector<uint32_t> pixels;
  DeviceContext dc;
  Canvas(int w, int h) : pixels(static_cast<size_t>(w) * h, kUntouched) {
    SelectBitmap(dc, pixels.data(), w, h);
  }
  // Rows lie one after another from the top. There is no bounds check, so callers must stay inside
  // the canvas.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * dc.width + x]; }
  int Count(uint32_t value) const {
    int n = 0;
    for (uint32_t p : pixels) n += p == value;
    return n;
  }
};

TEST(GdiPatBlt, FillsClippedRectangleBlackOrWhiteWithAlphaZero) {
  // Each count is the part of the rectangle left after clipping to 4 by 3. The second case spans
  // columns -2..1 and rows -2..0, which leaves columns 0 and 1 of row 0.
  struct Case {
    int x, y, w, h;
    RasterOp op;
    uint32_t colour;
    int expectedCount;
  } cases[] = {
      {1, 1, 2, 2, RasterOp::Blackness, 0x000000, 4},
      {-2, -2, 4, 3, RasterOp::Whiteness, 0xFFFFFF, 2},  // only (0,0) and (1,0)
      {3, 2, 10, 10, RasterOp::Blackness, 0x000000, 1},  // the bottom-right pixel only
      {0, 0, 0, 5, RasterOp::Whiteness, 0xFFFFFF, 0},
      {5, 0, 3, 3, RasterOp::Blackness, 0x000000, 0},  // fully outside
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 3);
    PatBlt(canvas.dc, c.x, c.y, c.w, c.h, c.op);
    EXPECT_EQ(canvas.Count(c.colour), c.expectedCount) << c.x << "," << c.y;
    EXPECT_EQ(canvas.Count(kUntouched), 12 - c.expectedCount);
  }
}

TEST(GdiRectangle, PenOutlineBrushInsideAndNullPenOneSmaller) {
  Canvas canvas(6, 5);
  canvas.dc.pen = {PenStyle::Solid, 1, Rgb(255, 0, 0)};
  canvas.dc.brush = {false, Rgb(0, 0, 255)};
  Rectangle(canvas.dc, 1, 1, 5, 4);  // covers columns 1..4, rows 1..3
  EXPECT_EQ(canvas.At(1, 1), 0xFF0000u);
  EXPECT_EQ(canvas.At(4, 3), 0xFF0000u);
  EXPECT_EQ(canvas.At(2, 2), 0x0000FFu);
  EXPECT_EQ(canvas.At(3, 2), 0x0000FFu);
  EXPECT_EQ(canvas.At(0, 0), kUntouched);
  EXPECT_EQ(canvas.At(5, 4), kUntouched);
  // The covered area is 4 by 3, or 12 pixels, less the 2 by 1 inside that the brush fills.
  EXPECT_EQ(canvas.Count(0xFF0000), 10);

  Canvas nullPen(6, 5);
  nullPen.dc.pen = {PenStyle::Null, 1, 0};
  nullPen.dc.brush = {false, Rgb(20, 20, 20)};
  Rectangle(nullPen.dc, 0, 0, 4, 3);
  // Without a pen the fill also loses the last column and row: the box 0,0,4,3 fills columns 0..2
  // and rows 0..1, hence 3 * 2.
  EXPECT_EQ(nullPen.Count(Rgb(20, 20, 20)), 3 * 2);
  EXPECT_EQ(nullPen.At(2, 1), Rgb(20, 20, 20));
  EXPECT_EQ(nullPen.At(3, 0), kUntouched);

  Canvas hollow(6, 5);
  hollow.dc.brush.hollow = true;
  hollow.dc.pen = {PenStyle::Solid, 1, Rgb(1, 2, 3)};
  Rectangle(hollow.dc, -2, -2, 20, 20);  // outline entirely outside: nothing, no fault
  EXPECT_EQ(hollow.Count(kUntouched), 30);
}

TEST(GdiEllipse, HollowOutlineTouchesBoundsAndLeavesInside) {
  Canvas canvas(12, 10);
  canvas.dc.pen = {PenStyle::Solid, 1, Rgb(9, 9, 9)};
  canvas.dc.brush.hollow = true;
  Ellipse(canvas.dc, 1, 1, 12, 10);  // columns 1..11, rows 1..9, centre (6, 5)
  EXPECT_EQ(canvas.At(6, 1), Rgb(9, 9, 9));
  EXPECT_EQ(canvas.At(6, 9), Rgb(9, 9, 9));
  EXPECT_EQ(canvas.At(1, 5), Rgb(9, 9, 9));
  EXPECT_EQ(canvas.At(11, 5), Rgb(9, 9, 9));
  EXPECT_EQ(canvas.At(6, 5), kUntouched);
  EXPECT_EQ(canvas.At(1, 1), kUntouched);
  EXPECT_EQ(canvas.At(11, 9), kUntouched);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(canvas.At(x, 0), kUntouched);

  // Drawn over the first outline on the same canvas: a solid brush now fills the centre, while the
  // corners of the bounding box must stay outside the curve.
  canvas.dc.brush = {false, Rgb(7, 7, 7)};
  Ellipse(canvas.dc, 1, 1, 12, 10);
  EXPECT_EQ(canvas.At(6, 5), Rgb(7, 7, 7));
  EXPECT_EQ(canvas.At(1, 1), kUntouched);
}

TEST(GdiLine, EndPointExcludedAndWidePenCentred) {
  Canvas canvas(5, 6);
  canvas.dc.pen = {PenStyle::Solid, 1, Rgb(1, 1, 1)};
  MoveToEx(canvas.dc, 0, 0);
  LineTo(canvas.dc, 4, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(canvas.At(i, i), Rgb(1, 1, 1)) << i;
  EXPECT_EQ(canvas.At(4, 4), kUntouched);
  // The current position moves to the end point although that pixel is not drawn, so a following
  // LineTo starts there without leaving a gap.
  EXPECT_EQ(canvas.dc.currentX, 4);

  Canvas strip(4, 6);
  // Width 3 around column 2 covers columns 1..3, one on each side, and leaves column 0 alone.
  strip.dc.pen = {PenStyle::Solid, 3, Rgb(250, 210, 80)};
  MoveToEx(strip.dc, 2, 0);
  LineTo(strip.dc, 2, 6);
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(strip.At(0, y), kUntouched) << y;
    for (int x = 1; x < 4; ++x) EXPECT_EQ(strip.At(x, y), Rgb(250, 210, 80)) << x << "," << y;
  }

  Canvas none(3, 3);
  none.dc.pen = {PenStyle::Null, 1, 0};
  MoveToEx(none.dc, 0, 1);
  LineTo(none.dc, 3, 1);
  EXPECT_EQ(none.Count(kUntouched), 9);
}

TEST(GdiBitBlt, CopiesWholeWordsClippedToBothBitmaps) {
  Canvas src(3, 3);
  // Gives every source pixel its own value, with a non-zero top byte from the second on (pixel 4
  // is 0x04000004), so a copy that cleared the top byte or took the wrong pixel would show.
  for (int i = 0; i < 9; ++i) src.pixels[i] = 0x01000000u * i + i;
  Canvas dst(4, 4);
  // The target spans columns -1..1 and rows 2..4, of which columns 0..1 and rows 2..3 are inside.
  // The source origin must shift with the clipped edge, so target (0,2) takes source (1,0), and
  // four pixels change in all.
  BitBlt(dst.dc, -1, 2, 3, 3, src.dc, 0, 0);  // source column 0 falls left, row 2 falls below
  EXPECT_EQ(dst.At(0, 2), src.At(1, 0));
  EXPECT_EQ(dst.At(1, 3), src.At(2, 1));
  EXPECT_EQ(dst.Count(kUntouched), 16 - 4);
  BitBlt(dst.dc, 0, 0, 5, 5, src.dc, 2, 2);  // one source pixel left in range
  EXPECT_EQ(dst.At(0, 0), src.At(2, 2));
  EXPECT_EQ(dst.At(1, 0), kUntouched);
}

}  // namespace
}  // namespace kb

namespace kb {
namespace {

// Coordinates can come from settings files: the extremes must neither fault nor spin.
TEST(GdiExtremes, HugeCoordinatesClipQuicklyAndExactly) {
  constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
  Canvas canvas(4, 3);
  canvas.dc.pen = {PenStyle::Solid, 1, Rgb(5, 5, 5)};
  canvas.dc.brush.hollow = true;
  Ellipse(canvas.dc, kMin, kMin, kMax, kMax);  // the outline passes far outside
  Rectangle(canvas.dc, kMin, kMin, kMax, kMax);
  // The right edge, kMax - 1 + kMax, does not fit in 32 bits. Wrapped round, it could clip
  // wrongly, so the edge needs wider arithmetic or an equivalent check.
  PatBlt(canvas.dc, kMax - 1, 0, kMax, 1, RasterOp::Whiteness);
  PatBlt(canvas.dc, kMin, kMin, 2, 2, RasterOp::Whiteness);
  MoveToEx(canvas.dc, kMin, kMin);
  LineTo(canvas.dc, kMin, kMax);
  BitBlt(canvas.dc, kMin, kMin, kMax, kMax, canvas.dc, kMax, kMax);
  // None of the calls above reaches the canvas, so one count after them covers them all.
  EXPECT_EQ(canvas.Count(kUntouched), 12);

  // A line across the whole int range passes the canvas on its middle row.
  MoveToEx(canvas.dc, kMin, 0);
  // The x distance is 2^32 - 1, too large for int. Columns 0..3 lie almost exactly halfway along
  // it, where y has gone from 0 to about 1, so row 1 gets four pixels and the other eight stay.
  LineTo(canvas.dc, kMax, 2);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, 1), Rgb(5, 5, 5)) << x;
  EXPECT_EQ(canvas.Count(kUntouched), 8);

  canvas.dc.brush = {false, Rgb(6, 6, 6)};
  Rectangle(canvas.dc, kMin, kMin, kMax, kMax);  // inside covers everything
  // The fill also covers the four line pixels from before, because the outline lies far outside
  // and only the brush reaches the canvas.
  EXPECT_EQ(canvas.Count(Rgb(6, 6, 6)), 12);
  canvas.dc.pen.width = kMax;  // absurd pens are held to a sane width
  MoveToEx(canvas.dc, 1, 1);
  LineTo(canvas.dc, 2, 1);
  // Even the reduced width is enough for a one-pixel line at (1,1) to cover the whole 4 by 3
  // canvas.
  EXPECT_EQ(canvas.Count(Rgb(5, 5, 5)), 12);
}

}  // namespace
}  // namespace kb
