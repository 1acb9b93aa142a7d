// The row blenders against a plain per-pixel walk of the blend rules, on random sprites,
// clips, alphas, fades and adds: runs of opaque, clear and mixed pixels of random lengths, so
// whole groups, mixed groups and tails all land on every offset of the vector loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gfx/blend_row.h"
#include "gfx/blitters.h"
#include "gfx_fixtures.h"

namespace kb {
namespace {

using test::MakeFrame;
using test::ReferenceBlend;
using test::ReferenceFade;
using test::ReferenceTint;
using PixelRule = std::function<uint32_t(uint32_t, uint32_t)>;

struct Rng {
  std::mt19937 gen;
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
  uint32_t Word() { return static_cast<uint32_t>(gen()); }
  // Mostly inside the clamps' range, sometimes far outside it.
  long long Wide(int inside) { return Int(0, 7) == 0 ? Int(-100000, 100000) : Int(-inside, inside); }
};

// A random fade and three adds (blue, green, red) for the faded rule; adds 0 half the time.
struct Fade {
  long long fade = 0;
  long long add[3] = {0, 0, 0};
  static Fade Random(Rng& rng) {
    Fade f;
    f.fade = rng.Wide(300);
    if (rng.Int(0, 1) == 1) {
      for (long long& a : f.add) a = rng.Wide(300);
    }
    return f;
  }
  PixelRule Rule() const {
    return [f = *this](uint32_t s, uint32_t d) { return ReferenceFade(s, d, f.fade, f.add); };
  }
};

// Random tint multipliers (blue, green, red): mostly the kernels' range 0..256, sometimes
// beyond it, where channels spill.
struct Tint {
  long long mul[3] = {256, 256, 256};
  static Tint Random(Rng& rng) {
    Tint t;
    const int top = rng.Int(0, 3) == 0 ? 600 : 256;
    for (long long& m : t.mul) m = rng.Int(0, 4) == 0 ? 256 : rng.Int(0, top);
    return t;
  }
  PixelRule Rule() const {
    return [t = *this](uint32_t s, uint32_t d) { return ReferenceTint(s, d, t.mul); };
  }
  blit::TintRule Kernel() const {
    return {static_cast<int>(mul[2]), static_cast<int>(mul[1]), static_cast<int>(mul[0])};
  }
};

int Narrow(long long v) {
  return static_cast<int>(v);
}

// Runs of one kind each: opaque, clear, one shared mixed alpha, or any alpha at all.
Sprite RandomSprite(Rng& rng, int w, int h) {
  Sprite s = MakeSprite(w, h);
  size_t i = 0;
  while (i < s.pixelCount) {
    const int kind = rng.Int(0, 3), length = rng.Int(1, 20);
    const uint32_t shared = static_cast<uint32_t>(rng.Int(1, 254));
    for (int k = 0; k < length && i < s.pixelCount; ++k, ++i) {
      const uint32_t alpha = kind == 0   ? 255
                             : kind == 1 ? 0
                             : kind == 2 ? shared
                                         : rng.Word() >> 24;
      s.pixels[i] = alpha << 24 | (rng.Word() & 0xFFFFFF);
    }
  }
  return s;
}

// The destination rectangle a draw may touch, and the source pixel each position reads.
struct Clip {
  long long xMin, xMax, yMin, yMax;
};

// Walks [0, w) x [0, h) at (dx, dy) from (sx, sy) inside the clip and the source picture;
// mirrored puts source offset x at dx + w - 1 - x.
void PlainWalk(std::vector<uint32_t>& out, int stride, const Sprite& s, Clip clip, int dx, int dy,
               int w, int h, int sx, int sy, const PixelRule& rule = ReferenceBlend,
               bool mirrored = false) {
  const SourceBounds src = BoundsOf(s);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const long long tx = mirrored ? static_cast<long long>(dx) + w - 1 - x
                                    : static_cast<long long>(dx) + x;
      const long long ty = static_cast<long long>(dy) + y;
      const long long cx = static_cast<long long>(sx) + x, cy = static_cast<long long>(sy) + y;
      if (tx < clip.xMin || tx >= clip.xMax || ty < clip.yMin || ty >= clip.yMax) continue;
      if (cx < 0 || cx >= src.stride || cy < 0 || cy >= src.rows) continue;
      uint32_t& d = out[static_cast<size_t>(ty) * stride + static_cast<size_t>(tx)];
      d = rule(s.pixels[static_cast<size_t>(cy) * src.stride + static_cast<size_t>(cx)], d);
    }
  }
}

