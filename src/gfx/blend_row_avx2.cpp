// The blend rules over rows eight pixels at a time, built for AVX2 whatever the rest of the
// program targets; the callers come here only on machines that have AVX2. Whole rectangles
// are walked here, so a draw of many short rows (notes) pays one call, not one per row.
#include <algorithm>
#include <cstdint>

#include "gfx/blend_row.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define KB_AVX2 __attribute__((target("avx2"))) inline

namespace kb::blit {

namespace {

KB_AVX2 __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KB_AVX2 void Store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
KB_AVX2 __m256i AlphaTop() {
  return _mm256_set1_epi32(static_cast<int>(0xFF000000u));
}

// As MixLanes: (s-d)*a + (d<<8) - d is the exact sum in wrapping 16-bit lanes.
KB_AVX2 __m256i Mix8(__m256i s, __m256i d, __m256i a) {
  return _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(s, d), a),
                          _mm256_sub_epi16(_mm256_slli_epi16(d, 8), d));
}

// Each pixel's alpha byte copied into both of its 16-bit lanes, in one shuffle.
KB_AVX2 __m256i AlphaLanes8(__m256i s) {
  const __m256i spread =
      _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
                       -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  return _mm256_shuffle_epi8(s, spread);
}

// The plain rule by byte pairs: with s and d moved to signed bytes (minus 128), one
// multiply-add per channel gives (s-128)*a + (d-128)*(255-a), which lies in [-32640, 32385],
// so it never saturates, and adding 128*255 back gives s*a + d*(255-a) exactly. The alpha
// bytes get weights 0 and no bias, so the mixed words come out with alpha byte 0.
KB_AVX2 __m256i Signed8(__m256i v) {
  return _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
}

// What a group of eight source pixels needs for any destination: its kind and, when mixed,
// its signed bytes, weight pairs and masks.
struct Source8 {
  __m256i s, signedS, weightsLo, weightsHi, isOpaque, isClear;
  bool opaque, clear;
};

KB_AVX2 Source8 Prepare8(__m256i s) {
  const __m256i top = AlphaTop();
  // Each pixel's alpha in its three channel bytes, 0 in its alpha byte.
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1,
                                          3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1);
  const __m256i a = _mm256_shuffle_epi8(s, spread);
  const __m256i b = _mm256_xor_si256(a, _mm256_set1_epi32(0x00FFFFFF));
  Source8 p;
  p.s = s;
  p.opaque = _mm256_testc_si256(s, top);
  p.clear = _mm256_testz_si256(s, top);
  p.signedS = Signed8(s);
  p.weightsLo = _mm256_unpacklo_epi8(a, b);
  p.weightsHi = _mm256_unpackhi_epi8(a, b);
  const __m256i alpha = _mm256_and_si256(s, top);
  p.isOpaque = _mm256_cmpeq_epi32(alpha, top);
  p.isClear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
  return p;
}

// A mixed group over the destination words d: blended, then the opaque and clear pixels' own
// words.
KB_AVX2 __m256i MixOver(const Source8& p, __m256i d) {
  const __m256i signedD = Signed8(d);
  const __m256i bias = _mm256_set1_epi64x(0x00007F807F807F80LL);  // 128*255, 0 for alpha
  const __m256i lo = _mm256_maddubs_epi16(p.weightsLo, _mm256_unpacklo_epi8(p.signedS, signedD));
  const __m256i hi = _mm256_maddubs_epi16(p.weightsHi, _mm256_unpackhi_epi8(p.signedS, signedD));
  const __m256i mixed = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, bias), 8),
                                            _mm256_srli_epi16(_mm256_add_epi16(hi, bias), 8));
  const __m256i out = _mm256_blendv_epi8(mixed, p.s, p.isOpaque);
  return _mm256_blendv_epi8(out, d, p.isClear);
}

KB_AVX2 void MixEightAt(const Source8& p, uint32_t* to) {
  Store8(to, MixOver(p, Load8(to)));
}

