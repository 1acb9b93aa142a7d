/*
 * Draws strings from a picture font laid out 12 cells to a row, digits from a horizontal strip,
 * and a timed black wipe. The text drawers first let Fallback hand the string to the plain text
 * output. Otherwise the two font drawers clamp their cell sizes and let WalkGlyphs turn bytes into
 * source cells, calling back for each piece to blit. No state is kept between calls.
 */
#include "gfx/text_drawers.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "gfx/blitters.h"

namespace kb {

namespace {

constexpr int kNoGlyph = -1;

// Numbers the cells row by row: 'a' gives 36, which the walk turns into column 36 % 12 = 0, row 36
// / 12 = 3. The gaps at 66 to 71 and from 78 on hold the wide pieces that WalkGlyphs draws for
// backslash codes.
int CellCode(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  if (c >= 'a' && c <= 'z') return 36 + (c - 'a');
  switch (c) {
    case ':':
      return 62;
    case '%':
      return 63;
    case '.':
      return 64;
    case '+':
      return 65;
    case '/':
      return 72;
    case '-':
      return 77;
    default:
      return kNoGlyph;
  }
}

// Cell sizes far beyond any picture would only overflow the cell arithmetic.
int CellSize(int v) {
  return std::clamp(v, -(1 << 20), 1 << 20);
}

// True means the string is dealt with and the caller must stop, even when no text output is set.
bool Fallback(FrameBuffer& fb, const TextFallback& fallback, int x, int y, std::string_view text) {
  if (fallback.fontImagePresent) return false;
  // Two pixels up, held at the int limit for positions that come from files.
  const int up = static_cast<int>(std::max<long long>(static_cast<long long>(y) - 2, INT_MIN));
  if (fallback.textOutput && *fallback.textOutput) (*fallback.textOutput)(fb.dc, x, up, text);
  return true;
}

// The glyph walk shared by the font drawers; piece draws cellsWide cells from source cell
// (column, row) counted in cells.
template <typename Piece>
void WalkGlyphs(std::string_view text, int x, int glyphW, Piece draw) {
  // The pen runs in 64 bits; pieces that fall outside the int range are off screen anyway.
  auto piece = [&draw](long long at, int cells, int col, int row) {
    if (at >= INT_MIN && at <= INT_MAX) draw(static_cast<int>(at), cells, col, row);
  };
  long long pen = x;
  int previous = kNoGlyph;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '4') {
      switch (text[i + 1]) {
        case '1':
        case '2': {
          const int code = text[i + 1] == '1' ? 66 : 68;
          piece(pen, 2, code % 12, code / 12);
          pen += 2LL * glyphW;
          i += 2;
          break;
        }
        case '3':
          // Cells 70 and 71 come first, then 68 and 69. Four bytes are consumed, so the two after
          // the digit are not drawn as glyphs.
          piece(pen, 2, 70 % 12, 70 / 12);
          piece(pen + 2LL * glyphW, 2, 8, 5);
          pen += 4LL * glyphW;
          i += 4;
          break;
        default:
          piece(pen, 6, 6, 6);
          pen += 5LL * glyphW;
          i += 5;
          break;
      }
      previous = kNoGlyph;
      continue;
    }
    // Any other backslash draws the previous character's glyph again.
    const int code = c == '\\' ? previous : CellCode(c);
    if (code != kNoGlyph) piece(pen, 1, code % 12, code / 12);
    // A byte without a glyph is remembered too: it leaves a blank cell, and a backslash after it
    // leaves another.
    previous = code;
    pen += glyphW;
    ++i;
  }
}

}  // namespace

int DrawFontText(FrameBuffer& fb, const TextFallback& fallback, int glyphH,
                 const Sprite& fontSprite, int x, int y, std::string_view text, int glyphW) {
  if (Fallback(fb, fallback, x, y, text)) return 0;
  glyphW = CellSize(glyphW);
  glyphH = CellSize(glyphH);
  WalkGlyphs(text, x, glyphW, [&](int pen, int cells, int col, int row) {
    DrawSprite(fb, fontSprite, pen, y, cells * glyphW, glyphH, col * glyphW, row * glyphH);
  });
  return 0;
}

int DrawStatusText(FrameBuffer& fb, const TextFallback& fallback, const Sprite& fontImage, int x,
                   int y, std::string_view text) {
  return DrawFontText(fb, fallback, 12, fontImage, x, y, text, 8);
}

int DrawFontTextStretched(FrameBuffer& fb, const TextFallback& fallback, int cellW, int cellH,
                          const Sprite& fontSprite, int x, int y, std::string_view text, int drawW,
                          int drawH) {
  if (Fallback(fb, fallback, x, y, text)) return 0;
  cellW = CellSize(cellW);
  cellH = CellSize(cellH);
  drawW = CellSize(drawW);
  drawH = CellSize(drawH);
  WalkGlyphs(text, x, cellW, [&](int pen, int cells, int col, int row) {
    // The pen steps by the source width, so with cellW 8 and drawW 16 neighbouring glyphs overlap
    // by 8 pixels.
    DrawScaled(fb, fontSprite, pen, y, cells * drawW, drawH, col * cellW, row * cellH,
               cells * cellW, cellH);
  });
  return 0;
}

int DrawDigits(FrameBuffer& fb, const TextFallback& fallback, int digitW, int x,
               const Sprite& sprite, int y, std::string_view text, int digitH) {
  if (Fallback(fb, fallback, x, y, text)) return 0;
  digitW = CellSize(digitW);
  long long pen = x;
  for (char c : text) {
    if (c >= '0' && c <= '9' && pen >= INT_MIN && pen <= INT_MAX) {
      DrawSprite(fb, sprite, static_cast<int>(pen), y, digitW, digitH, digitW * (c - '0'), 0);
    }
    pen += digitW;
  }
  return 0;
}

void DrawWipe(FrameBuffer& fb, const WipeState& wipe, uint32_t now, double playSpeedFactor) {
  const uint32_t elapsed = now - wipe.startTime;
  // The negated test also catches NaN, besides zero and negative factors that would upset the
  // divisions below.
  if (!(playSpeedFactor > 0)) playSpeedFactor = 1.0;
  const int W = fb.width, H = fb.height;
  if (elapsed < 150.0 * playSpeedFactor) {
    // H = 480 after 75 ms at factor 1 gives 0.5 * 240 = 120, so d = 240. Closing grows the black
    // up from the bottom edge; opening shrinks it towards the top.
    const int d = 2 * static_cast<int>(std::trunc(elapsed / 150.0 / playSpeedFactor * (H >> 1)));
    if (wipe.opening == 0) {
      PatBlt(fb.dc, 0, H - d, W + 1, d, RasterOp::Blackness);
    } else {
      PatBlt(fb.dc, 0, 0, W + 1, H - d, RasterOp::Blackness);
    }
  } else if (wipe.startTime != 0 && wipe.opening == 0) {
    PatBlt(fb.dc, 0, 0, W + 1, H + 1, RasterOp::Blackness);
  }
}

}  // namespace kb