// Whole k-fold enlargement from (dx, dy) >= 0: a span that reaches the frame's edge keeps
// only whole source pixels.
int ScaledSpan(int d, int size, int k, int limit) {
  if (d + size < limit) return size;
  return k * ((limit - d) / k);
}

TEST(BlendRowRandom, ThousandDrawsMatchThePlainPixelWalk) {
  Rng rng{std::mt19937(20261218)};
  for (int n = 0; n < 1000; ++n) {
    const int W = rng.Int(1, 80), H = rng.Int(1, 12);
    FrameBuffer fb = MakeFrame(W, H, W + rng.Int(0, 9), H + rng.Int(0, 3));
    for (uint32_t& p : fb.section) p = rng.Word();
    const int sw = rng.Int(1, 70), sh = rng.Int(1, 8);
    const Sprite s = RandomSprite(rng, sw, sh);
    const int dx = rng.Int(-20, W), dy = rng.Int(-4, H), w = rng.Int(0, sw + 8),
              h = rng.Int(0, sh + 2), sx = rng.Int(-6, sw), sy = rng.Int(-2, sh);
    std::vector<uint32_t> expected = fb.section;
    const int stride = fb.dc.width;
    const int mode = n % 8;
    LaneViewport lane;
    lane.left = rng.Int(-10, W);
    lane.width = rng.Int(0, W + 10);
    lane.top = rng.Int(-2, H);
    lane.bottom = rng.Int(lane.top, H + 3);
    const Clip inLane{std::max(lane.left, 0), std::min<long long>(lane.left + lane.width, W),
                      std::max(lane.top, 0), std::min(lane.bottom, H)};
    if (mode == 0) {
      DrawSprite(fb, s, dx, dy, w, h, sx, sy);
      PlainWalk(expected, stride, s, {0, W, 0, H}, dx, dy, w, h, sx, sy);
    } else if (mode == 1) {
      const bool mirrored = rng.Int(0, 1) == 1;
      (mirrored ? DrawNoteMirrored : DrawNote)(fb, s, dx, dy, w, h, sx, sy, lane);
      PlainWalk(expected, stride, s, inLane, dx, dy, w, h, sx, sy, ReferenceBlend, mirrored);
    } else if (mode == 2) {
      // Enlarged k-fold from the sprite's column sx0: each source pixel covers k x k, columns
      // outside the sprite draw nothing.
      const int k = rng.Int(1, 3), x0 = rng.Int(0, W - 1), y0 = rng.Int(0, H - 1);
      const int sx0 = rng.Int(0, 3) == 0 ? rng.Int(-3, 3) : 0;
      DrawScaled(fb, s, x0, y0, sw * k, sh * k, sx0, 0, sw, sh);
      const int spanX = ScaledSpan(x0, sw * k, k, W), spanY = ScaledSpan(y0, sh * k, k, H);
      for (int y = 0; y < spanY; ++y) {
        for (int x = 0; x < spanX; ++x) {
          const int col = sx0 + x / k;
          if (col < 0 || col >= sw) continue;
          uint32_t& d = expected[static_cast<size_t>(y0 + y) * stride + (x0 + x)];
          d = ReferenceBlend(s.pixels[static_cast<size_t>(y / k) * sw + col], d);
        }
      }
    } else if (mode == 5) {
      const Tint t = Tint::Random(rng);
      DrawTinted(fb, s, dx, dy, w, h, sx, sy, Narrow(t.mul[2]), Narrow(t.mul[1]), Narrow(t.mul[0]));
      PlainWalk(expected, stride, s, {0, W, 0, H}, dx, dy, w, h, sx, sy, t.Rule());
    } else if (mode == 6) {
      // Tinted lane draws clip columns to the lane's left and the frame's right.
      const Tint t = Tint::Random(rng);
      const bool mirrored = rng.Int(0, 1) == 1;
      (mirrored ? DrawNoteTintedMirrored : DrawNoteTinted)(fb, s, dx, dy, w, h, sx, sy,
                                                           Narrow(t.mul[2]), Narrow(t.mul[1]),
                                                           Narrow(t.mul[0]), lane);
      PlainWalk(expected, stride, s, {inLane.xMin, W, inLane.yMin, inLane.yMax}, dx, dy, w, h, sx,
                sy, t.Rule(), mirrored);
    } else {
      const Fade f = Fade::Random(rng);
      if (mode == 3) {
        DrawFaded(fb, s, dx, dy, w, h, sx, sy, Narrow(f.fade));
        PlainWalk(expected, stride, s, {0, W, 0, H}, dx, dy, w, h, sx, sy, Fade{f.fade}.Rule());
      } else {
        DrawLightened(fb, h, dy, w, s, dx, sx, Narrow(f.add[2]), Narrow(f.add[1]),
                      Narrow(f.add[0]), Narrow(f.fade));
        PlainWalk(expected, stride, s, {0, W, 0, H}, dx, dy, w, h, sx, 0, f.Rule());
      }
    }
    ASSERT_EQ(fb.section, expected) << "draw " << n << " mode " << mode << " frame " << W << "x"
                                    << H << " sprite " << sw << "x" << sh << " at " << dx << ","
                                    << dy << " size " << w << "x" << h << " from " << sx << ","
                                    << sy;
  }
}

