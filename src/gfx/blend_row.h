// The blend rules over runs of pixels, four at a time where SSE2 is there and eight on
// machines with AVX2. The results are the scalar rules' exactly:
// - plain: opaque copies, transparent skips, others (s*a + d*(255-a)) >> 8 per channel with
//   alpha byte 0;
// - faded: every pixel whose own alpha is not 0 blends by that rule with its alpha lowered by
//   fade (clamped to 0..255) and its channels first raised by add (clamped to 0..255), opaque
//   pixels included.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gfx/blit_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kb::blit {

// A rectangle of n x rows pixels; a source stride of 0 draws one source row on every row.
// Mirrored rows put source pixel k at to[n - 1 - k].
struct Rows {
  const uint32_t* from = nullptr;
  ptrdiff_t fromStride = 0;
  uint32_t* to = nullptr;
  ptrdiff_t toStride = 0;
  int n = 0;
  int rows = 0;
  bool mirrored = false;
};

// The tint rule's multipliers, each in [0, 256] (the row kernels' range; larger ones spill
// into the next byte and are drawn by the plain pixel walk).
struct TintRule {
  int mulR = 256, mulG = 256, mulB = 256;
  static bool Fits(long long r, long long g, long long b) {
    return r >= 0 && r <= 256 && g >= 0 && g <= 256 && b >= 0 && b <= 256;
  }
};

// Clear skips; opaque gives each channel times mul / 256; others blend first, then multiply:
// (mul * (s*a + d*(255-a))) >> 16 per channel. Alpha byte 0.
inline uint32_t TintPixel(uint32_t s, uint32_t d, const TintRule& t) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  uint32_t out = 0;
  const int mul[3] = {t.mulB, t.mulG, t.mulR};
  for (int k = 0; k < 3; ++k) {
    const uint32_t sc = (s >> (8 * k)) & 0xFF, dc = (d >> (8 * k)) & 0xFF;
    const uint32_t sum = a == 255 ? sc << 8 : sc * a + dc * (255 - a);
    out |= ((static_cast<uint32_t>(mul[k]) * sum) >> 16) << (8 * k);
  }
  return out;
}

// The faded rule's parameters, already clamped so that every lane computation stays exact:
// fade in [-256, 256] (any value beyond gives the same alphas), each add in [-255, 255].
struct FadeRule {
  int fade = 0;
  int addR = 0, addG = 0, addB = 0;
  static FadeRule Of(long long fade, long long addR = 0, long long addG = 0, long long addB = 0) {
    return {static_cast<int>(std::clamp(fade, -256LL, 256LL)),
            static_cast<int>(std::clamp(addR, -255LL, 255LL)),
            static_cast<int>(std::clamp(addG, -255LL, 255LL)),
            static_cast<int>(std::clamp(addB, -255LL, 255LL))};
  }
};

// The channel bytes of a word whose red, green and blue bytes are r, g and b where positive, 0
// elsewhere: saturating byte adds of it (and of the negated adds' word) raise and lower the
// channels by the faded rule.
inline uint32_t ChannelBytes(int r, int g, int b) {
  return static_cast<uint32_t>(std::max(r, 0)) << 16 | static_cast<uint32_t>(std::max(g, 0)) << 8 |
         static_cast<uint32_t>(std::max(b, 0));
}

inline uint32_t FadePixel(uint32_t s, uint32_t d, const FadeRule& f) {
  const int a = static_cast<int>(s >> 24);
  if (a == 0) return d;
  const uint32_t a2 = static_cast<uint32_t>(std::clamp(a - f.fade, 0, 255));
  const uint32_t r = static_cast<uint32_t>(std::clamp(static_cast<int>((s >> 16) & 0xFF) + f.addR, 0, 255));
  const uint32_t g = static_cast<uint32_t>(std::clamp(static_cast<int>((s >> 8) & 0xFF) + f.addG, 0, 255));
  const uint32_t b = static_cast<uint32_t>(std::clamp(static_cast<int>(s & 0xFF) + f.addB, 0, 255));
  return Blend(r << 16 | g << 8 | b, d, a2);
}

#if defined(__SSE2__)
namespace sse2 {

inline __m128i Load(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// One 16-bit channel per lane: s*a + d*(255-a) == (s-d)*a + (d<<8) - d, and the true sum
// lies in [0, 65025], so the wrapping 16-bit products give it exactly with one multiply
// instead of two. The result is the sum's high byte.
inline __m128i MixLanes(__m128i s, __m128i d, __m128i a) {
  return _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), a),
                       _mm_sub_epi16(_mm_slli_epi16(d, 8), d));
}

