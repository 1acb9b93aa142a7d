// The scaled blitters: nearest-neighbour with 8.8 fixed-point steps. The walk over the
// frame is turned into a column map and a row map once per call, so the pixel loop only looks
// up source positions and never leaves either picture.
#include <array>

#include "gfx/blend_row.h"
#include "gfx/blit_walk.h"
#include "gfx/blitters.h"

namespace kb {

namespace {

constexpr int kMaxSpan = 4096;  // frame widths and heights are far below this

// Destination positions [first, last) along one axis and the source index drawn at each
// (-1: outside the source picture, left alone).
struct AxisMap {
  std::array<int, kMaxSpan> source;
  int first = 0;
  int last = 0;
};

// d: destination start, dsize / ssize: sizes, s: source start, limit: W or H, held: source
// pixels readable along this axis.
bool MapAxis(long long d, long long dsize, long long s, long long ssize, int limit, int held,
             AxisMap& map) {
  if (dsize <= 0 || ssize <= 0 || limit <= 0) return false;
  const long long step = (dsize << 8) / ssize;
  if (step == 0) return false;
  long long count;
  if (d + dsize < limit) {
    count = dsize * 256 / step;
  } else if ((step >> 8) != 0) {
    count = (limit - d) / (step >> 8);
  } else {
    // Shrinking across the edge: one destination pixel per source pixel up to the edge.
    count = limit - d;
  }
  const long long skip = d < 0 ? -d : 0;  // counted in source pixels
  long long pos = d < 0 ? 0 : d;
  map.first = static_cast<int>(std::min<long long>(pos, limit));
  long long written = 0, end = step;  // both in 1/256 destination pixels
  for (long long i = skip; i < count && pos < limit; ++i) {
    const long long col = s + i;
    const int value = (col >= 0 && col < held) ? static_cast<int>(col) : -1;
    do {
      map.source[static_cast<size_t>(pos)] = value;
      ++pos;
      written += 256;
    } while (written < end && pos < limit);
    end += step;
  }
  map.last = static_cast<int>(std::min<long long>(pos, limit));
  return map.first < map.last;
}

// One scaled draw's walk: the frame, the readable source and both axis maps.
struct ScaledWalk {
  blit::Target t;
  SourceBounds src;
  AxisMap cols, rows;
};

// False when nothing of the draw lands in the frame.
bool MapScaled(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int dw, int dh, int sx,
               int sy, int sw, int sh, ScaledWalk& w) {
  w.t = blit::TargetOf(fb);
  if (dx >= w.t.width || !sprite.pixels) return false;
  w.src = BoundsOf(sprite);
  return MapAxis(dx, dw, sx, sw, std::min(w.t.width, kMaxSpan), w.src.stride, w.cols) &&
         MapAxis(dy, dh, sy, sh, std::min(w.t.height, kMaxSpan), w.src.rows, w.rows);
}

template <typename Op>
int ScaledBlit(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int dw, int dh, int sx,
               int sy, int sw, int sh, Op op) {
  ScaledWalk w;
  if (!MapScaled(fb, sprite, dx, dy, dw, dh, sx, sy, sw, sh, w)) return 0;
  const blit::Target t = w.t;  // copies: writes to the frame cannot alias them
  const SourceBounds src = w.src;
  const AxisMap &cols = w.cols, &rows = w.rows;
  const uint32_t* pixels = sprite.pixels.get();
  for (int y = rows.first; y < rows.last; ++y) {
    const int row = rows.source[static_cast<size_t>(y)];
    if (row < 0) continue;
    const uint32_t* from = pixels + static_cast<size_t>(row) * src.stride;
    uint32_t* to = t.pixels + static_cast<size_t>(y) * t.stride;
    for (int x = cols.first; x < cols.last; ++x) {
      const int col = cols.source[static_cast<size_t>(x)];
      if (col >= 0) op(from[col], to[x]);
    }
  }
  return 0;
}

}  // namespace

int DrawScaled(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int dw, int dh, int sx,
               int sy, int sw, int sh) {
  ScaledWalk w;
  if (!MapScaled(fb, sprite, dx, dy, dw, dh, sx, sy, sw, sh, w)) return 0;
  const blit::Target t = w.t;  // copies: writes to the frame cannot alias them
  const SourceBounds src = w.src;
  const AxisMap &cols = w.cols, &rows = w.rows;
  // Each source row is gathered once into a destination-wide row (missing columns as clear
  // pixels), then blended into every destination row it covers.
  std::array<uint32_t, kMaxSpan> gathered;
  int gatheredRow = -1;
  const int n = cols.last - cols.first;
  for (int y = rows.first; y < rows.last; ++y) {
    const int row = rows.source[static_cast<size_t>(y)];
    if (row < 0) continue;
    if (row != gatheredRow) {
      const uint32_t* from = sprite.pixels.get() + static_cast<size_t>(row) * src.stride;
      for (int x = cols.first; x < cols.last; ++x) {
        const int col = cols.source[static_cast<size_t>(x)];
        gathered[static_cast<size_t>(x)] = col >= 0 ? from[col] : 0;
      }
      gatheredRow = row;
    }
    blit::BlendRow(gathered.data() + cols.first,
                   t.pixels + static_cast<size_t>(y) * t.stride + cols.first, n);
  }
  return 0;
}

int DrawScaledTinted(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int dw, int dh, int sx,
                     int sy, int sw, int sh, int mulR, int mulG, int mulB, int alphaOffset) {
  const long long offset = ((static_cast<long long>(alphaOffset) + 1) % 256 + 256) % 256;
  return ScaledBlit(fb, sprite, dx, dy, dw, dh, sx, sy, sw, sh, [=](uint32_t s, uint32_t& d) {
    const long long a = s >> 24;
    if (a == 0) return;
    const long long a2 = (a + offset) % 256, b = 255 - a2;
    const long long r = blit::ClampByte((mulR * static_cast<long long>((s >> 16) & 0xFF)) >> 8);
    const long long g = blit::ClampByte((mulG * static_cast<long long>((s >> 8) & 0xFF)) >> 8);
    const long long bl = blit::ClampByte((mulB * static_cast<long long>(s & 0xFF)) >> 8);
    d = static_cast<uint32_t>(((((d >> 16) & 0xFF) * b + r * a2) >> 8) << 16 |
                              ((((d >> 8) & 0xFF) * b + g * a2) >> 8) << 8 |
                              (((d & 0xFF) * b + bl * a2) >> 8));
  });
}

}  // namespace kb