// Each row path on its own (the draws above take only the one this machine picks), at every
// offset and length up to 70, on one to seven rows (rows short enough are walked in pairs, with
// an odd one left over) that read either their own source rows or all the same one (as an
// enlargement does), left to right or mirrored. Destination rows closer together than a row is
// long overlap, and must then be drawn one after the other.
TEST(BlendRowRandom, EveryRowPathMatchesThePlainRule) {
  enum Rule { kPlain, kFaded, kTinted };
  using RowsFn = std::function<void(const blit::Rows&, const blit::FadeRule&, const blit::TintRule&)>;
  const bool avx2 = blit::HasAvx2();
  struct Path {
    const char* name;
    RowsFn rows;
    Rule rule;
    bool runs;
  } paths[] = {
      {"plain SSE2", [](const blit::Rows& r, auto&, auto&) { blit::BlendRowsSse2(r); }, kPlain,
       true},
      {"plain AVX2", [](const blit::Rows& r, auto&, auto&) { blit::BlendRowsAvx2(r); }, kPlain,
       avx2},
      {"plain AVX2 one row",
       [](const blit::Rows& r, auto&, auto&) {
         if (r.mirrored) return blit::BlendRowsAvx2(r);
         for (int y = 0; y < r.rows; ++y)
           blit::BlendRowAvx2(r.from + y * r.fromStride, r.to + y * r.toStride, r.n);
       },
       kPlain, avx2},
      {"faded SSE2", [](const blit::Rows& r, auto& f, auto&) { blit::FadeRowsSse2(r, f); }, kFaded,
       true},
      {"faded AVX2", [](const blit::Rows& r, auto& f, auto&) { blit::FadeRowsAvx2(r, f); }, kFaded,
       avx2},
      {"faded AVX2 one row",
       [](const blit::Rows& r, auto& f, auto&) {
         if (r.mirrored) return blit::FadeRowsAvx2(r, f);
         for (int y = 0; y < r.rows; ++y)
           blit::FadeRowAvx2(r.from + y * r.fromStride, r.to + y * r.toStride, r.n, f);
       },
       kFaded, avx2},
      {"tinted SSE2", [](const blit::Rows& r, auto&, auto& t) { blit::TintRowsSse2(r, t); },
       kTinted, true},
      {"tinted AVX2", [](const blit::Rows& r, auto&, auto& t) { blit::TintRowsAvx2(r, t); },
       kTinted, avx2},
  };
  Rng rng{std::mt19937(77)};
  for (const Path& path : paths) {
    if (!path.runs) continue;
    for (int n = 0; n < 1000; ++n) {
      const int length = rng.Int(0, 70), offset = rng.Int(0, 7), rows = rng.Int(1, 7);
      const bool repeated = rng.Int(0, 2) == 0, mirrored = rng.Int(0, 3) == 0;
      const int fromStride = repeated ? 0 : length + offset + rng.Int(0, 5);
      // Overlapping rows only where each row reads its own source row: an enlargement's rows
      // never overlap.
      const bool overlapping = !repeated && rng.Int(0, 4) == 0;
      const int toStride = overlapping ? rng.Int(1, std::max(length, 1)) : length + 16;
      const Sprite s = RandomSprite(rng, std::max(fromStride, length + offset) + 1, rows);
      const Fade f = path.rule == kFaded ? Fade::Random(rng) : Fade{};
      Tint t;
      if (path.rule == kTinted) {
        t = Tint::Random(rng);
        for (long long& m : t.mul) m = std::min(m, 256LL);  // the kernels' range
      }
      const PixelRule rule = path.rule == kFaded    ? f.Rule()
                             : path.rule == kTinted ? t.Rule()
                                                    : PixelRule(ReferenceBlend);
      std::vector<uint32_t> to(static_cast<size_t>(toStride) * rows + length + 8);
      for (uint32_t& p : to) p = rng.Word();
      std::vector<uint32_t> expected = to;
      for (int y = 0; y < rows; ++y) {
        for (int i = 0; i < length; ++i) {
          const int at = mirrored ? length - 1 - i : i;
          uint32_t& d = expected[static_cast<size_t>(y) * toStride + at + 3];
          d = rule(s.pixels[static_cast<size_t>(y) * fromStride + i + offset], d);
        }
      }
      blit::Rows r{s.pixels.get() + offset, fromStride, to.data() + 3, toStride, length, rows};
      r.mirrored = mirrored;
      path.rows(r, blit::FadeRule::Of(f.fade, f.add[2], f.add[1], f.add[0]), t.Kernel());
      ASSERT_EQ(to, expected) << path.name << " case " << n << " length " << length << " rows "
                              << rows << " destination stride " << toStride
                              << (repeated ? " from one row" : "") << (mirrored ? " mirrored" : "")
                              << " fade " << f.fade << " adds " << f.add[2] << "," << f.add[1]
                              << "," << f.add[0] << " muls " << t.mul[2] << "," << t.mul[1] << ","
                              << t.mul[0];
    }
  }
}

