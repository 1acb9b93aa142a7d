// The scaled blitters: nearest-neighbour with 8.8 fixed-point steps. The walk over the
// frame is turned into a column map and a row map once per call, so the pixel loop only looks
// up source positions and never leaves either picture.
#include <algorithm>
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

// How many leading destination columns of a map come in pairs reading source columns
// first, first + 1, ... in order: an enlargement by two, for which gathering a row is a
// doubling of the source row.
struct Doubling {
  int first = 0;
  int pairs = 0;
};

Doubling DoublingOf(const AxisMap& cols) {
  const int* map = cols.source.data() + cols.first;
  const int n = cols.last - cols.first;
  Doubling d;
  if (n < 2 || map[0] < 0) return d;
  d.first = map[0];
  while (2 * d.pairs + 1 < n && map[2 * d.pairs] == d.first + d.pairs &&
         map[2 * d.pairs + 1] == d.first + d.pairs)
    ++d.pairs;
  return d;
}

// The source row's pixels at the mapped columns from start on, clear where the map points
// outside it.
void Gather(const uint32_t* from, const AxisMap& cols, const Doubling& twice, int start,
            uint32_t* out) {
  const int* map = cols.source.data() + cols.first;
  const int n = cols.last - cols.first;
  const uint32_t* in = from + twice.first;
  int k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= twice.pairs; k += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi32(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 4), _mm_unpackhi_epi32(v, v));
  }
#endif
  for (; k < twice.pairs; ++k) out[2 * k] = out[2 * k + 1] = in[k];
  for (int x = std::max(2 * twice.pairs, start); x < n; ++x)
    out[x] = map[x] >= 0 ? from[map[x]] : 0;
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
  // pixels), then blended into every destination row it covers in one call. With AVX2 the
  // doubled columns skip the gathering: they are drawn straight from the source row.
  std::array<uint32_t, kMaxSpan> gathered;
  const int n = cols.last - cols.first;
  const Doubling twice = DoublingOf(cols);
  const int direct = blit::HasAvx2() ? 2 * twice.pairs : 0;
  for (int y = rows.first; y < rows.last;) {
    const int row = rows.source[static_cast<size_t>(y)];
    int end = y + 1;
    while (end < rows.last && rows.source[static_cast<size_t>(end)] == row) ++end;
    if (row >= 0) {
      const uint32_t* from = sprite.pixels.get() + static_cast<size_t>(row) * src.stride;
      uint32_t* to = t.pixels + static_cast<size_t>(y) * t.stride + cols.first;
      if (direct > 0)
        blit::BlendDoubledAvx2(from + twice.first, twice.pairs, to, t.stride, end - y);
      if (direct < n) {
        Gather(from, cols, direct > 0 ? Doubling{} : twice, direct, gathered.data() + cols.first);
        blit::BlendRows(
            {gathered.data() + cols.first + direct, 0, to + direct, t.stride, n - direct, end - y});
      }
    }
    y = end;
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
