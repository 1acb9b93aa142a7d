// Text and number drawers built on the blitters, and the timed black wipe.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "gfx/sprite.h"

namespace kb {

// The text-output slot: (device context, x, y, text) -> result. The skin's text module fills
// it with the horizontal or the vertical drawer.
using TextOutputFn = std::function<int(DeviceContext&, int, int, std::string_view)>;

// What the text drawers fall back to when the skin reports the "font" picture missing: the
// whole string through the text output at (x, y - 2) on the frame buffer's context.
struct TextFallback {
  bool fontImagePresent = true;
  const TextOutputFn* textOutput = nullptr;  // nothing is drawn when null
};

// The 8 x 12 "font" picture.
int DrawStatusText(FrameBuffer& fb, const TextFallback& fallback, const Sprite& fontImage, int x,
                   int y, std::string_view text);
int DrawFontText(FrameBuffer& fb, const TextFallback& fallback, int glyphH,
                 const Sprite& fontSprite, int x, int y, std::string_view text, int glyphW);
// Cells of cellW x cellH drawn scaled to drawW x drawH; the pen advances by the cell width.
int DrawFontTextStretched(FrameBuffer& fb, const TextFallback& fallback, int cellW, int cellH,
                          const Sprite& fontSprite, int x, int y, std::string_view text, int drawW,
                          int drawH);
// '0'-'9' from a horizontal digit strip; the pen advances by digitW after every byte.
int DrawDigits(FrameBuffer& fb, const TextFallback& fallback, int digitW, int x,
               const Sprite& sprite, int y, std::string_view text, int digitH);

// The black curtain: t0 the wipe's start (0 = none), opening 0 closes, 1 opens;
// playSpeedFactor stretches its 150 ms.
struct WipeState {
  uint32_t startTime = 0;
  int opening = 0;
};
void DrawWipe(FrameBuffer& fb, const WipeState& wipe, uint32_t now, double playSpeedFactor);

}  // namespace kb
