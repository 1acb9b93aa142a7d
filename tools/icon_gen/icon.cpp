#include "icon.h"

#include <cmath>

#include "skin_gen/fox.h"

namespace gen {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

// The shape turned clockwise by `angle` radians about (px, py); distances stay true.
Shape Turned(Shape shape, float px, float py, float angle) {
  const float cs = std::cos(angle), sn = std::sin(angle);
  return [=](float x, float y) {
    const float dx = x - px, dy = y - py;
    return shape(px + cs * dx + sn * dy, py - sn * dx + cs * dy);
  };
}

// The drum face the fox sits in: a wood rim around a warm gold skin, with pale gold tacks
// where there are pixels enough for them. Returns the skin's shape.
Shape DrumFace(Canvas& c, float cx, float cy, float r, float line, float rim, bool tacks) {
  const Box b{cx - r, cy - r, cx + r, cy + r};
  c.Outlined(Circle(cx, cy, r - line), pal::kWood, b, line);
  if (tacks) {
    for (int i = 0; i < 12; ++i) {
      const float a = i * kPi / 6 + kPi / 12;
      const float d = r - line - rim / 2;
      c.Fill(Circle(cx + d * std::cos(a), cy + d * std::sin(a), rim * 0.2f), pal::kRollHi, b);
    }
  }
  const float skin = r - line - rim;
  c.Outlined(Circle(cx, cy, skin), pal::kGold, b, line * 0.75f, WithAlpha(pal::kRollHi, 0.8f));
  return Circle(cx, cy, skin);
}

// From 32 pixels up: the mascot's own head over its body, the body cut off where it leaves the
// drum's skin, the bell at its chin and the tail out over the rim, which tells a fox from a cat.
void LargeIcon(Canvas& c, int n) {
  const float k = n / 64.0f;  // laid out on a 64 x 64 grid
  const float cx = 32 * k, cy = 36 * k;
  const float line = 2.2f * k;
  const Shape skin = DrumFace(c, cx, cy, 27.5f * k, line, 4.4f * k, n >= 48);

  const float s = 1.15f * k;  // the fox against its 64-pixel cell
  const float hy = 28.5f * k, by = hy + 17 * s;
  const Box cell{cx - 32 * s, by + 14 * s - 64 * s, cx + 32 * s, by + 14 * s};
  const Col paper = pal::kRimWhite;
  // The tail rises behind the body to the right, leaning out over the rim, its tip white.
  const float tx = cx + 16 * s, ty = by - 1 * s, lean = 0.45f;
  const Shape tail = Turned(Ellipse(tx, ty, 6.5f * s, 12 * s), tx, ty, lean);
  const float tipX = tx + 9 * s * std::sin(lean), tipY = ty - 9 * s * std::cos(lean);
  c.Outlined(tail, pal::kDon, cell, 2.0f * s);
  c.Fill(Intersect(tail, Circle(tipX, tipY, 5 * s)), paper, cell);
  c.Outlined(Intersect(Ellipse(cx, by, 12 * s, 11 * s), skin), paper, cell, 2.0f * s);
  c.Fill(Intersect(Ellipse(cx, by + 3 * s, 6 * s, 6 * s), skin), Hex(0xF3DCC8), cell);
  FoxHead(c, cx, hy, s, FoxPose{}, pal::kDon, cell);
  c.Fill(Capsule(cx - 7 * s, by - 8 * s, cx + 7 * s, by - 8 * s, 1.4f * s), Hex(0xC8283C), cell);
  c.Outlined(Circle(cx, by - 5 * s, 3.2f * s), pal::kGold, cell, 1.4f * s,
             WithAlpha(Hex(0xFFFFFF), 0.8f));
}

// Below 32 pixels the mascot's features would blur into each other: the head alone, filling
// the icon, its ears, the mask's red stripes, eyes and nose as whole pixels at 16 (edges on
// the pixel grid stay sharp), the bell under the chin, and no drum to crowd it.
void SmallIcon(Canvas& c, int n) {
  const float u = n / 16.0f;  // laid out on a 16 x 16 grid
  const Box all{0, 0, float(n), float(n)};
  // A pair of marks mirrored about the middle, from `outer` to `inner` grid units off it, their
  // edges rounded to whole pixels the same way on both sides.
  const auto mirrored = [&](float outer, float inner, float y0, float y1, Col colour) {
    const float mid = n / 2.0f, o = std::round(outer * u), i = std::round(inner * u);
    const float top = std::round(y0 * u), bottom = std::round(y1 * u);
    const float corner = 0.25f * u;
    if (i == 0) {
      c.Fill(RoundRect(mid - o, top, mid + o, bottom, corner), colour, all);
      return;
    }
    c.Fill(RoundRect(mid - o, top, mid - i, bottom, corner), colour, all);
    c.Fill(RoundRect(mid + i, top, mid + o, bottom, corner), colour, all);
  };
  for (int side = -1; side <= 1; side += 2) {
    const float ex = 8 + side * 3.6f;
    c.Outlined(Polygon({{(ex - 2.4f) * u, 7 * u},
                        {(ex + 2.4f) * u, 7 * u},
                        {(ex + side * 1.4f) * u, 1.5f * u}}),
               pal::kDon, all, u);
    c.Fill(Polygon({{(ex - 1) * u, 6.5f * u},
                    {(ex + 1) * u, 6.5f * u},
                    {(ex + side * 1.0f) * u, 3.5f * u}}),
           Hex(0x5A2A32), all);
  }
  c.Outlined(Ellipse(8 * u, 8.5f * u, 6 * u, 4.5f * u), pal::kRimWhite, all, u);
  mirrored(4, 2, 5, 6, pal::kDon);            // the mask's stripes
  mirrored(3, 2, 7, 9, pal::kOutline);        // eyes
  mirrored(0.75f, 0, 10, 11, pal::kOutline);  // nose
  c.Outlined(Circle(8 * u, 13.6f * u, 1.5f * u), pal::kGold, all, 0.8f * u);
}

}  // namespace

Canvas DrawIcon(int n) {
  // Few pixels, each edge pixel a large share of the picture: sampled finer.
  Canvas c(n, n, n < 32 ? 8 : 4);
  if (n < 32) {
    SmallIcon(c, n);
  } else {
    LargeIcon(c, n);
  }
  return c;
}

}  // namespace gen