// Rows of 64 pixels or more whose first group of eight is blended all over are drawn with no
// branch on the kind of a group; the rest of such a row still holds runs of opaque, clear and mixed
// pixels, so the walk must give the same words as the plain rule whatever follows its first group.
TEST(BlendRowRandom, RowsStartingBlendedMatchThePlainRule) {
  if (!blit::HasAvx2()) GTEST_SKIP() << "the row walks compared here are the AVX2 ones";
  Rng rng{std::mt19937(9001)};
  for (int n = 0; n < 1000; ++n) {
    const int length = rng.Int(64, 120), offset = rng.Int(0, 7), rows = rng.Int(1, 3);
    const int fromStride = length + offset + rng.Int(0, 5), toStride = length + 16;
    const Sprite s = RandomSprite(rng, fromStride + 1, rows);
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < 8; ++i) {
        uint32_t& p = s.pixels[static_cast<size_t>(y) * fromStride + offset + i];
        p = static_cast<uint32_t>(rng.Int(1, 254)) << 24 | (p & 0xFFFFFF);
      }
    }
    std::vector<uint32_t> to(static_cast<size_t>(toStride) * rows + 8);
    for (uint32_t& p : to) p = rng.Word();
    std::vector<uint32_t> expected = to;
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < length; ++i) {
        uint32_t& d = expected[static_cast<size_t>(y) * toStride + 3 + i];
        d = ReferenceBlend(s.pixels[static_cast<size_t>(y) * fromStride + offset + i], d);
      }
    }
    blit::BlendRowsAvx2(
        {s.pixels.get() + offset, fromStride, to.data() + 3, toStride, length, rows});
    ASSERT_EQ(to, expected) << "case " << n << " length " << length << " rows " << rows;
  }
}