// Eight source pixels over the eight at to. All opaque and all clear are told by one test
// each, before anything else is worked out.
KB_AVX2 void BlendEightAt(__m256i s, uint32_t* to) {
  const __m256i top = AlphaTop();
  if (_mm256_testc_si256(s, top)) {
    Store8(to, s);
    return;
  }
  if (_mm256_testz_si256(s, top)) return;
  MixEightAt(Prepare8(s), to);
}

struct FadeLanes8 {
  // The fade as byte steps in the three channel bytes (0 in the alpha byte, whose weight
  // stays 0): alpha - fade clamped to 0..255 is a saturating add of -fade then a saturating
  // subtract of fade, as fade lies in [-256, 256].
  __m256i alphaUp, alphaDown, addUp, addDown;
  bool adds;
};

KB_AVX2 __m256i ChannelSteps(int step) {
  return _mm256_set1_epi32(
      static_cast<int>(0x010101u * static_cast<uint32_t>(std::min(step, 255))));
}

KB_AVX2 FadeLanes8 LanesOf8(const FadeRule& f) {
  return {ChannelSteps(std::max(-f.fade, 0)), ChannelSteps(std::max(f.fade, 0)),
          _mm256_set1_epi32(static_cast<int>(ChannelBytes(f.addR, f.addG, f.addB))),
          _mm256_set1_epi32(static_cast<int>(ChannelBytes(-f.addR, -f.addG, -f.addB))),
          f.addR != 0 || f.addG != 0 || f.addB != 0};
}

// As the plain mix (MixOver), with each pixel's alpha faded first: one multiply-add per
// channel pair instead of two 16-bit multiplies. A pixel whose own alpha is 0 keeps the
// destination, whatever the fade.
KB_AVX2 void FadeEightAt(__m256i s, uint32_t* to, const FadeLanes8& f) {
  const __m256i top = AlphaTop();
  if (_mm256_testz_si256(s, top)) return;
  const __m256i isClear = _mm256_cmpeq_epi32(_mm256_and_si256(s, top), _mm256_setzero_si256());
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1,
                                          3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1);
  const __m256i a =
      _mm256_subs_epu8(_mm256_adds_epu8(_mm256_shuffle_epi8(s, spread), f.alphaUp), f.alphaDown);
  const __m256i b = _mm256_xor_si256(a, _mm256_set1_epi32(0x00FFFFFF));
  if (f.adds) s = _mm256_subs_epu8(_mm256_adds_epu8(s, f.addUp), f.addDown);
  const __m256i d = Load8(to);
  const __m256i signedS = Signed8(s), signedD = Signed8(d);
  const __m256i bias = _mm256_set1_epi64x(0x00007F807F807F80LL);  // 128*255, 0 for alpha
  const __m256i lo =
      _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), _mm256_unpacklo_epi8(signedS, signedD));
  const __m256i hi =
      _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), _mm256_unpackhi_epi8(signedS, signedD));
  const __m256i mixed = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, bias), 8),
                                            _mm256_srli_epi16(_mm256_add_epi16(hi, bias), 8));
  Store8(to, _mm256_blendv_epi8(mixed, d, isClear));
}

struct TintLanes8 {
  __m256i rb, ga;
};

// As TintLanes16: the blended sum, or the opaque channel times 256, times mul, high half.
KB_AVX2 __m256i Tint16(__m256i s, __m256i d, __m256i a2, __m256i isOpaque, __m256i mul) {
  const __m256i t = _mm256_blendv_epi8(Mix8(s, d, a2), _mm256_slli_epi16(s, 8), isOpaque);
  return _mm256_mulhi_epu16(t, mul);
}

KB_AVX2 void TintEightAt(__m256i s, uint32_t* to, const TintLanes8& m) {
  if (_mm256_testz_si256(s, AlphaTop())) return;
  const __m256i a2 = AlphaLanes8(s);
  const __m256i isClear = _mm256_cmpeq_epi32(a2, _mm256_setzero_si256());
  const __m256i isOpaque = _mm256_cmpeq_epi32(a2, _mm256_set1_epi32(0x00FF00FF));
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i d = Load8(to);
  const __m256i rb = Tint16(_mm256_and_si256(s, low), _mm256_and_si256(d, low), a2, isOpaque, m.rb);
  const __m256i ga = Tint16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8), a2, isOpaque, m.ga);
  Store8(to, _mm256_blendv_epi8(_mm256_or_si256(rb, _mm256_slli_epi32(ga, 8)), d, isClear));
}

