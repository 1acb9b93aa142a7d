// Hit explosions, the go-go fire and the go-go splash.
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace gen {
namespace {

// Paints light effects, some as single pictures and some as strips of frames, and hands each
// finished canvas to Out under a name. DrawEffects runs three painters that share no state, since
// each makes and saves its own canvases, so their order is free. In a strip the frame index
// becomes a time or a phase, which drives size, position and opacity. Shapes and colour functions
// both work in canvas coordinates, so a frame's centre and box must include that frame's offset.
constexpr float kPi = static_cast<float>(M_PI);

// A ring burst: a soft glow, a ring and rays, all fading with t in [0, 1).
void Burst(Canvas& c, float cx, float cy, float size, float t, int rays, Col colour) {
  const float fade = 1.0f - t;
  const Box b{cx - size, cy - size, cx + size, cy + size};
  // The ring grows from 0.45 to 0.9 of size. At size 50 and t = 0.15 it is 50 * 0.5175, about
  // 25.9.
  const float ringR = size * (0.45f + 0.45f * t);
  c.Fill(
      Circle(cx, cy, ringR),
      [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy) / ringR;
        return WithAlpha(colour, 0.55f * fade * (1 - d * d));
      },
      b);
  // The ring thins as it fades, from 4 px at t = 0 towards 1 px. The constant 1 keeps it from
  // vanishing before its opacity does.
  c.Fill(Subtract(Circle(cx, cy, ringR), Circle(cx, cy, ringR - 3.0f * fade - 1)),
         WithAlpha(colour, fade), b);
  for (int i = 0; i < rays; ++i) {
    const float a = i * 2 * kPi / rays + 0.2f;
    // The cap holds ray tips 1 px inside the box. At size 24 and t = 5/6 the ring is 19.8, so the
    // tip would reach 32.7 and is cut to 23.
    const float r0 = ringR * 0.9f, r1 = std::min(size - 1.0f, ringR * 1.35f + 6);
    const float w = 2.4f * fade + 0.6f;
    c.Fill(Polygon({{cx + r0 * std::cos(a - 0.06f), cy + r0 * std::sin(a - 0.06f)},
                    {cx + r1 * std::cos(a), cy + r1 * std::sin(a)},
                    {cx + r0 * std::cos(a + 0.06f), cy + r0 * std::sin(a + 0.06f)}}),
           WithAlpha(colour, fade * std::min(1.0f, w)), b);
  }
}

// The single-picture explosions are faded by the play screen; these are their brightest frame.
void Explosions(const Out& out) {
  Canvas upper(100, 100);
  Burst(upper, 50, 50, 50, 0.15f, 10, pal::kRimWhite);
  upper.Fill(Circle(50, 50, 16), WithAlpha(pal::kRimWhite, 0.55f), {30, 30, 70, 70});
  out.Save(upper, "explosion_upper");
  Canvas lower(100, 100);
  lower.Fill(Circle(50, 50, 48),
             [](float x, float y) {
               const float d = std::hypot(x - 50, y - 50) / 48;
               // The max matters because pow gives NaN for a negative base with exponent 1.5,
               // which a sample just beyond radius 48 would produce.
               return WithAlpha(pal::kRimWhite, 0.7f * std::pow(std::max(0.0f, 1 - d), 1.5f));
             },
             {0, 0, 100, 100});
  lower.Fill(Subtract(Circle(50, 50, 30), Circle(50, 50, 27)), WithAlpha(pal::kRimWhite, 0.8f),
             {0, 0, 100, 100});
  out.Save(lower, "explosion_lower");
  constexpr int s = 48;
  // Cells are 48 px, so the gold row's size of 24 fills its cell exactly. Time stops at 5/6, so
  // the last frame is still faintly visible.
  Canvas soul(6 * s, 2 * s);
  for (int row = 0; row < 2; ++row)
    for (int f = 0; f < 6; ++f)
      Burst(soul, f * s + s / 2.0f, row * s + s / 2.0f, row ? 24 : 18, f / 6.0f, 8,
            row ? pal::kGold : pal::kRimWhite);
  out.Save(soul, "explosion_soul");
}

// A tongue of flame leaning out from the ring at angle a: a curved teardrop.
Shape Tongue(float cx, float cy, float a, float r0, float r1, float width, float lean) {
  std::vector<std::pair<float, float>> pts;
  for (int k = 0; k <= 8; ++k) {
    const float t = k / 8.0f;
    const float r = r0 + (r1 - r0) * t;
    // Half-width is an angle in radians, not pixels. It starts at width and reaches 0 at the tip;
    // width 0.3 at t = 0.5 gives 0.3 * 0.5 * 0.85 = 0.1275.
    const float half = width * (1 - t) * (1 - t * 0.3f);
    // Squaring t keeps the root in place and bends mostly the tip, which turns by the full lean.
    const float b = a + lean * t * t;
    pts.push_back({cx + r * std::cos(b - half), cy + r * std::sin(b - half)});
  }
  // The second side runs from tip to root so that the points follow one closed outline; running it
  // upwards would make the polygon cross itself.
  for (int k = 8; k >= 0; --k) {
    const float t = k / 8.0f;
    const float r = r0 + (r1 - r0) * t;
    const float half = width * (1 - t) * (1 - t * 0.3f);
    const float b = a + lean * t * t;
    pts.push_back({cx + r * std::cos(b + half), cy + r * std::sin(b + half)});
  }
  return Polygon(pts);
}

// Flame tongues round the judgement mark; every tongue flickers with a period of the four
// frames, so the loop has no jump.
void Fire(const Out& out) {
  constexpr int s = 100, frames = 4, tongues = 10;
  Canvas c(frames * s, s);
  for (int f = 0; f < frames; ++f) {
    const float cx = f * s + s / 2.0f, cy = s / 2.0f;
    const Box b{f * float(s), 0, (f + 1) * float(s), float(s)};
    c.Fill(
        Subtract(Circle(cx, cy, 36), Circle(cx, cy, 24)),
        [=](float x, float y) {
          const float d = std::clamp((std::hypot(x - cx, y - cy) - 24) / 12, 0.0f, 1.0f);
          return WithAlpha(pal::kOrange, 0.45f * (1 - d));
        },
        b);
    for (int layer = 0; layer < 2; ++layer) {
      for (int i = 0; i < tongues; ++i) {
        const float phase = i * 2.1f + f * kPi / 2;
        // The second layer is turned by half a step, so its shorter, paler tongues stand between
        // those of the first and are painted over them.
        const float a = i * 2 * kPi / tongues + (layer ? kPi / tongues : 0);
        // The longest tongue reaches 44 + 4.5 = 48.5 px, just inside the 50 px half cell.
        const float len = (layer ? 36.0f : 44.0f) + 4.5f * std::sin(phase);
        const float lean = 0.25f * std::sin(phase + 1.0f);
        const Shape tongue = Tongue(cx, cy, a, 22, len, layer ? 0.22f : 0.3f, lean);
        c.Fill(
            tongue,
            [=](float x, float y) {
              const float d =
                  std::clamp((std::hypot(x - cx, y - cy) - 24) / (len - 24), 0.0f, 1.0f);
              const Col inner = layer ? Hex(0xFFF1B0) : pal::kGold;
              const Col outer = layer ? pal::kGold : Hex(0xF0461E);
              return WithAlpha(Mix(inner, outer, d), 0.95f - 0.45f * d);
            },
            b);
      }
    }
  }
  out.Save(c, "fire");
}

// Sparks rising from below, in six frames.
void Splash(const Out& out) {
  constexpr int w = 64, h = 128, frames = 6;
  Canvas c(frames * w, h);
  for (int f = 0; f < frames; ++f) {
    const float t = f / float(frames);
    const Box b{f * float(w), 0, (f + 1) * float(w), float(h)};
    const float x0 = f * w;
    c.Fill(Ellipse(x0 + w / 2.0f, h - 8, 26 * (0.5f + t), 8), WithAlpha(pal::kGold, 0.6f * (1 - t)),
           b);
    for (int i = 0; i < 9; ++i) {
      // Positions come from the index alone, so a spark keeps its column in every frame and the
      // picture is the same on every run.
      const float sx = x0 + 8 + (i * 37 % 48);
      // The first term staggers the start heights and the second lifts all sparks together, by 15
      // px a frame.
      const float rise = (i * 13 % 40) + t * 90;
      const float sy = h - 10 - rise;
      if (sy < 4) continue;
      const float r = 2.2f + (i % 3) * 0.9f;
      c.Fill(Star(sx, sy, r * 2.2f, r * 0.8f, 4, 0),
             WithAlpha(i % 2 ? pal::kRimWhite : pal::kGold, 1 - t * 0.8f), b);
    }
  }
  out.Save(c, "gogosplash");
}

}  // namespace

void DrawEffects(const Out& out) {
  Explosions(out);
  Fire(out);
  Splash(out);
}

}  // namespace gen
