// The scroll field's mix of a colour over the field under it: u * (1 - a) + colour * a per
// channel, truncated, with a = k / 255 (halved for the flash images over the go-go field) and the
// coverage's byte as alpha. Integer sums give exactly what the double sums always gave.
#pragma once

#include <cstdint>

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

}  // namespace kb::skin
