/*
 * Draws text on a device context along a line or down a column, and renders outlined titles into
 * alpha pictures. The column routines share one layout step that splits CP932 text into
 * characters, classes each by table and fixes its position; drawing and measuring both walk that
 * list, so they agree on the advances. MakeTextOutput wraps either direction in one callable.
 * Titles go another way: outline and fill are drawn on white, compared pixel by pixel to derive
 * alpha, and squeezed when too wide. Laid-out glyphs are views into the caller's text, which must
 * outlive them.
 */
#include "skin/text_render.h"

#include <cmath>

#include "platform/encoding.h"

namespace kb {

namespace {

// The character tables as CP932 bytes.
constexpr std::string_view kTurned =
    "\x81\xa9\x81\xaa\x81\xa8\x81\xab\x81\xcb\x81\x69\x81\x6a()\x81\x75\x81\x76\x81\x83\x81\x84"
    "<>\x81\x5b\x81\x60\x81\x81\x81\x5c\x81\x7c\x81\x46\x81\x63\x81\x51\x81\x79\x81\x7a\x81\xe1"
    "\x81\xe2\x81\x71\x81\x72\x81\x6b\x81\x6c\x81\x77\x81\x78{}[]=:-_~\xa2\xa3";
constexpr std::string_view kSmall =
    "\x82\xc1\x82\xe1\x82\xe3\x82\xe5\x82\x9f\x82\xa1\x82\xa3\x82\xa5\x82\xa7\x82\xec\x83\x62"
    "\x83\x83\x83\x85\x83\x87\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48\x83\x8e\x83\x95\x83\x96"
    "\x81\x65\x81\x67'\"";
constexpr std::string_view kPunctuation = "\x81\x41\x81\x42\x81\x43,.";

// Whole characters of the table are compared, so a trail byte never matches a single byte.
bool InTable(std::string_view table, std::string_view character) {
  for (size_t i = 0; i < table.size();) {
    const size_t n =
        std::min<size_t>(Cp932CharLength(static_cast<unsigned char>(table[i])), table.size() - i);
    if (table.substr(i, n) == character) return true;
    i += n;
  }
  return false;
}

std::string_view NextCharacter(std::string_view text, size_t at) {
  // The position must lie inside the text. A lead byte at the very end yields one byte instead of
  // reading past it.
  const size_t n = Cp932CharLength(static_cast<unsigned char>(text[at]));
  return text.substr(at, std::min(n, text.size() - at));
}

}  // namespace

int DrawTextHorizontal(DeviceContext& dc, int x, int y, std::string_view text) {
  TextOut(dc, x, y, text);
  return 1;
}

std::vector<VerticalGlyph> LayoutTextVertical(const SelectFonts& fonts, int frameWidth,
                                              int frameHeight, int a, int b,
                                              std::string_view text) {
  std::vector<VerticalGlyph> column;
  // Without both fonts the column is empty, so nothing is drawn and the measured height is 0.
  if (!fonts.selectFont || !fonts.verticalFont) return column;
  const int x0 = b + frameWidth / 2 - frameHeight / 2;
  int y = a;
  for (size_t i = 0; i < text.size();) {
    VerticalGlyph g;
    g.character = NextCharacter(text, i);
    i += g.character.size();
    const bool wide = g.character.size() == 2;
    // The tables are tried in the order turned, small, punctuation, and the first match decides
    // the placement.
    if (InTable(kTurned, g.character)) {
      const TextSize s = fonts.verticalFont->Measure(g.character);
      g.turned = true;
      // The vertical font runs downwards and its height extends left of the output point, so x
      // moves right by cy and the column advances by cx. A glyph measuring 8x16 is put at x0 + 16
      // and takes 8 pixels of the column.
      g.x = x0 + s.cy;
      g.y = y;
      g.advance = s.cx;
    } else {
      const TextSize s = fonts.selectFont->Measure(g.character);
      g.y = y;
      if (InTable(kSmall, g.character)) {
        // The right edge is aligned at x0 + 16, or x0 + 12 for a single byte: a two-byte glyph 10
        // wide starts at x0 + 6.
        g.x = x0 + (wide ? 16 : 12) - s.cx;
        g.advance = wide ? s.cy : s.cy - 6;
      } else if (InTable(kPunctuation, g.character)) {
        // Right edge and bottom are aligned at 22 pixels, so a two-byte glyph 16 high moves up by
        // 6 and advances only 12.
        g.x = x0 + (wide ? 22 : 12) - s.cx;
        g.y = y + s.cy - 22;
        g.advance = wide ? s.cy - 4 : s.cy - 6;
      } else {
        // Centred in a 16-pixel column: a width of 8 starts at x0 + 4.
        g.x = x0 + (16 - s.cx) / 2;
        g.advance = s.cy;
      }
    }
    y += g.advance;
    column.push_back(g);
  }
  return column;
}

int DrawTextVertical(DeviceContext& dc, const SelectFonts& fonts, int frameWidth, int frameHeight,
                     int a, int b, std::string_view text) {
  for (const VerticalGlyph& g : LayoutTextVertical(fonts, frameWidth, frameHeight, a, b, text)) {
    dc.font = g.turned ? fonts.verticalFont : fonts.selectFont;
    TextOut(dc, g.x, g.y, g.character);
  }
  // Set for an empty column too, so the selected font never depends on the last glyph.
  dc.font = fonts.selectFont;
  return 1;
}

int MeasureTextVertical(DeviceContext& dc, const SelectFonts& fonts, std::string_view text) {
  int height = 0;
  // Zeros suffice here, since origin and frame size shift positions but not advances.
  for (const VerticalGlyph& g : LayoutTextVertical(fonts, 0, 0, 0, 0, text)) height += g.advance;
  dc.font = fonts.selectFont;
  return height;
}

TextOutputFn MakeTextOutput(bool vertical, SelectFonts fonts, const FrameBuffer* frame) {
  if (!vertical) return DrawTextHorizontal;
  // The frame is read at each call, so a changed size takes effect. Only pointers are captured:
  // fonts and frame must outlive the returned function.
  return [fonts, frame](DeviceContext& dc, int x, int y, std::string_view text) {
    // The slot passes the transposed layout: its x runs down the column (a), its y picks the
    // column (b).
    return DrawTextVertical(dc, fonts, frame ? frame->width : kFrameWidth,
                            frame ? frame->height : 384, x, y, text);
  };
}

namespace {

uint32_t Luma(uint32_t p) {
  return (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF)) / 1000;
}

}  // namespace

