// Device contexts over 32-bit top-down pixel buffers and the shape, copy and text operations the
// game draws with besides its own blitters. Colours are 0x00RRGGBB. Every operation writes red,
// green and blue and leaves the alpha byte 0, so callers can tell drawn pixels from untouched
// ones; all of them clip to the selected bitmap.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/font.h"

namespace kb {

constexpr uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         static_cast<uint32_t>(b & 0xFF);
}

enum class PenStyle { Solid, Null };
struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 1;
  uint32_t colour = 0;
};

struct Brush {
  bool hollow = false;  // the stock hollow brush: nothing is filled
  uint32_t colour = 0xFFFFFF;
};

enum class RasterOp { Blackness, Whiteness };

// The selected bitmap is borrowed: whoever owns the pixels keeps them alive while the context
// is used. Pens, brushes and fonts are selected by value or by pointer in the same way.
struct DeviceContext {
  uint32_t* pixels = nullptr;  // rows of width words, top row first
  int width = 0;
  int height = 0;
  Pen pen;
  Brush brush;
  const Font* font = nullptr;
  uint32_t textColour = 0;
  bool transparentText = true;  // false: the text cell is filled with backgroundColour first
  uint32_t backgroundColour = 0xFFFFFF;
  int currentX = 0, currentY = 0;
};

void SelectBitmap(DeviceContext& dc, uint32_t* pixels, int width, int height);

// Fills [x, x + w) x [y, y + h) black or white.
void PatBlt(DeviceContext& dc, int x, int y, int w, int h, RasterOp op);

// Brush fills the inside, the pen draws the outline on [left, right) x [top, bottom). With the
// null pen the filled area is one pixel narrower and lower, as the platform's GDI does it.
void Rectangle(DeviceContext& dc, int left, int top, int right, int bottom);

// The ellipse inscribed in [left, right) x [top, bottom): outline with the pen, inside with the
// brush (a hollow brush draws the outline only).
void Ellipse(DeviceContext& dc, int left, int top, int right, int bottom);

void MoveToEx(DeviceContext& dc, int x, int y);
// A line in the pen from the current position up to, but not including, (x, y), which becomes
// the current position. Pens wider than 1 draw a square of that width at every point.
void LineTo(DeviceContext& dc, int x, int y);

// Copies w x h whole pixel words from src (sx, sy) to dst (x, y), clipped to both bitmaps.
void BitBlt(DeviceContext& dst, int x, int y, int w, int h, const DeviceContext& src, int sx,
            int sy);

// CP932 text in the selected font and text colour; (x, y) is the top left of the text cell
// (top right of the turned cell for a downward font). Nothing is drawn without a font.
void TextOut(DeviceContext& dc, int x, int y, std::string_view cp932);
// Width (along the text) and height of the text in the selected font; 0 x 0 without one.
TextSize GetTextExtentPoint32(const DeviceContext& dc, std::string_view cp932);

}  // namespace kb
