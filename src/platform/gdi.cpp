#include "platform/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kb {

namespace {

void FillSpan(DeviceContext& dc, int x0, int y0, int x1, int y1, uint32_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, dc.width);
  y1 = std::min(y1, dc.height);
  if (!dc.pixels || x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    std::fill(dc.pixels + static_cast<size_t>(y) * dc.width + x0,
              dc.pixels + static_cast<size_t>(y) * dc.width + x1, colour & 0xFFFFFF);
  }
}

// One point of the pen: a square of the pen's width centred on (x, y).
void PlotPen(DeviceContext& dc, int x, int y) {
  if (dc.pen.style == PenStyle::Null) return;
  int w = std::max(1, dc.pen.width);
  int x0 = x - (w - 1) / 2, y0 = y - (w - 1) / 2;
  FillSpan(dc, x0, y0, x0 + w, y0 + w, dc.pen.colour);
}

}  // namespace

void SelectBitmap(DeviceContext& dc, uint32_t* pixels, int width, int height) {
  dc.pixels = pixels;
  dc.width = pixels ? std::max(width, 0) : 0;
  dc.height = pixels ? std::max(height, 0) : 0;
}

void PatBlt(DeviceContext& dc, int x, int y, int w, int h, RasterOp op) {
  if (w <= 0 || h <= 0) return;
  FillSpan(dc, x, y, x + w, y + h, op == RasterOp::Whiteness ? 0xFFFFFF : 0);
}

void Rectangle(DeviceContext& dc, int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (dc.pen.style == PenStyle::Null) {
    if (!dc.brush.hollow) FillSpan(dc, left, top, right - 1, bottom - 1, dc.brush.colour);
    return;
  }
  if (!dc.brush.hollow) FillSpan(dc, left + 1, top + 1, right - 1, bottom - 1, dc.brush.colour);
  if (right - left <= 0 || bottom - top <= 0) return;
  for (int x = left; x < right; ++x) {
    PlotPen(dc, x, top);
    PlotPen(dc, x, bottom - 1);
  }
  for (int y = top; y < bottom; ++y) {
    PlotPen(dc, left, y);
    PlotPen(dc, right - 1, y);
  }
}

void Ellipse(DeviceContext& dc, int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left <= 0 || bottom - top <= 0) return;
  const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  const double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
  auto half = [](double r, double t) { return r * std::sqrt(std::max(0.0, 1.0 - t * t)); };
  // Inside first, then the outline over it, found by rows and by columns so it has no gaps.
  for (int y = top; y < bottom; ++y) {
    double span = ry > 0 ? half(rx, (y - cy) / ry) : rx;
    int x0 = static_cast<int>(std::lround(cx - span)),
        x1 = static_cast<int>(std::lround(cx + span));
    if (!dc.brush.hollow) FillSpan(dc, x0 + 1, y, x1, y + 1, dc.brush.colour);
    PlotPen(dc, x0, y);
    PlotPen(dc, x1, y);
  }
  for (int x = left; x < right; ++x) {
    double span = rx > 0 ? half(ry, (x - cx) / rx) : ry;
    PlotPen(dc, x, static_cast<int>(std::lround(cy - span)));
    PlotPen(dc, x, static_cast<int>(std::lround(cy + span)));
  }
}

void MoveToEx(DeviceContext& dc, int x, int y) {
  dc.currentX = x;
  dc.currentY = y;
}

void LineTo(DeviceContext& dc, int x, int y) {
  int x0 = dc.currentX, y0 = dc.currentY;
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int stepX = x0 < x ? 1 : -1, stepY = y0 < y ? 1 : -1;
  int error = dx + dy;
  while (x0 != x || y0 != y) {
    PlotPen(dc, x0, y0);
    int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += stepX;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += stepY;
    }
  }
  dc.currentX = x;
  dc.currentY = y;
}

void BitBlt(DeviceContext& dst, int x, int y, int w, int h, const DeviceContext& src, int sx,
            int sy) {
  if (!dst.pixels || !src.pixels) return;
  // Intersect the rectangle with both bitmaps before copying.
  int c0 = std::max({0, -x, -sx}), r0 = std::max({0, -y, -sy});
  int c1 = std::min({w, dst.width - x, src.width - sx});
  int r1 = std::min({h, dst.height - y, src.height - sy});
  for (int r = r0; r < r1; ++r) {
    const uint32_t* from = src.pixels + static_cast<size_t>(sy + r) * src.width + sx;
    uint32_t* to = dst.pixels + static_cast<size_t>(y + r) * dst.width + x;
    for (int c = c0; c < c1; ++c) to[c] = from[c];
  }
}

void TextOut(DeviceContext& dc, int x, int y, std::string_view cp932) {
  if (!dc.font || !dc.pixels) return;
  if (!dc.transparentText) {
    TextSize size = dc.font->Measure(cp932);
    if (dc.font->Escapement() == 2700) {
      FillSpan(dc, x - size.cy, y, x, y + size.cx, dc.backgroundColour);
    } else {
      FillSpan(dc, x, y, x + size.cx, y + size.cy, dc.backgroundColour);
    }
  }
  dc.font->Draw(dc.pixels, dc.width, dc.height, x, y, cp932, dc.textColour);
}

TextSize GetTextExtentPoint32(const DeviceContext& dc, std::string_view cp932) {
  if (!dc.font) return {};
  return dc.font->Measure(cp932);
}

}  // namespace kb
