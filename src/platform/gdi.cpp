/*
 * Draws rectangles, ellipses, lines, copies and text into a borrowed 32-bit buffer. Fills and pen
 * points all end in FillSpan, which does the exact clipping and clears the alpha byte; BitBlt
 * clips its own rectangle and text is left to the font. Loops over outlines are first cut down to
 * the range near the bitmap, so huge coordinates cost no extra steps. A bitmap has to be selected
 * before anything shows, and LineTo starts from the position that MoveToEx or the previous line
 * left in the context.
 */
#include "platform/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kb {

namespace {

using Wide = long long;  // coordinates may come from files: sums are done in 64 bits

// Fills the half-open area [x0, x1) x [y0, y1). An empty or inverted range draws nothing, so
// callers can pass a shrunken inside without checking it.
void FillSpan(DeviceContext& dc, Wide x0, Wide y0, Wide x1, Wide y1, uint32_t colour) {
  x0 = std::max<Wide>(x0, 0);
  y0 = std::max<Wide>(y0, 0);
  x1 = std::min<Wide>(x1, dc.width);
  y1 = std::min<Wide>(y1, dc.height);
  if (!dc.pixels || x0 >= x1 || y0 >= y1) return;
  for (Wide y = y0; y < y1; ++y) {
    uint32_t* row = dc.pixels + static_cast<size_t>(y) * dc.width;
    std::fill(row + x0, row + x1, colour & 0xFFFFFF);
  }
}

// A width of zero or less still draws one pixel.
int PenWidth(const DeviceContext& dc) {
  return std::clamp(dc.pen.width, 1, 1 << 16);
}

// One point of the pen: a square of the pen's width centred on (x, y).
void PlotPen(DeviceContext& dc, Wide x, Wide y) {
  if (dc.pen.style == PenStyle::Null) return;
  const int w = PenWidth(dc);
  // An even width reaches one pixel further right and down: at x = 10, width 3 covers 9 to 11 and
  // width 4 covers 9 to 12.
  const Wide x0 = x - (w - 1) / 2, y0 = y - (w - 1) / 2;
  FillSpan(dc, x0, y0, x0 + w, y0 + w, dc.pen.colour);
}

// The part of [from, to) where a pen point can still touch [0, size).
void ClipRange(Wide& from, Wide& to, int size, int pen) {
  // A whole pen width of margin is more than the pen can reach; FillSpan trims the rest.
  from = std::max<Wide>(from, -pen);
  to = std::min<Wide>(to, static_cast<Wide>(size) + pen);
}

}  // namespace

// Null pixels or a negative size become an empty bitmap. Rows must follow each other without
// padding, as the width is also the stride.
void SelectBitmap(DeviceContext& dc, uint32_t* pixels, int width, int height) {
  dc.pixels = pixels;
  dc.width = pixels ? std::max(width, 0) : 0;
  dc.height = pixels ? std::max(height, 0) : 0;
}

// The pen and the brush play no part here.
void PatBlt(DeviceContext& dc, int x, int y, int w, int h, RasterOp op) {
  if (w <= 0 || h <= 0) return;
  FillSpan(dc, x, y, static_cast<Wide>(x) + w, static_cast<Wide>(y) + h,
           op == RasterOp::Whiteness ? 0xFFFFFF : 0);
}

// Corners may come in either order. For 2 to 6 with a pen of width 1, the outline lies on 2 and 5
// and the brush fills 3 to 4; with the null pen it fills 2 to 4.
void Rectangle(DeviceContext& dc, int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const Wide l = left, t = top, r = right, b = bottom;
  if (dc.pen.style == PenStyle::Null) {
    if (!dc.brush.hollow) FillSpan(dc, l, t, r - 1, b - 1, dc.brush.colour);
    return;
  }
  // Filled before the outline, because a pen wider than 1 also covers part of the inside.
  if (!dc.brush.hollow) FillSpan(dc, l + 1, t + 1, r - 1, b - 1, dc.brush.colour);
  if (r - l <= 0 || b - t <= 0) return;
  const int pen = PenWidth(dc);
  Wide x0 = l, x1 = r, y0 = t, y1 = b;
  ClipRange(x0, x1, dc.width, pen);
  ClipRange(y0, y1, dc.height, pen);
  for (Wide x = x0; x < x1; ++x) {
    PlotPen(dc, x, t);
    PlotPen(dc, x, b - 1);
  }
  for (Wide y = y0; y < y1; ++y) {
    PlotPen(dc, l, y);
    PlotPen(dc, r - 1, y);
  }
}

void Ellipse(DeviceContext& dc, int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const Wide l = left, t = top, r = right, b = bottom;
  if (r - l <= 0 || b - t <= 0) return;
  // Measured between pixel centres, hence the - 1: from 0 to 5 the centre is 2 and the radius 2,
  // touching columns 0 to 4.
  const double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
  const double rx = (r - l - 1) / 2.0, ry = (b - t - 1) / 2.0;
  // Half the chord at distance u from the centre, as a fraction of the radius. The max keeps
  // rounding from handing sqrt a negative number.
  auto half = [](double radius, double u) {
    return radius * std::sqrt(std::max(0.0, 1.0 - u * u));
  };
  auto near = [](double v) { return static_cast<Wide>(std::llround(v)); };
  const int pen = PenWidth(dc);
  // Inside first, then the outline over it, found by rows and by columns so it has no gaps.
  Wide y0 = t, y1 = b;
  ClipRange(y0, y1, dc.height, pen);
  for (Wide y = y0; y < y1; ++y) {
    // An ellipse one row high has ry = 0; it takes the full width instead of dividing by zero.
    const double span = ry > 0 ? half(rx, (y - cy) / ry) : rx;
    const Wide xa = near(cx - span), xb = near(cx + span);
    if (!dc.brush.hollow) FillSpan(dc, xa + 1, y, xb, y + 1, dc.brush.colour);
    PlotPen(dc, xa, y);
    PlotPen(dc, xb, y);
  }
  Wide x0 = l, x1 = r;
  ClipRange(x0, x1, dc.width, pen);
  // Near the top and bottom the edge moves several columns per row, which the row pass leaves
  // open; walking the columns closes it.
  for (Wide x = x0; x < x1; ++x) {
    const double span = rx > 0 ? half(ry, (x - cx) / rx) : ry;
    PlotPen(dc, x, near(cy - span));
    PlotPen(dc, x, near(cy + span));
  }
}

