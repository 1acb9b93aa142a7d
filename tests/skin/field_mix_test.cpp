#include "skin/field_mix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kb::test {
namespace {

// The rule the scroll field has always been mixed by: doubles, truncated per channel.
uint32_t DoubleMix(uint32_t under, int r, int g, int b, int k, bool half) {
  double a = k / 255.0;
  if (half) a /= 2;
  const auto ch = [&](int shift, int colour) {
    const double u = (under >> shift) & 0xFF;
    return static_cast<uint32_t>(u * (1 - a) + colour * a) & 0xFF;
  };
  const uint32_t alpha = static_cast<uint32_t>(a * 255) & 0xFF;
  return (alpha << 24) | (ch(16, r) << 16) | (ch(8, g) << 8) | ch(0, b);
}

// Every coverage, field channel and colour channel, both halvings: the red channel walks every
// pair, green and blue other pairings, and the under word's alpha byte is never carried over.
TEST(FieldMix, EqualsTheDoubleRuleForEveryCoverageAndChannelPair) {
  long mismatches = 0;
  uint32_t firstUnder = 0;
  int firstK = -1, firstColour = -1;
  for (int half = 0; half < 2; ++half) {
    for (int k = 0; k < 256; ++k) {
      for (uint32_t u = 0; u < 256; ++u) {
        for (int c = 0; c < 256; ++c) {
          const uint32_t under = (0x80u | u) << 24 | u << 16 | (255 - u) << 8 | (u ^ 0x5Au);
          const int g = 255 - c, b = c ^ 0xA5;
          const uint32_t got =
              half ? skin::FieldMix<1>(under, c, g, b, k) : skin::FieldMix<0>(under, c, g, b, k);
          if (got == DoubleMix(under, c, g, b, k, half != 0)) continue;
          if (mismatches++ == 0) firstUnder = under, firstK = k, firstColour = c;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "first at under " << std::hex << firstUnder << std::dec
                           << " coverage " << firstK << " colour " << firstColour;
}

// The row mix, four pixels at a time where it can, against the double rule for every coverage,
// field channel and colour channel in both halvings; the odd length leaves a tail to the
// one-pixel mix. Channels sit in other pairings than above so every lane sees whole numbers.
TEST(FieldMix, RowsEqualTheDoubleRuleForEveryCoverageAndChannelPair) {
  constexpr int kPairs = 256 * 256;
  constexpr int kLength = kPairs + 3;
  std::vector<uint32_t> under(kLength), colour(kLength), got(kLength);
  long mismatches = 0;
  uint32_t firstUnder = 0, firstColour = 0;
  for (int half = 0; half < 2; ++half) {
    for (int k = 0; k < 256; ++k) {
      for (int i = 0; i < kLength; ++i) {
        const uint32_t u = (i % kPairs) >> 8, c = i & 0xFF;
        under[i] = (u ^ 0x33u) << 24 | (c ^ 0x0Fu) << 16 | u << 8 | (255 - u);
        colour[i] = static_cast<uint32_t>(k) << 24 | u << 16 | c << 8 | (255 - c);
      }
      if (half)
        skin::FieldMixRow<1>(under.data(), colour.data(), kLength, got.data());
      else
        skin::FieldMixRow<0>(under.data(), colour.data(), kLength, got.data());
      for (int i = 0; i < kLength; ++i) {
        const uint32_t c = colour[i];
        const uint32_t want =
            DoubleMix(under[i], (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, k, half != 0);
        if (got[i] == want) continue;
        if (mismatches++ == 0) firstUnder = under[i], firstColour = c;
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "first at under " << std::hex << firstUnder << " colour "
                           << firstColour;
}

// Colours the built-in field uses and a couple of hand-worked values.
TEST(FieldMix, WorkedValues) {
  struct Case {
    uint32_t under;
    int r, g, b, k, half;
    uint32_t want;
  } cases[] = {
      {0xFF102030u, 250, 20, 20, 0, 0, 0x00102030u},     // clear: the field as it is
      {0xFF102030u, 250, 20, 20, 255, 0, 0xFFFA1414u},   // opaque: the colour
      {0x00000000u, 250, 200, 20, 255, 1, 0x7F7D640Au},  // halved: (u + c) / 2
      // 9 * 250 / 255 + 60 * 5 / 255 is 10, but the double sum lands just below it.
      {0xFF090909u, 60, 60, 60, 5, 0, 0x05090909u},
  };
  for (const Case& c : cases) {
    const uint32_t got = c.half ? skin::FieldMix<1>(c.under, c.r, c.g, c.b, c.k)
                                : skin::FieldMix<0>(c.under, c.r, c.g, c.b, c.k);
    EXPECT_EQ(got, c.want) << std::hex << c.under << " k " << std::dec << c.k;
    EXPECT_EQ(got, DoubleMix(c.under, c.r, c.g, c.b, c.k, c.half != 0));
  }
}

}  // namespace
}  // namespace kb::test
