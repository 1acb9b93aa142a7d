// Text on the frame buffer's context: the horizontal and vertical text output of the select
// screen, and outlined title pictures rendered once per skin load.
#pragma once

#include <string_view>
#include <vector>

#include "gfx/sprite.h"
#include "gfx/text_drawers.h"
#include "platform/font.h"
#include "platform/gdi.h"

namespace kb {

// The two 16-pixel select fonts; the vertical one has escapement 2700.
struct SelectFonts {
  const Font* selectFont = nullptr;
  const Font* verticalFont = nullptr;
};

// The system's text output with the font selected in dc; returns 1.
int DrawTextHorizontal(DeviceContext& dc, int x, int y, std::string_view text);

// One character of a vertical column: its bytes, the font and the text-output position.
struct VerticalGlyph {
  std::string_view character;
  bool turned = false;  // drawn with the vertical font
  int x = 0, y = 0;
  int advance = 0;
};
// The column for text starting at y = a; its left edge is x0 = b + frameWidth / 2 -
// frameHeight / 2. Characters are classified by their CP932 bytes against the turned, small
// and punctuation tables.
std::vector<VerticalGlyph> LayoutTextVertical(const SelectFonts& fonts, int frameWidth,
                                              int frameHeight, int a, int b, std::string_view text);
// Draws the column; returns 1 and leaves the select font selected.
int DrawTextVertical(DeviceContext& dc, const SelectFonts& fonts, int frameWidth, int frameHeight,
                     int a, int b, std::string_view text);
// The column's height in pixels; leaves the select font selected.
int MeasureTextVertical(DeviceContext& dc, const SelectFonts& fonts, std::string_view text);

// The slot's two routines: horizontal, or the vertical column over the frame's current size
// with the slot's x as the column's starting y (a) and its y as the column position (b).
TextOutputFn MakeTextOutput(bool vertical, SelectFonts fonts, const FrameBuffer* frame);

// A rendered, outlined title: the picture and the context that holds it.
struct TextPicture {
  Sprite sprite;
  bool hasDc = false;
  DeviceContext dc;
};

// Renders text white over a disc-shaped black outline of the radius into an alpha picture,
// squeezed to frameWidth columns when wider. -1 without doing anything when the picture
// exists already, else 0.
int MakeTextPicture(TextPicture& picture, const Font& font, std::string_view text, int radius,
                    int frameWidth);

// The squeeze of a picture wider than the frame: output column j reads source position
// width * j / frameWidth, blending its two neighbours channel by channel (alpha included)
// unless the fraction is at most 0.01. The height is kept.
Sprite SqueezeToWidth(const Sprite& source, int frameWidth);

}  // namespace kb