// The rules as group and pixel operations for Walk8 (lambdas would not take the AVX2 target).
struct PlainOp {
  KB_AVX2 void Eight(__m256i s, uint32_t* at) const { BlendEightAt(s, at); }
  void One(uint32_t s, uint32_t& d) const { BlendPixel(s, d); }
};
struct FadeOp {
  FadeLanes8 lanes;
  FadeRule rule;
  KB_AVX2 void Eight(__m256i s, uint32_t* at) const { FadeEightAt(s, at, lanes); }
  void One(uint32_t s, uint32_t& d) const { d = FadePixel(s, d, rule); }
};
struct TintOp {
  TintLanes8 lanes;
  TintRule rule;
  KB_AVX2 void Eight(__m256i s, uint32_t* at) const { TintEightAt(s, at, lanes); }
  void One(uint32_t s, uint32_t& d) const { d = TintPixel(s, d, rule); }
};

// Every row, eight source pixels at a time; mirrored rows reverse each group into place.
template <typename Op>
KB_AVX2 void Walk8(const Rows& r, const Op& op) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  for (int y = 0; y < r.rows; ++y) {
    const uint32_t* from = r.from + y * r.fromStride;
    uint32_t* to = r.to + y * r.toStride;
    int i = 0;
    if (r.mirrored) {
      for (; i + 8 <= r.n; i += 8)
        op.Eight(_mm256_permutevar8x32_epi32(Load8(from + i), reverse), to + (r.n - 8 - i));
      for (; i < r.n; ++i) op.One(from[i], to[r.n - 1 - i]);
    } else {
      for (; i + 8 <= r.n; i += 8) op.Eight(Load8(from + i), to + i);
      for (; i < r.n; ++i) op.One(from[i], to[i]);
    }
  }
}

// The last 1 to 7 pixels of a row as one group. Lanes past the row are neither read nor
// written: masked loads give them as 0 (clear), the masked store leaves them.
KB_AVX2 void BlendTail(const uint32_t* from, uint32_t* to, int count) {
  const __m256i mask =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(from), mask);
  if (_mm256_testz_si256(s, AlphaTop())) return;
  const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(to), mask);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(to), mask, MixOver(Prepare8(s), d));
}

KB_AVX2 void BlendRow8(const uint32_t* __restrict from, uint32_t* __restrict to, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) BlendEightAt(Load8(from + i), to + i);
  if (i < n) BlendTail(from + i, to + i, n - i);
}

// The same words with no branch on a group's kind: the blend puts back the opaque and clear
// pixels' own words, so whole opaque and clear groups come out as BlendRow8 leaves them (a
// clear group's words are written back unchanged). For rows that blend all over, where those
// branches would only cost.
KB_AVX2 void BlendRowMixed8(const uint32_t* __restrict from, uint32_t* __restrict to, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) MixEightAt(Prepare8(Load8(from + i)), to + i);
  if (i < n) BlendTail(from + i, to + i, n - i);
}

// Rows narrower than this are walked as short rows, never asked whether they blend all over.
constexpr int kMixedRowWidth = 64;

// As BlendEightAt, with the mixed test first: for rows of soft-edged pictures (notes), where
// most groups mix, one test then decides.
KB_AVX2 void BlendEightMixedFirstAt(__m256i s, uint32_t* to) {
  const __m256i top = AlphaTop();
  if (_mm256_testnzc_si256(s, top)) {
    MixEightAt(Prepare8(s), to);
    return;
  }
  if (_mm256_testc_si256(s, top)) Store8(to, s);
}

// One group of a short row, at column i of n: mirrored rows reverse it into place (source
// pixel k lands on n - 1 - k).
template <bool kMirrored>
KB_AVX2 void ShortGroupAt(const uint32_t* from, uint32_t* to, int n, int i) {
  if constexpr (kMirrored) {
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    BlendEightMixedFirstAt(_mm256_permutevar8x32_epi32(Load8(from + i), reverse), to + (n - 8 - i));
  } else {
    BlendEightMixedFirstAt(Load8(from + i), to + i);
  }
}

