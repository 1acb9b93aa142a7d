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
// Four pixels of s over d.
inline __m128i BlendFour(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i all255 = _mm_set1_epi16(255);
  const __m128i a = _mm_srli_epi32(s, 24);
  const __m128i isOpaque = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
  const __m128i isClear = _mm_cmpeq_epi32(a, zero);
  // Two pixels per register as 16-bit channels; alpha spread over each pixel's lanes.
  const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
  const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
  const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
  const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
  const __m128i rLo = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(sLo, aLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(all255, aLo))),
      8);
  const __m128i rHi = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(sHi, aHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(all255, aHi))),
      8);
  const __m128i blended = _mm_and_si128(_mm_packus_epi16(rLo, rHi), _mm_set1_epi32(0x00FFFFFF));
  const __m128i keep = _mm_or_si128(_mm_and_si128(isOpaque, s), _mm_and_si128(isClear, d));
  return _mm_or_si128(keep, _mm_andnot_si128(_mm_or_si128(isOpaque, isClear), blended));
}

// All four alpha bytes 255 (all = true) or all 0 (all = false).
inline bool AllOpaque(__m128i s) {
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, top), top)) == 0xFFFF;
}
inline bool AllClear(__m128i s) {
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, top), _mm_setzero_si128())) == 0xFFFF;
}
#endif

inline void BlendRow(const uint32_t* __restrict from, uint32_t* __restrict to, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4));
    if (AllOpaque(_mm_and_si128(s0, s1))) {  // the common case of pictures: plain copy
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), s0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4), s1);
      continue;
    }
    if (AllClear(_mm_or_si128(s0, s1))) continue;
    __m128i* d = reinterpret_cast<__m128i*>(to + i);
    _mm_storeu_si128(d, BlendFour(s0, _mm_loadu_si128(d)));
    _mm_storeu_si128(d + 1, BlendFour(s1, _mm_loadu_si128(d + 1)));
  }
#endif
  for (; i < n; ++i) BlendPixel(from[i], to[i]);
}

}  // namespace kb::blit
