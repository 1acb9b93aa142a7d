// libFuzzer target: every blitter and text drawer with coordinates, sizes, lanes and sprite
// headers taken from the input (headers may claim more than the pixels hold). AddressSanitizer
// catches any access outside the frame section or the sprite; the rows below H and the
// columns past W must stay untouched.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "gfx/blitters.h"
#include "gfx/text_drawers.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | (at < size ? data[at++] : 0);
    // Mostly small values around the frame, sometimes anything at all.
    if ((v & 0xF0000000u) != 0xF0000000u) return static_cast<int32_t>(v % 1200) - 300;
    return static_cast<int32_t>(v << 4);
  }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

constexpr uint32_t kGuard = 0x5A5A5A5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  kb::FrameBuffer fb;
  const int height = 1 + in.Byte() % 100;
  fb.width = 1 + in.Byte() % 64;
  fb.height = height;
  const int sectionW = fb.width + in.Byte() % 4, sectionH = height + in.Byte() % 4;
  fb.section.assign(static_cast<size_t>(sectionW) * sectionH, kGuard);
  kb::SelectBitmap(fb.dc, fb.section.data(), sectionW, sectionH);

  kb::Sprite sprite = kb::MakeSprite(1 + in.Byte() % 40, 1 + in.Byte() % 40);
  for (size_t i = 0; i < sprite.pixelCount; ++i)
    sprite.pixels[i] = static_cast<uint32_t>(in.Byte()) << 24 | static_cast<uint32_t>(i);
  if (in.Byte() & 1) sprite.header.header.biWidth = in.Int();
  if (in.Byte() & 1) sprite.header.header.biHeight = in.Int();
  kb::LaneViewport lane{in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), 0, 0};
  // Edges wrap like the 32-bit sums they stand for, without signed overflow in the harness.
  auto sum = [](int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); };
  lane.right = sum(lane.left, lane.width = in.Int());
  lane.bottom = sum(lane.top, lane.height = in.Int());

  for (int step = 0; step < 8 && in.at < in.size; ++step) {
    const int op = in.Byte() % 13;
    const int dx = in.Int(), dy = in.Int(), w = in.Int(), h = in.Int(), sx = in.Int(),
              sy = in.Int();
    const int a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
    switch (op) {
      case 0:
        kb::DrawSprite(fb, sprite, dx, dy, w, h, sx, sy);
        break;
      case 1:
        kb::DrawFaded(fb, sprite, dx, dy, w, h, sx, sy, a);
        break;
      case 2:
        kb::DrawTinted(fb, sprite, dx, dy, w, h, sx, sy, a, b, c);
        break;
      case 3:
        kb::DrawNote(fb, sprite, dx, dy, w, h, sx, sy, lane);
        break;
      case 4:
        kb::DrawNoteMirrored(fb, sprite, dx, dy, w, h, sx, sy, lane);
        break;
      case 5:
        kb::DrawNoteTinted(fb, sprite, dx, dy, w, h, sx, sy, a, b, c, lane);
        break;
      case 6:
        kb::DrawNoteTintedMirrored(fb, sprite, dx, dy, w, h, sx, sy, a, b, c, lane);
        break;
      case 7:
        kb::DrawScaled(fb, sprite, dx, dy, w, h, sx, sy, a, b);
        break;
      case 8:
        kb::DrawScaledTinted(fb, sprite, dx, dy, w, h, sx, sy, a, b, c, d, a, b);
        break;
      case 9:
        kb::DrawLightened(fb, h, dy, w, sprite, dx, sx, a, b, c, d);
        break;
      case 10: {
        kb::Sprite dest = kb::MakeSprite(1 + (a & 15), 1 + (b & 15));
        kb::ComposeSprite(h, w, dy, dest, sprite, sx, sy);
        break;
      }
      case 11: {
        std::string text;
        for (int i = 0; i < 12; ++i) text += static_cast<char>(in.Byte() % 2 ? '\\' : in.Byte());
        kb::DrawFontText(fb, kb::TextFallback{}, h, sprite, dx, dy, text, w);
        kb::DrawFontTextStretched(fb, kb::TextFallback{}, w, h, sprite, dx, dy, text, a, b);
        kb::DrawDigits(fb, kb::TextFallback{}, w, dx, sprite, dy, text, h);
        break;
      }
      default:
        kb::DrawWipe(fb, kb::WipeState{static_cast<uint32_t>(a), b & 1}, static_cast<uint32_t>(c),
                     0.25 + (d & 15) / 4.0);
    }
  }
  // The blitters keep inside W x H; only the wipe's black fills may reach one row and column
  // further, as its platform fill clips to the section.
  for (int y = 0; y < sectionH; ++y) {
    for (int x = 0; x < sectionW; ++x) {
      const bool inside = x < fb.width && y < fb.height;
      const bool wipeMargin = x <= fb.width && y <= fb.height;
      const uint32_t p = fb.section[static_cast<size_t>(y) * sectionW + x];
      if (!inside && p != kGuard && !(wipeMargin && p == 0)) __builtin_trap();
    }
  }
  return 0;
}
