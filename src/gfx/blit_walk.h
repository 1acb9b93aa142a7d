// The clipping shared by the blitters: one rectangle walk, clipped once before the loops to
// the destination limits and to the source picture.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gfx/sprite.h"

namespace kb::blit {

// The frame buffer as the blitters see it: W and H never exceed the section.
struct Target {
  uint32_t* pixels = nullptr;
  int stride = 0;
  int width = 0;   // W
  int height = 0;  // H
};

inline Target TargetOf(FrameBuffer& fb) {
  Target t;
  t.pixels = fb.dc.pixels;
  t.stride = fb.dc.width;
  t.width = std::min(fb.width, fb.dc.width);
  t.height = std::min(fb.height, fb.dc.height);
  if (!t.pixels) t.width = t.height = 0;
  return t;
}

// Offsets into the w x h rectangle: columns [c0, c1), rows [r0, r1).
struct Walk {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  bool Empty() const { return c0 >= c1 || r0 >= r1; }
};

// Rectangle at (dx, dy) reading from (sx, sy), destination kept inside [xMin, xMax) x
// [yMin, yMax), source inside the picture. 64-bit sums: coordinates come from files.
inline Walk ClipWalk(long long dx, long long dy, long long w, long long h, long long sx,
                     long long sy, long long xMin, long long xMax, long long yMin, long long yMax,
                     SourceBounds src) {
  Walk walk;
  long long c0 = std::max({0LL, xMin - dx, -sx});
  long long c1 = std::min({w, xMax - dx, static_cast<long long>(src.stride) - sx});
  long long r0 = std::max({0LL, yMin - dy, -sy});
  long long r1 = std::min({h, yMax - dy, static_cast<long long>(src.rows) - sy});
  if (c0 >= c1 || r0 >= r1) return walk;
  walk.c0 = static_cast<int>(c0);
  walk.c1 = static_cast<int>(c1);
  walk.r0 = static_cast<int>(r0);
  walk.r1 = static_cast<int>(r1);
  return walk;
}

// Applies op(source word, destination word&) over the walk; mirrored runs the source columns
// right to left inside [dx, dx + w).
template <typename Op>
void Apply(const Target& t, const Sprite& sprite, SourceBounds src, int dx, int dy, int w, int sx,
           int sy, const Walk& walk, bool mirrored, Op op) {
  const uint32_t* pixels = sprite.pixels.get();
  // Indices are formed whole (dx + c, sx + c lie inside their pictures), never as pointers
  // offset by a coordinate that may lie outside.
  const long long last = static_cast<long long>(dx) + w - 1;
  for (int r = walk.r0; r < walk.r1; ++r) {
    const uint32_t* from = pixels + static_cast<size_t>(sy + r) * src.stride;
    uint32_t* to = t.pixels + static_cast<size_t>(dy + r) * t.stride;
    if (!mirrored) {
      for (int c = walk.c0; c < walk.c1; ++c) op(from[sx + c], to[dx + c]);
    } else {
      for (int k = walk.c0; k < walk.c1; ++k) op(from[sx + k], to[last - k]);
    }
  }
}

// Blend rule: per channel (s * a + d * (255 - a)) >> 8, alpha byte 0.
inline uint32_t Blend(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t b = 255 - a;
  const uint32_t rb = (((s & 0xFF00FF) * a + (d & 0xFF00FF) * b) >> 8) & 0xFF00FF;
  const uint32_t g = (((s & 0x00FF00) * a + (d & 0x00FF00) * b) >> 8) & 0x00FF00;
  return rb | g;
}

inline void BlendPixel(uint32_t s, uint32_t& d) {
  const uint32_t a = s >> 24;
  if (a == 255) {
    d = s;
  } else if (a != 0) {
    d = Blend(s, d, a);
  }
}

inline int ClampByte(long long v) {
  return static_cast<int>(std::clamp(v, 0LL, 255LL));
}

}  // namespace kb::blit