// Four pixels of s over d by the blend rule with the alphas a2 (each pixel's alpha in both of
// its 16-bit lanes), whatever those alphas are. Red and blue share one register; green and
// alpha (which is dropped) the other.
inline __m128i MixFour(__m128i s, __m128i d, __m128i a2) {
  const __m128i low = _mm_set1_epi32(0x00FF00FF);
  const __m128i rb = MixLanes(_mm_and_si128(s, low), _mm_and_si128(d, low), a2);
  const __m128i ga = MixLanes(_mm_srli_epi16(s, 8), _mm_srli_epi16(d, 8), a2);
  return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_and_si128(ga, _mm_set1_epi32(0x0000FF00)));
}

inline __m128i AlphaLanes(__m128i s) {
  const __m128i a = _mm_srli_epi32(s, 24);
  return _mm_or_si128(a, _mm_slli_epi32(a, 16));
}

// 0xFFFF when all four alpha bytes are 255, 0 when all are 0 (a movemask of their signs and
// equality).
inline int OpaqueMask(__m128i s) {
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, top), top));
}
inline int ClearMask(__m128i s) {
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, top), _mm_setzero_si128()));
}

// Four source pixels over the four at to: whole opaque or clear groups are a copy or
// nothing; mixed groups blend and then put back the opaque and clear pixels' own words.
inline void BlendFourAt(__m128i s, uint32_t* to) {
  const __m128i a = _mm_srli_epi32(s, 24);
  const __m128i isOpaque = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
  const __m128i isClear = _mm_cmpeq_epi32(a, _mm_setzero_si128());
  const int opaque = _mm_movemask_epi8(isOpaque), clear = _mm_movemask_epi8(isClear);
  if (opaque == 0xFFFF) {
    Store(to, s);
    return;
  }
  if (clear == 0xFFFF) return;
  const __m128i d = Load(to);
  __m128i out = MixFour(s, d, _mm_or_si128(a, _mm_slli_epi32(a, 16)));
  if ((opaque | clear) != 0) {
    const __m128i keep = _mm_or_si128(_mm_and_si128(isOpaque, s), _mm_and_si128(isClear, d));
    out = _mm_or_si128(keep, _mm_andnot_si128(_mm_or_si128(isOpaque, isClear), out));
  }
  Store(to, out);
}

// The faded rule's constants in lanes.
struct FadeLanes {
  __m128i fade;     // fade in every 16-bit lane
  __m128i addUp;    // per channel byte: the positive adds
  __m128i addDown;  // per channel byte: the negative adds, negated
  bool adds;
};

inline FadeLanes LanesOf(const FadeRule& f) {
  return {_mm_set1_epi16(static_cast<short>(f.fade)),
          _mm_set1_epi32(static_cast<int>(ChannelBytes(f.addR, f.addG, f.addB))),
          _mm_set1_epi32(static_cast<int>(ChannelBytes(-f.addR, -f.addG, -f.addB))),
          f.addR != 0 || f.addG != 0 || f.addB != 0};
}

inline void FadeFourAt(__m128i s, uint32_t* to, const FadeLanes& f) {
  if (ClearMask(s) == 0xFFFF) return;
  const __m128i a = AlphaLanes(s);
  const __m128i isClear = _mm_cmpeq_epi32(a, _mm_setzero_si128());
  const __m128i a2 =
      _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(a, f.fade), _mm_setzero_si128()), _mm_set1_epi16(255));
  if (f.adds) s = _mm_subs_epu8(_mm_adds_epu8(s, f.addUp), f.addDown);
  const __m128i d = Load(to);
  const __m128i out = MixFour(s, d, a2);
  Store(to, _mm_or_si128(_mm_and_si128(isClear, d), _mm_andnot_si128(isClear, out)));
}

// Tint multipliers in 16-bit lanes: red over blue for the red-blue lanes, green (alpha 0) for
// the green-alpha ones.
struct TintLanes {
  __m128i rb, ga;
};
inline TintLanes LanesOf(const TintRule& t) {
  return {_mm_set1_epi32(t.mulR << 16 | t.mulB), _mm_set1_epi32(t.mulG)};
}

// Per 16-bit lane: the blended sum (or the opaque channel times 256), times mul, high half.
inline __m128i TintLanes16(__m128i s, __m128i d, __m128i a2, __m128i isOpaque, __m128i mul) {
  const __m128i sum = MixLanes(s, d, a2);
  const __m128i opaque = _mm_slli_epi16(s, 8);
  const __m128i t = _mm_or_si128(_mm_and_si128(isOpaque, opaque), _mm_andnot_si128(isOpaque, sum));
  return _mm_mulhi_epu16(t, mul);
}

