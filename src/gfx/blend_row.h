// The blend rule over a run of pixels, four at a time where SSE2 is there. The results are
// the scalar rule's exactly: opaque copies, transparent skips, others (s*a + d*(255-a)) >> 8
// per channel with alpha byte 0.
#pragma once

#include <cstdint>

#include "gfx/blit_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kb::blit {

#if defined(__SSE2__)
// One 16-bit channel per lane, no opaque or clear pixel among them: s*a + d*(255-a) ==
// (s-d)*a + (d<<8) - d, and the true sum lies in [0, 65025], so the wrapping 16-bit
// products give it exactly with one multiply instead of two. The result is the sum's high
// byte.
inline __m128i MixLanes(__m128i s, __m128i d, __m128i a) {
  return _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), a),
                       _mm_sub_epi16(_mm_slli_epi16(d, 8), d));
}

// Four pixels of s over d as if every alpha (a: s >> 24 per pixel) were strictly between 0
// and 255. Red and blue share one register, green (beside alpha, which is dropped) the other.
inline __m128i MixFour(__m128i s, __m128i d, __m128i a) {
  const __m128i low = _mm_set1_epi32(0x00FF00FF);
  const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  const __m128i rb = MixLanes(_mm_and_si128(s, low), _mm_and_si128(d, low), a2);
  const __m128i g = MixLanes(_mm_and_si128(_mm_srli_epi32(s, 8), low),
                             _mm_and_si128(_mm_srli_epi32(d, 8), low), a2);
  return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_and_si128(g, _mm_set1_epi32(0x0000FF00)));
}

// Four source pixels over the four at to: whole opaque or clear groups are a copy or
// nothing; mixed groups blend and then put back the opaque and clear pixels' own words.
inline void BlendFourAt(__m128i s, uint32_t* to) {
  const __m128i a = _mm_srli_epi32(s, 24);
  const __m128i isOpaque = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
  const __m128i isClear = _mm_cmpeq_epi32(a, _mm_setzero_si128());
  const int opaque = _mm_movemask_epi8(isOpaque), clear = _mm_movemask_epi8(isClear);
  __m128i* at = reinterpret_cast<__m128i*>(to);
  if (opaque == 0xFFFF) {
    _mm_storeu_si128(at, s);
    return;
  }
  if (clear == 0xFFFF) return;
  const __m128i d = _mm_loadu_si128(at);
  __m128i out = MixFour(s, d, a);
  if ((opaque | clear) != 0) {
    const __m128i keep = _mm_or_si128(_mm_and_si128(isOpaque, s), _mm_and_si128(isClear, d));
    out = _mm_or_si128(keep, _mm_andnot_si128(_mm_or_si128(isOpaque, isClear), out));
  }
  _mm_storeu_si128(at, out);
}

// All eight alpha bytes 255.
inline bool AllOpaque(__m128i s0, __m128i s1) {
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i both = _mm_and_si128(_mm_and_si128(s0, s1), top);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(both, top)) == 0xFFFF;
}
#endif

inline void BlendRowSse2(const uint32_t* __restrict from, uint32_t* __restrict to, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4));
    if (AllOpaque(s0, s1)) {  // the common case of pictures: plain copy
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), s0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4), s1);
      continue;
    }
    BlendFourAt(s0, to + i);
    BlendFourAt(s1, to + i + 4);
  }
  if (i + 4 <= n) {
    BlendFourAt(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), to + i);
    i += 4;
  }
#endif
  for (; i < n; ++i) BlendPixel(from[i], to[i]);
}

// The same rows eight pixels at a time; only for machines where HasAvx2() holds.
void BlendRowAvx2(const uint32_t* __restrict from, uint32_t* __restrict to, int n);
bool HasAvx2();

// The widest path the machine runs; both give the same words.
inline void BlendRow(const uint32_t* __restrict from, uint32_t* __restrict to, int n) {
  if (HasAvx2()) {
    BlendRowAvx2(from, to, n);
  } else {
    BlendRowSse2(from, to, n);
  }
}

}  // namespace kb::blit
