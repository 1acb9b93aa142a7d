// Small frames and sprites for pixel-exact blitter tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/sprite.h"

namespace kb::test {

constexpr uint32_t kFrameFill = 0x00112233;

// A frame whose clip bounds are w x h inside a section that may be larger, so writes past the
// bounds show up as changed pixels of the section.
inline FrameBuffer MakeFrame(int w, int h, int sectionW = 0, int sectionH = 0,
                             uint32_t fill = kFrameFill) {
  FrameBuffer fb;
  fb.width = w;
  fb.height = h;
  sectionW = sectionW ? sectionW : w;
  sectionH = sectionH ? sectionH : h;
  fb.section.assign(static_cast<size_t>(sectionW) * sectionH, fill);
  SelectBitmap(fb.dc, fb.section.data(), sectionW, sectionH);
  return fb;
}

inline uint32_t& At(FrameBuffer& fb, int x, int y) {
  return fb.section[static_cast<size_t>(y) * fb.dc.width + x];
}

inline int CountChanged(const FrameBuffer& fb, uint32_t fill = kFrameFill) {
  int n = 0;
  for (uint32_t p : fb.section) n += p != fill;
  return n;
}

inline uint32_t Id(int col, int row) {
  return 0xFF000000u | static_cast<uint32_t>(col) << 8 | static_cast<uint32_t>(row);
}

// Opaque pixels that name their own position: 0xFF000000 | column << 8 | row.
inline Sprite MakeIdSprite(int w, int h) {
  Sprite s = MakeSprite(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s.pixels[static_cast<size_t>(y) * w + x] = Id(x, y);
  }
  return s;
}

inline Sprite MakeFilledSprite(int w, int h, uint32_t value) {
  Sprite s = MakeSprite(w, h);
  for (size_t i = 0; i < s.pixelCount; ++i) s.pixels[i] = value;
  return s;
}

// The blending rule per channel, written out independently of the blitters:
// (s * a + d * (255 - a)) >> 8 with alpha byte 0; opaque copies the word, clear leaves the
// destination.
inline uint32_t ReferenceBlend(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 255) return s;
  if (a == 0) return d;
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    out |= ((((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a)) >> 8) << shift;
  }
  return out;
}

// The faded and lightened rule, written out the same way: a pixel whose own alpha is 0 leaves
// the destination; any other blends with its alpha lowered by fade and its channels raised by
// the adds (blue, green, red), each clamped to 0..255, opaque pixels included.
inline uint32_t ReferenceFade(uint32_t s, uint32_t d, long long fade, const long long add[3]) {
  const long long a = s >> 24;
  if (a == 0) return d;
  const long long a2 = std::clamp(a - fade, 0LL, 255LL);
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const int shift = 8 * k;
    const long long c = std::clamp(((s >> shift) & 0xFF) + add[k], 0LL, 255LL);
    out |= static_cast<uint32_t>((c * a2 + ((d >> shift) & 0xFF) * (255 - a2)) >> 8) << shift;
  }
  return out;
}

// The tint rule: clear leaves the destination; opaque gives (mul * s) >> 8 per channel, others
// (mul * (s * a + d * (255 - a))) >> 16; the channels are added at their byte positions, so a
// multiplier above 256 spills into the byte above. mul: blue, green, red.
inline uint32_t ReferenceTint(uint32_t s, uint32_t d, const long long mul[3]) {
  const long long a = s >> 24;
  if (a == 0) return d;
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const int shift = 8 * k;
    const long long sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    const long long c = a == 255 ? (mul[k] * sc) >> 8 : (mul[k] * (sc * a + dc * (255 - a))) >> 16;
    out += static_cast<uint32_t>(c) << shift;
  }
  return out;
}

}  // namespace kb::test
