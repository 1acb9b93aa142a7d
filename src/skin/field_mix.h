// The scroll field's mix of a colour over the field under it: u * (1 - a) + colour * a per
// channel, truncated, with a = k / 255 (halved for the flash images over the go-go field) and the
// coverage's byte as alpha. Integer sums give exactly what the double sums always gave.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kb::skin {

// A coverage of k / 255, halved for the flash images over the go-go field: the fraction the
// field has always been mixed with, in doubles, so the integer sums below can fall back on it.
struct Coverage {
  double fraction[2][256];
  uint32_t alphaByte[2][256];
};

inline const Coverage& Coverages() {
  static const Coverage table = [] {
    Coverage c{};
    for (int half = 0; half < 2; ++half) {
      for (int k = 0; k < 256; ++k) {
        double a = k / 255.0;
        if (half) a /= 2;
        c.fraction[half][k] = a;
        c.alphaByte[half][k] = static_cast<uint32_t>(a * 255) & 0xFF;
      }
    }
    return c;
  }();
  return table;
}

// u * (1 - a) + colour * a truncated, a = k / den. Away from a whole number the exact integer
// quotient is what the double sum truncates to (the sum is at least 1 / 510 off any whole
// number, far above its rounding); on a whole number the double sum may land just below it, so
// there it is computed as it always was.
template <int half>
inline uint32_t MixChannel(uint32_t u, int colour, int k) {
  constexpr int den = half ? 510 : 255;
  const int n = static_cast<int>(u) * (den - k) + colour * k;
  const int q = n / den;
  if (q * den != n) [[likely]]
    return static_cast<uint32_t>(q) & 0xFF;
  const double a = Coverages().fraction[half][k];
  const double ud = u;
  return static_cast<uint32_t>(ud * (1 - a) + colour * a) & 0xFF;
}

template <int half>
inline uint32_t FieldMix(uint32_t under, int r, int g, int b, int k) {
  if (k == 0) return under & 0x00FFFFFFu;
  if (k == 255 && !half)
    return 0xFF000000u | (static_cast<uint32_t>(r & 0xFF) << 16) |
           (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
  const uint32_t alpha = Coverages().alphaByte[half][k];
  return (alpha << 24) | (MixChannel<half>((under >> 16) & 0xFF, r, k) << 16) |
         (MixChannel<half>((under >> 8) & 0xFF, g, k) << 8) | MixChannel<half>(under & 0xFF, b, k);
}

// A colour word: its red, green and blue bytes the colour, its alpha byte the coverage k.
template <int half>
inline uint32_t FieldMixWord(uint32_t under, uint32_t colour) {
  return FieldMix<half>(under, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                        static_cast<int>(colour >> 24));
}

#if defined(__SSE2__)
// Four pixels at once, each channel in a 16-bit lane: the sums fit, u * (den - k) + c * k being
// at most 255 * 255 (for the halved mix, 255 * u plus that). Quotients by 255 are
// (n * 0x8081) >> 23, exact for every n below 65536. Pixels with a channel on a whole number
// (other than the coverages 0 and, unhalved, 255, where the quotient is what the double sum
// gives) are left for FieldMixWord.
template <int half>
inline void FieldMixFour(const uint32_t* under, const uint32_t* colour, uint32_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v255 = _mm_set1_epi16(255);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
  // The alpha lanes carry no channel: they never ask for the fallback.
  const __m128i channelLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i u8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under));
  const __m128i c8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour));
  __m128i k32 = _mm_srli_epi32(c8, 24);
  k32 = _mm_or_si128(k32, _mm_slli_epi32(k32, 16));
  const __m128i kHalves[2] = {_mm_unpacklo_epi32(k32, k32), _mm_unpackhi_epi32(k32, k32)};
  const __m128i uHalves[2] = {_mm_unpacklo_epi8(u8, zero), _mm_unpackhi_epi8(u8, zero)};
  const __m128i cHalves[2] = {_mm_unpacklo_epi8(c8, zero), _mm_unpackhi_epi8(c8, zero)};
  __m128i q[2], fallback[2];
  for (int h = 0; h < 2; ++h) {
    const __m128i k = kHalves[h], u = uHalves[h];
    const __m128i m =
        _mm_add_epi16(_mm_mullo_epi16(u, _mm_sub_epi16(v255, k)), _mm_mullo_epi16(cHalves[h], k));
    __m128i n = m;
    __m128i odd = zero;
    if (half) {
      // floor((255 u + m) / 2) without leaving 16 bits; the sum is odd when exactly one is.
      const __m128i a = _mm_mullo_epi16(u, v255);
      n = _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(a, 1), _mm_srli_epi16(m, 1)),
                        _mm_and_si128(_mm_and_si128(a, m), one));
      odd = _mm_and_si128(_mm_xor_si128(a, m), one);
    }
    q[h] = _mm_srli_epi16(_mm_mulhi_epu16(n, reciprocal), 7);
    __m128i whole = _mm_cmpeq_epi16(_mm_mullo_epi16(q[h], v255), n);
    if (half) whole = _mm_and_si128(whole, _mm_cmpeq_epi16(odd, zero));
    __m128i exempt = _mm_cmpeq_epi16(k, zero);
    if (!half) exempt = _mm_or_si128(exempt, _mm_cmpeq_epi16(k, v255));
    fallback[h] = _mm_and_si128(_mm_andnot_si128(exempt, whole), channelLanes);
  }
  // The alpha byte the double rule gives is k, halved k >> 1 (a test holds every coverage).
  const __m128i alpha = half ? _mm_and_si128(_mm_srli_epi32(c8, 1), _mm_set1_epi32(0x7F000000))
                             : _mm_and_si128(c8, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  const __m128i channels = _mm_and_si128(_mm_packus_epi16(q[0], q[1]), _mm_set1_epi32(0x00FFFFFF));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(channels, alpha));
  const int redo = _mm_movemask_epi8(_mm_packs_epi16(fallback[0], fallback[1]));
  if (redo == 0) [[likely]]
    return;
  for (int j = 0; j < 4; ++j)
    if ((redo >> (4 * j)) & 0xF) dst[j] = FieldMixWord<half>(under[j], colour[j]);
}
#endif

// dst[x] = FieldMixWord(under[x], colour[x]) for x below count.
template <int half>
inline void FieldMixRow(const uint32_t* under, const uint32_t* colour, int count, uint32_t* dst) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= count; x += 4) FieldMixFour<half>(under + x, colour + x, dst + x);
#endif
  for (; x < count; ++x) dst[x] = FieldMixWord<half>(under[x], colour[x]);
}

}  // namespace kb::skin