inline void TintFourAt(__m128i s, uint32_t* to, const TintLanes& m) {
  if (ClearMask(s) == 0xFFFF) return;
  const __m128i a2 = AlphaLanes(s);
  const __m128i isClear = _mm_cmpeq_epi32(a2, _mm_setzero_si128());
  const __m128i isOpaque = _mm_cmpeq_epi32(a2, _mm_set1_epi32(0x00FF00FF));
  const __m128i low = _mm_set1_epi32(0x00FF00FF);
  const __m128i d = Load(to);
  const __m128i rb = TintLanes16(_mm_and_si128(s, low), _mm_and_si128(d, low), a2, isOpaque, m.rb);
  const __m128i ga = TintLanes16(_mm_srli_epi16(s, 8), _mm_srli_epi16(d, 8), a2, isOpaque, m.ga);
  const __m128i out = _mm_or_si128(rb, _mm_slli_epi32(ga, 8));
  Store(to, _mm_or_si128(_mm_and_si128(isClear, d), _mm_andnot_si128(isClear, out)));
}

inline __m128i Reverse(__m128i s) {
  return _mm_shuffle_epi32(s, _MM_SHUFFLE(0, 1, 2, 3));
}

}  // namespace sse2
#endif

// Walks the rows four source pixels at a time (reversed into place when mirrored), one pixel at
// a time for the rest. Four(s, at) and One(s, d) apply the rule.
template <typename Four, typename One>
void WalkRowsSse2(const Rows& r, Four four, One one) {
  for (int y = 0; y < r.rows; ++y) {
    const uint32_t* from = r.from + y * r.fromStride;
    uint32_t* to = r.to + y * r.toStride;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= r.n; i += 4) {
      const __m128i s = sse2::Load(from + i);
      if (r.mirrored) {
        four(sse2::Reverse(s), to + (r.n - 4 - i));
      } else {
        four(s, to + i);
      }
    }
#endif
    for (; i < r.n; ++i) one(from[i], r.mirrored ? to[r.n - 1 - i] : to[i]);
  }
}

inline void BlendRowsSse2(const Rows& r) {
  WalkRowsSse2(
      r, [](auto s, uint32_t* at) { sse2::BlendFourAt(s, at); },
      [](uint32_t s, uint32_t& d) { BlendPixel(s, d); });
}
inline void FadeRowsSse2(const Rows& r, const FadeRule& rule) {
#if defined(__SSE2__)
  const sse2::FadeLanes lanes = sse2::LanesOf(rule);
#endif
  WalkRowsSse2(
      r, [&](auto s, uint32_t* at) { sse2::FadeFourAt(s, at, lanes); },
      [&](uint32_t s, uint32_t& d) { d = FadePixel(s, d, rule); });
}
inline void TintRowsSse2(const Rows& r, const TintRule& rule) {
#if defined(__SSE2__)
  const sse2::TintLanes lanes = sse2::LanesOf(rule);
#endif
  WalkRowsSse2(
      r, [&](auto s, uint32_t* at) { sse2::TintFourAt(s, at, lanes); },
      [&](uint32_t s, uint32_t& d) { d = TintPixel(s, d, rule); });
}
inline void BlendRowSse2(const uint32_t* from, uint32_t* to, int n) {
  BlendRowsSse2({from, 0, to, 0, n, 1});
}
inline void FadeRowSse2(const uint32_t* from, uint32_t* to, int n, const FadeRule& rule) {
  FadeRowsSse2({from, 0, to, 0, n, 1}, rule);
}

// The same rows eight pixels at a time; only for machines where HasAvx2() holds.
void BlendRowAvx2(const uint32_t* __restrict from, uint32_t* __restrict to, int n);
void BlendRowsAvx2(const Rows& rows);
void FadeRowAvx2(const uint32_t* __restrict from, uint32_t* __restrict to, int n,
                 const FadeRule& rule);
void FadeRowsAvx2(const Rows& rows, const FadeRule& rule);
void TintRowsAvx2(const Rows& rows, const TintRule& rule);
// Source pixels from[0..pairs) each drawn twice side by side, at to[2k] and to[2k + 1], on
// rows destination rows toStride apart (an enlargement by two), by the plain rule.
void BlendDoubledAvx2(const uint32_t* from, int pairs, uint32_t* to, ptrdiff_t toStride, int rows);
bool HasAvx2();

// The widest path the machine runs; both give the same words.
inline void BlendRows(const Rows& rows) {
  if (HasAvx2()) {
    BlendRowsAvx2(rows);
  } else {
    BlendRowsSse2(rows);
  }
}
inline void FadeRows(const Rows& rows, const FadeRule& rule) {
  if (HasAvx2()) {
    FadeRowsAvx2(rows, rule);
  } else {
    FadeRowsSse2(rows, rule);
  }
}
inline void TintRows(const Rows& rows, const TintRule& rule) {
  if (HasAvx2()) {
    TintRowsAvx2(rows, rule);
  } else {
    TintRowsSse2(rows, rule);
  }
}
inline void BlendRow(const uint32_t* from, uint32_t* to, int n) {
  BlendRows({from, 0, to, 0, n, 1});
}

}  // namespace kb::blit