void MoveToEx(DeviceContext& dc, int x, int y) {
  dc.currentX = x;
  dc.currentY = y;
}

void LineTo(DeviceContext& dc, int x, int y) {
  // Along the major axis step i lands on minor = start + round(i * dMinor / dMajor); only the
  // steps whose major coordinate can touch the bitmap are walked.
  const Wide x0 = dc.currentX, y0 = dc.currentY, dx = Wide{x} - x0, dy = Wide{y} - y0;
  // The position moves even when nothing is drawn, as with the null pen, so the next line starts
  // in the right place.
  dc.currentX = x;
  dc.currentY = y;
  // Stepping along the longer axis leaves no gaps, since the other coordinate changes by at most
  // one per step.
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const Wide major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const Wide steps = std::llabs(major);
  if (steps == 0 || dc.pen.style == PenStyle::Null) return;
  const Wide dir = major > 0 ? 1 : -1;
  const Wide start = xMajor ? x0 : y0, other = xMajor ? y0 : x0;
  const int size = xMajor ? dc.width : dc.height, pen = PenWidth(dc);
  // Steps i in [0, steps) with start + dir * i inside [-pen, size + pen).
  Wide first = 0, last = steps;
  // Each point is computed from i alone, so skipping steps doesn't shift the line. From -1000
  // rightwards with pen 1 and width 640, i runs from 999 up to at most 1640.
  if (dir > 0) {
    first = std::max<Wide>(first, -pen - start);
    last = std::min<Wide>(last, size + pen - start);
  } else {
    first = std::max<Wide>(first, start - (size + pen) + 1);
    last = std::min<Wide>(last, start + pen + 1);
  }
  for (Wide i = first; i < last; ++i) {
    // Rounded half away from zero; the product needs more than 64 bits at the extremes.
    const __int128 num = static_cast<__int128>(2 * i) * minor;
    // For dx = 4 and dy = 2 the offsets are 0, 1, 1, 2; with dy = -2 they are the same, negated.
    const Wide offset = static_cast<Wide>((num >= 0 ? num + steps : num - steps) / (2 * steps));
    const Wide a = start + dir * i, b = other + offset;
    if (xMajor) {
      PlotPen(dc, a, b);
    } else {
      PlotPen(dc, b, a);
    }
  }
}

void BitBlt(DeviceContext& dst, int x, int y, int w, int h, const DeviceContext& src, int sx,
            int sy) {
  if (!dst.pixels || !src.pixels) return;
  // Intersect the rectangle with both bitmaps before copying.
  const Wide c0 = std::max<Wide>({0, -Wide{x}, -Wide{sx}}),
             r0 = std::max<Wide>({0, -Wide{y}, -Wide{sy}});
  // c and r count from the rectangle's corner, so one range serves both bitmaps: x = -3 with sx =
  // 0 starts at c = 3, putting source column 3 in column 0. A negative w or h leaves the range
  // empty.
  const Wide c1 = std::min<Wide>({w, dst.width - Wide{x}, src.width - Wide{sx}});
  const Wide r1 = std::min<Wide>({h, dst.height - Wide{y}, src.height - Wide{sy}});
  for (Wide r = r0; r < r1; ++r) {
    const uint32_t* from = src.pixels + static_cast<size_t>(sy + r) * src.width;
    uint32_t* to = dst.pixels + static_cast<size_t>(y + r) * dst.width;
    for (Wide c = c0; c < c1; ++c) to[x + c] = from[sx + c];
  }
}

void TextOut(DeviceContext& dc, int x, int y, std::string_view cp932) {
  if (!dc.font || !dc.pixels) return;
  // The background must come before the glyphs, whose soft edges blend into what is already there.
  if (!dc.transparentText) {
    TextSize size = dc.font->Measure(cp932);
    if (dc.font->Escapement() == 2700) {
      // Measure reports the unturned text, so the sizes swap: 40 x 16 at (100, 20) fills columns
      // 84 to 99 and rows 20 to 59.
      FillSpan(dc, Wide{x} - size.cy, y, x, Wide{y} + size.cx, dc.backgroundColour);
    } else {
      FillSpan(dc, x, y, Wide{x} + size.cx, Wide{y} + size.cy, dc.backgroundColour);
    }
  }
  dc.font->Draw(dc.pixels, dc.width, dc.height, x, y, cp932, dc.textColour);
}

// Needs a font but no bitmap, so text can be measured before one is selected.
TextSize GetTextExtentPoint32(const DeviceContext& dc, std::string_view cp932) {
  if (!dc.font) return {};
  return dc.font->Measure(cp932);
}

}  // namespace kb