// The pixels of a short row past its last whole group.
template <bool kMirrored>
KB_AVX2 void ShortTail(const uint32_t* from, uint32_t* to, int n, int whole) {
  if constexpr (kMirrored) {
    for (int i = whole; i < n; ++i) BlendPixel(from[i], to[n - 1 - i]);
  } else if (whole < n) {
    BlendTail(from + whole, to + whole, n - whole);
  }
}

// Rows too short to be asked whether they blend all over (notes, 48 wide), as one walk over
// the rectangle, two rows side by side: the groups of two rows are independent work, and the
// row's own costs are paid once for both. The rows do not overlap (toStride >= n), so the order
// of their groups does not matter.
template <bool kMirrored>
KB_AVX2 void BlendShortRows8(const Rows& r) {
  // Locals: the stores below could otherwise alias r.
  const uint32_t* from = r.from;
  uint32_t* to = r.to;
  const ptrdiff_t fromStride = r.fromStride, toStride = r.toStride;
  const int n = r.n, rows = r.rows, whole = n & ~7;
  int y = 0;
  for (; y + 2 <= rows; y += 2) {
    const uint32_t* from0 = from + y * fromStride;
    const uint32_t* from1 = from0 + fromStride;
    uint32_t* to0 = to + y * toStride;
    uint32_t* to1 = to0 + toStride;
    for (int i = 0; i < whole; i += 8) {
      ShortGroupAt<kMirrored>(from0, to0, n, i);
      ShortGroupAt<kMirrored>(from1, to1, n, i);
    }
    ShortTail<kMirrored>(from0, to0, n, whole);
    ShortTail<kMirrored>(from1, to1, n, whole);
  }
  if (y == rows) return;
  if constexpr (kMirrored) {
    Walk8({from + y * fromStride, fromStride, to + y * toStride, toStride, n, 1, true}, PlainOp{});
  } else {
    BlendRow8(from + y * fromStride, to + y * toStride, n);
  }
}

// Whether a row's first group has no opaque and no clear pixel: the sign that it is a picture
// blended all over. Only the speed depends on it; both row walks give the same words. The test
// is paid once a row, so short rows (notes, 48 wide) are not asked.
KB_AVX2 bool StartsMixed(const uint32_t* from, int n) {
  if (n < kMixedRowWidth) return false;
  const __m256i top = AlphaTop();
  const __m256i alpha = _mm256_and_si256(Load8(from), top);
  const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi32(alpha, top),
                                       _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
  return _mm256_testz_si256(ends, ends);
}

}  // namespace

__attribute__((target("avx2"))) void BlendRowAvx2(const uint32_t* __restrict from,
                                                  uint32_t* __restrict to, int n) {
  BlendRow8(from, to, n);
}

// One prepared group into the same eight columns of rows destination rows, stride apart.
KB_AVX2 void GroupOverRows(const Source8& p, uint32_t* to, ptrdiff_t stride, int rows) {
  if (p.clear) return;
  if (p.opaque) {
    for (int y = 0; y < rows; ++y) Store8(to + y * stride, p.s);
  } else {
    for (int y = 0; y < rows; ++y) MixEightAt(p, to + y * stride);
  }
}

// One source row over several destination rows (an enlargement): each group of eight is
// worked out once and blended into every row. Locals, as the stores could alias r.
KB_AVX2 void BlendRepeated8(const Rows& r) {
  const uint32_t* from = r.from;
  uint32_t* to = r.to;
  const ptrdiff_t stride = r.toStride;
  const int n = r.n, rows = r.rows;
  int i = 0;
  for (; i + 8 <= n; i += 8) GroupOverRows(Prepare8(Load8(from + i)), to + i, stride, rows);
  for (int y = 0; y < rows; ++y) {
    for (int k = i; k < n; ++k) BlendPixel(from[k], to[y * stride + k]);
  }
}

