// The blend rule over a row eight pixels at a time, built for AVX2 whatever the rest of the
// program targets; BlendRow calls it only on machines that have AVX2.
#include <cstdint>

#include "gfx/blend_row.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace kb::blit {

namespace {

// As MixLanes: (s-d)*a + (d<<8) - d is the exact sum in wrapping 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i Mix8(__m256i s, __m256i d, __m256i a) {
  return _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(s, d), a),
                          _mm256_sub_epi16(_mm256_slli_epi16(d, 8), d));
}

// Eight source pixels over the eight at to, with the four-pixel path's choices.
__attribute__((target("avx2"))) inline void BlendEightAt(__m256i s, uint32_t* to) {
  const __m256i a = _mm256_srli_epi32(s, 24);
  const __m256i isOpaque = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
  const __m256i isClear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
  const unsigned opaque = static_cast<unsigned>(_mm256_movemask_epi8(isOpaque));
  const unsigned clear = static_cast<unsigned>(_mm256_movemask_epi8(isClear));
  __m256i* at = reinterpret_cast<__m256i*>(to);
  if (opaque == 0xFFFFFFFFu) {
    _mm256_storeu_si256(at, s);
    return;
  }
  if (clear == 0xFFFFFFFFu) return;
  const __m256i d = _mm256_loadu_si256(at);
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
  const __m256i rb = Mix8(_mm256_and_si256(s, low), _mm256_and_si256(d, low), a2);
  const __m256i g = Mix8(_mm256_and_si256(_mm256_srli_epi32(s, 8), low),
                         _mm256_and_si256(_mm256_srli_epi32(d, 8), low), a2);
  __m256i out = _mm256_or_si256(_mm256_srli_epi16(rb, 8),
                                _mm256_and_si256(g, _mm256_set1_epi32(0x0000FF00)));
  if ((opaque | clear) != 0) {
    out = _mm256_blendv_epi8(out, s, isOpaque);
    out = _mm256_blendv_epi8(out, d, isClear);
  }
  _mm256_storeu_si256(at, out);
}

}  // namespace

__attribute__((target("avx2"))) void BlendRowAvx2(const uint32_t* __restrict from,
                                                   uint32_t* __restrict to, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    BlendEightAt(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), to + i);
  }
  for (; i < n; ++i) BlendPixel(from[i], to[i]);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace kb::blit

#else

namespace kb::blit {
void BlendRowAvx2(const uint32_t* __restrict from, uint32_t* __restrict to, int n) {
  BlendRowSse2(from, to, n);
}
bool HasAvx2() { return false; }
}  // namespace kb::blit

#endif
