/*
 * Paints the fox from simple shapes, back to front, because later fills cover earlier ones. Fox
 * turns a pose into offsets from the cell's bottom edge and paints tail, body and paws, calls
 * FoxHead, then lays cord and bell over the chin. The head can be drawn alone at another size, so
 * its lengths are all multiplied by the scale.
 */
#include "fox.h"

namespace gen {

void FoxHead(Canvas& c, float cx, float hy, float scale, const FoxPose& p, Col accent, Box b) {
  const float s = scale;
  const float wide = 1 + 0.12f * p.squash, low = 1 - 0.12f * p.squash;
  const Col paper = pal::kRimWhite;
  const float earDrop = (p.sad ? 5.0f : 0.0f) * s;
  for (int side = -1; side <= 1; side += 2) {
    const float ex = cx + side * 9 * s;
    // Sadness moves each tip 5 units outwards and 5 down: at scale 1 it sinks from hy - 17 to hy -
    // 12.
    const Shape ear = Polygon({{ex - 6 * s, hy - 4 * s},
                               {ex + 6 * s, hy - 4 * s},
                               {ex + side * (3 * s + earDrop), hy - 17 * s + earDrop}});
    c.Outlined(ear, accent, b, 2.0f * s);
    c.Fill(Polygon({{ex - 2.5f * s, hy - 5 * s},
                    {ex + 2.5f * s, hy - 5 * s},
                    {ex + side * (2 * s + earDrop * 0.8f), hy - 12 * s + earDrop}}),
           Hex(0x5A2A32), b);
  }
  c.Outlined(Ellipse(cx, hy, 14 * wide * s, 11 * low * s), paper, b, 2.0f * s,
             WithAlpha(Hex(0xFFFFFF), 0.7f));
  // Face markings: red paper-mask stripes, eyes, nose.
  for (int side = -1; side <= 1; side += 2) {
    c.Fill(Capsule(cx + side * 5 * s, hy - 7 * s, cx + side * 9 * s, hy - 4 * s, 1.3f * s), accent,
           b);
    c.Fill(Circle(cx + side * 9 * s, hy + 4 * s, 2.4f * s), WithAlpha(Hex(0xFF8A9A), 0.7f), b);
    const float ex = cx + side * 5.5f * s, ey = hy + 0.5f * s;
    if (p.happy) {
      // Cutting out an equal circle 1.3 units lower leaves just the upper rim, an arched eye.
      c.Fill(Subtract(Circle(ex, ey + 1.5f * s, 2.6f * s), Circle(ex, ey + 2.8f * s, 2.6f * s)),
             pal::kOutline, b);
    } else {
      c.Fill(Ellipse(ex, ey, 1.7f * s, 2.3f * s), pal::kOutline, b);
      c.Fill(Circle(ex - 0.5f * s, ey - 0.8f * s, 0.6f * s), paper, b);
    }
  }
  c.Fill(Ellipse(cx, hy + 4.5f * s, 1.8f * s, 1.3f * s), pal::kOutline, b);
  if (p.sad) c.Fill(Ellipse(cx + 7 * s, hy + 5 * s, 1.2f * s, 2.2f * s), pal::kKaHi, b);
}

void Fox(Canvas& c, float cx, float bottom, const FoxPose& p, Col accent, Col bell) {
  const float s = 1.0f;
  // The other parts are placed from this body centre, so bob lifts the whole fox while its cell
  // stays put. At bob 8 without squash the upright ear tips reach bottom - 56, inside the 64-pixel
  // cell.
  const float by = bottom - 14 - p.bob;
  const float wide = 1 + 0.12f * p.squash, low = 1 - 0.12f * p.squash;
  const Box b{cx - 32, bottom - 64, cx + 32, bottom};
  const Col paper = pal::kRimWhite;
  // Tail behind, swinging.
  const float tx = cx + 15 + 3 * p.tail, ty = by - 4;
  c.Outlined(Ellipse(tx, ty, 8 * s, 12 * s), accent, b, 2.0f);
  c.Fill(Ellipse(tx + 1 + p.tail, ty - 8, 4.5f, 4.5f), paper, b);
  // Body.
  c.Outlined(Ellipse(cx, by, 11 * wide, 11 * low), paper, b, 2.0f);
  c.Fill(Ellipse(cx, by + 3, 6 * wide, 6 * low), WithAlpha(Hex(0xF3DCC8), 1), b);
  // Paws: down at the sides or up.
  for (int side = -1; side <= 1; side += 2) {
    const float px = cx + side * (10 + 4 * p.armUp), py = by - 2 - 14 * p.armUp;
    c.Outlined(Circle(px, py, 3.5f), paper, b, 1.6f);
  }
  FoxHead(c, cx, by - 17 * low, 1.0f, p, accent, b);
  // The bell on a red cord.
  c.Fill(Capsule(cx - 7, by - 8, cx + 7, by - 8, 1.4f), Hex(0xC8283C), b);
  c.Outlined(Circle(cx, by - 5, 3.2f), bell, b, 1.4f, WithAlpha(Hex(0xFFFFFF), 0.8f));
}

}  // namespace gen