__attribute__((target("avx2"))) void BlendRowsAvx2(const Rows& r) {
  const bool shortRows = r.n < kMixedRowWidth && r.toStride >= r.n;
  if (r.mirrored) {
    if (shortRows) {
      BlendShortRows8<true>(r);
    } else {
      Walk8(r, PlainOp{});
    }
    return;
  }
  if (r.fromStride == 0 && r.rows > 1) {
    BlendRepeated8(r);
    return;
  }
  if (shortRows) {
    BlendShortRows8<false>(r);
    return;
  }
  // Locals: the stores below could otherwise alias r, which would be read again every row.
  const uint32_t* from = r.from;
  uint32_t* to = r.to;
  const ptrdiff_t fromStride = r.fromStride, toStride = r.toStride;
  const int n = r.n, rows = r.rows;
  for (int y = 0; y < rows; ++y) {
    const uint32_t* rowFrom = from + y * fromStride;
    uint32_t* rowTo = to + y * toStride;
    if (StartsMixed(rowFrom, n)) {
      BlendRowMixed8(rowFrom, rowTo, n);
    } else {
      BlendRow8(rowFrom, rowTo, n);
    }
  }
}

// Eight source pixels make two doubled groups; each is worked out once for all its rows.
__attribute__((target("avx2"))) void BlendDoubledAvx2(const uint32_t* from, int pairs, uint32_t* to,
                                                      ptrdiff_t toStride, int rows) {
  const __m256i left = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i right = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256i s = Load8(from + k);
    if (_mm256_testz_si256(s, AlphaTop())) continue;
    GroupOverRows(Prepare8(_mm256_permutevar8x32_epi32(s, left)), to + 2 * k, toStride, rows);
    GroupOverRows(Prepare8(_mm256_permutevar8x32_epi32(s, right)), to + 2 * k + 8, toStride, rows);
  }
  if (k + 4 <= pairs) {
    const __m256i s =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    GroupOverRows(Prepare8(_mm256_permutevar8x32_epi32(s, left)), to + 2 * k, toStride, rows);
    k += 4;
  }
  for (int y = 0; y < rows; ++y) {
    for (int j = k; j < pairs; ++j) {
      BlendPixel(from[j], to[y * toStride + 2 * j]);
      BlendPixel(from[j], to[y * toStride + 2 * j + 1]);
    }
  }
}

__attribute__((target("avx2"))) void FadeRowAvx2(const uint32_t* __restrict from,
                                                 uint32_t* __restrict to, int n,
                                                 const FadeRule& rule) {
  Walk8({from, 0, to, 0, n, 1}, FadeOp{LanesOf8(rule), rule});
}

__attribute__((target("avx2"))) void FadeRowsAvx2(const Rows& r, const FadeRule& rule) {
  Walk8(r, FadeOp{LanesOf8(rule), rule});
}

__attribute__((target("avx2"))) void TintRowsAvx2(const Rows& r, const TintRule& rule) {
  const TintLanes8 lanes{_mm256_set1_epi32(rule.mulR << 16 | rule.mulB),
                         _mm256_set1_epi32(rule.mulG)};
  Walk8(r, TintOp{lanes, rule});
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
void BlendRowsAvx2(const Rows& rows) {
  BlendRowsSse2(rows);
}
void BlendDoubledAvx2(const uint32_t* from, int pairs, uint32_t* to, ptrdiff_t toStride, int rows) {
  for (int y = 0; y < rows; ++y) {
    for (int j = 0; j < pairs; ++j) {
      BlendPixel(from[j], to[y * toStride + 2 * j]);
      BlendPixel(from[j], to[y * toStride + 2 * j + 1]);
    }
  }
}
void FadeRowAvx2(const uint32_t* __restrict from, uint32_t* __restrict to, int n,
                 const FadeRule& rule) {
  FadeRowSse2(from, to, n, rule);
}
void FadeRowsAvx2(const Rows& rows, const FadeRule& rule) {
  FadeRowsSse2(rows, rule);
}
void TintRowsAvx2(const Rows& rows, const TintRule& rule) {
  TintRowsSse2(rows, rule);
}
bool HasAvx2() {
  return false;
}
}  // namespace kb::blit

#endif