// The enlargement by two drawn straight from the source row: both destination pixels of each
// source pixel by the plain rule, on one to three rows, for every count of source pixels up to
// 40 at every offset (whole groups of eight, the half group of four, the single pixels after
// them), and nothing outside the doubled columns.
TEST(BlendRowRandom, DoubledRowsMatchThePlainRule) {
  if (!blit::HasAvx2()) GTEST_SKIP() << "the doubled rows are drawn only where AVX2 is";
  Rng rng{std::mt19937(4242)};
  for (int n = 0; n < 1000; ++n) {
    const int pairs = rng.Int(0, 40), offset = rng.Int(0, 7), rows = rng.Int(1, 3);
    const int toStride = 2 * pairs + rng.Int(0, 9) + 4;
    const Sprite s = RandomSprite(rng, pairs + offset + rng.Int(1, 3), 1);
    std::vector<uint32_t> to(static_cast<size_t>(toStride) * rows + 8);
    for (uint32_t& p : to) p = rng.Word();
    std::vector<uint32_t> expected = to;
    for (int y = 0; y < rows; ++y) {
      for (int k = 0; k < 2 * pairs; ++k) {
        uint32_t& d = expected[static_cast<size_t>(y) * toStride + 3 + k];
        d = ReferenceBlend(s.pixels[static_cast<size_t>(offset + k / 2)], d);
      }
    }
    blit::BlendDoubledAvx2(s.pixels.get() + offset, pairs, to.data() + 3, toStride, rows);
    ASSERT_EQ(to, expected) << "case " << n << " pairs " << pairs << " offset " << offset
                            << " rows " << rows;
  }
}