Sprite SqueezeToWidth(const Sprite& source, int frameWidth) {
  const int width = source.header.header.biWidth, height = BoundsOf(source).rows;
  if (width <= 0 || height <= 0 || frameWidth <= 0) return Sprite{};
  Sprite out = MakeSprite(frameWidth, height);
  for (int j = 0; j < frameWidth; ++j) {
    const double p = static_cast<double>(width) * j / frameWidth;
    // Squeezing 600 columns to 512 puts column 1 at 1.17, a blend of about 83% of source column 1
    // and 17% of column 2.
    const int whole = static_cast<int>(p);
    const double fraction = p - whole;
    const int next = std::min(whole + 1, width - 1);
    for (int y = 0; y < height; ++y) {
      const uint32_t a = source.pixels[static_cast<size_t>(y) * width + whole];
      uint32_t value = a;
      if (fraction > 0.01) {
        const uint32_t b = source.pixels[static_cast<size_t>(y) * width + next];
        value = 0;
        // Each byte is blended and truncated separately, so no channel exceeds 255 and carries
        // into the next.
        for (int shift = 0; shift < 32; shift += 8) {
          const double c =
              ((a >> shift) & 0xFF) * (1 - fraction) + ((b >> shift) & 0xFF) * fraction;
          value |= static_cast<uint32_t>(c) << shift;
        }
      }
      out.pixels[static_cast<size_t>(y) * frameWidth + j] = value;
    }
  }
  return out;
}

int MakeTextPicture(TextPicture& picture, const Font& font, std::string_view text, int radius,
                    int frameWidth) {
  if (picture.hasDc) return -1;
  radius = std::max(radius, 1);
  const TextSize size = font.Measure(text);
  const int width = size.cx + 2 * radius, height = size.cy + 2 * radius;
  Sprite sprite = MakeSprite(width, height);
  DeviceContext dc;
  SelectBitmap(dc, sprite.pixels.get(), width, height);
  dc.font = &font;
  dc.transparentText = true;
  // White marks pixels that the outline never touches; the comparison below depends on it.
  std::fill(sprite.pixels.get(), sprite.pixels.get() + sprite.pixelCount, 0xFFFFFFFFu);
  dc.textColour = 0;
  for (int i = -radius; i <= radius; ++i) {
    for (int j = -radius; j <= radius; ++j) {
      // Repeating the text at every offset within the disc thickens it: radius 2 gives 13
      // positions.
      if (i * i + j * j <= radius * radius) TextOut(dc, radius + j, radius + i, text);
    }
  }
  // The outline is saved first because the fill is drawn over the same pixels.
  const std::vector<uint32_t> outline(sprite.pixels.get(), sprite.pixels.get() + sprite.pixelCount);
  dc.textColour = Rgb(250, 250, 250);
  TextOut(dc, radius, radius, text);
  for (size_t k = 0; k < sprite.pixelCount; ++k) {
    const uint32_t o = outline[k], f = sprite.pixels[k];
    // Untouched pixels become transparent and fully black ones take the fill, opaque. Soft edge
    // pixels become black with alpha from their darkness: a grey of 200 gives 55.
    if (o == 0xFFFFFFFFu) {
      sprite.pixels[k] = 0;
    } else if (o == 0) {
      sprite.pixels[k] = f | 0xFF000000u;
    } else {
      sprite.pixels[k] = (255 - Luma(f)) << 24;
    }
  }
  if (width > frameWidth && frameWidth > 0) sprite = SqueezeToWidth(sprite, frameWidth);
  picture.sprite = std::move(sprite);
  SelectBitmap(picture.dc, picture.sprite.pixels.get(), picture.sprite.width,
               picture.sprite.height);
  // The context keeps the font's address, not a copy. MakeKeyHelp clears it because its font is
  // released on return.
  picture.dc.font = &font;
  picture.hasDc = true;
  return 0;
}

}  // namespace kb