// The plain rule over every alpha and source byte against destination bytes at both ends and
// between: each row holds all 256 alphas (rotated so that the clear and opaque pixels land on
// every lane of a group), its channels are one source byte mapped three ways, the
// destination's one byte likewise, with alpha bytes that a clear pixel must keep. Rows are
// drawn alone and, as an enlargement does, one source row over two destination rows.
TEST(BlendRowRandom, EveryAlphaAndSourceByteBlendsByTheRule) {
  const bool avx2 = blit::HasAvx2();
  struct Path {
    const char* name;
    void (*rows)(const blit::Rows&);
    int rows2;  // destination rows drawn from the one source row
    bool runs;
  } paths[] = {
      {"SSE2", blit::BlendRowsSse2, 1, true},
      {"SSE2 two rows from one", blit::BlendRowsSse2, 2, true},
      {"AVX2", blit::BlendRowsAvx2, 1, avx2},
      {"AVX2 two rows from one", blit::BlendRowsAvx2, 2, avx2},
  };
  const auto channels = [](uint32_t v, uint32_t k1, uint32_t m, uint32_t k2) {
    return (v & 0xFF) << 16 | ((v + k1) & 0xFF) << 8 | ((v * m + k2) & 0xFF);
  };
  std::vector<uint32_t> from(256), to(512), expected(512);
  for (const Path& path : paths) {
    if (!path.runs) continue;
    for (uint32_t sv = 0; sv < 256; ++sv) {
      for (uint32_t dv : {0u, 1u, 2u, 7u, 64u, 100u, 126u, 127u, 128u, 129u, 170u, 200u, 250u, 253u,
                          254u, 255u}) {
        for (uint32_t k = 0; k < 256; ++k) {
          const uint32_t alpha = (k + sv + dv) & 0xFF;
          from[k] = alpha << 24 | channels(sv, 85, 3, 7);
          for (int y = 0; y < path.rows2; ++y) {
            to[y * 256 + k] = ((k * 37 + y) & 0xFF) << 24 | channels(dv, 170, 5, 11);
            expected[y * 256 + k] = ReferenceBlend(from[k], to[y * 256 + k]);
          }
        }
        path.rows({from.data(), 0, to.data(), 256, 256, path.rows2});
        const auto end = to.begin() + 256 * path.rows2;
        const auto wrong = std::mismatch(to.begin(), end, expected.begin()).first;
        if (wrong == end) continue;
        const auto i = wrong - to.begin();
        FAIL() << path.name << " source byte " << sv << " destination byte " << dv << " pixel " << i
               << " alpha " << (from[i % 256] >> 24) << ": " << std::hex << *wrong << " instead of "
               << expected[i];
      }
    }
  }
}

// The faded rule over every alpha and source byte, at the fades where the alpha clamps turn
// (both ends, one step inside them, the middle) and with channel adds that clamp both ways: a
// fade whose steps saturate a byte too early or too late, or a weight leaking into the alpha
// byte, shows on some pixel.
TEST(BlendRowRandom, EveryAlphaAndSourceByteFadesByTheRule) {
  struct Path {
    const char* name;
    void (*rows)(const blit::Rows&, const blit::FadeRule&);
    bool runs;
  } paths[] = {
      {"SSE2", blit::FadeRowsSse2, true},
      {"AVX2", blit::FadeRowsAvx2, blit::HasAvx2()},
  };
  const long long noAdd[3] = {0, 0, 0}, adds[3] = {-90, 200, 17};  // blue, green, red
  std::vector<uint32_t> from(256), to(256), expected(256);
  for (const Path& path : paths) {
    if (!path.runs) continue;
    for (long long fade : {-256LL, -255LL, -254LL, -1LL, 0LL, 1LL, 128LL, 254LL, 255LL, 256LL}) {
      for (const long long* add : {noAdd, adds}) {
        const blit::FadeRule rule = blit::FadeRule::Of(fade, add[2], add[1], add[0]);
        for (uint32_t sv = 0; sv < 256; ++sv) {
          for (uint32_t dv : {0u, 1u, 127u, 128u, 200u, 255u}) {
            for (uint32_t k = 0; k < 256; ++k) {
              from[k] =
                  ((k + sv) & 0xFF) << 24 | sv << 16 | ((sv * 3 + 7) & 0xFF) << 8 | (255 - sv);
              to[k] = ((k * 37) & 0xFF) << 24 | dv << 16 | ((dv + 85) & 0xFF) << 8 | (dv ^ 0x5A);
              expected[k] = ReferenceFade(from[k], to[k], fade, add);
            }
            path.rows({from.data(), 0, to.data(), 0, 256, 1}, rule);
            const auto wrong = std::mismatch(to.begin(), to.end(), expected.begin()).first;
            if (wrong == to.end()) continue;
            const auto i = wrong - to.begin();
            FAIL() << path.name << " fade " << fade << " source byte " << sv << " destination byte "
                   << dv << " alpha " << (from[i] >> 24) << ": " << std::hex << *wrong
                   << " instead of " << expected[i];
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kb
