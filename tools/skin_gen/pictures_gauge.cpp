// The norma gauge, the drum with its flashes and flower, and the souls.
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace gen {
namespace {

// Paints the gauge sheets, the drum with its overlays, the flower and the soul frames, saving each
// canvas under its own name. A gauge sheet is a grid: eight phases of six 16 px units across, and
// four fill states down, with each unit drawn on its own from its indices and a colour set. The
// drum pictures instead share one size and centre, so that they can be laid over each other.
// DrawGaugeAndDrum supplies the colours and runs the painters, none of which depends on another's
// result.
constexpr int kUnit = 16, kPhases = 8, kRowH = 22;

// Filled and empty colours for each side of the clear line. The sets are initialised by position,
// so reordering these fields would silently swap colours.
struct GaugeColours {
  Col below, above, empty, emptyAbove;
};

// One unit of kind k (0 left end, 1 body, 2 before the clear line, 3 at it, 4 body after it,
// 5 right end) of a row, with the glow of its phase.
void GaugeUnit(Canvas& c, int phase, int k, int row, const GaugeColours& g) {
  // Phase 2, unit 3 starts at (2 * 6 + 3) * 16 = 240. Gauge's canvas width uses the same product.
  const float x0 = (phase * 6 + k) * kUnit, x1 = x0 + kUnit;
  const float y0 = row * kRowH + 5, y1 = row * kRowH + kRowH - 5;
  const Box b{x0, y0 - 3, x1, y1 + 3};
  const float left = k == 0 ? 6.0f : 0.0f, right = k == 5 ? 6.0f : 0.0f;
  // The bar overshoots the unit by 8 px a side and is then trimmed straight, so its rounded
  // corners fall outside and neighbouring units join without a notch. At an end, 6 px of that is
  // taken back: the radius 5 corner then starts 2 px outside and its curve shows.
  const Shape bar = Intersect(RoundRect(x0 - 8 + left, y0, x1 + 8 - right, y1, 5),
                              RoundRect(x0, y0 - 4, x1, y1 + 4, 0));
  const Shape rim = Intersect(RoundRect(x0 - 10 + left, y0 - 2, x1 + 10 - right, y1 + 2, 7),
                              RoundRect(x0, y0 - 4, x1, y1 + 4, 0));
  c.Fill(rim, pal::kOutline, b);
  const bool afterLine = k >= 3;
  // Row 0 is empty, row 1 is filled up to the line, and rows 2 and 3 are filled throughout.
  Col fill = row == 0 ? (afterLine ? g.emptyAbove : g.empty) : (afterLine ? g.above : g.below);
  if (row == 1 && afterLine) fill = g.emptyAbove;  // not cleared yet: only below the line fills
  if (row == 3) {
    // Only the top fill state glows, and it dies away early: phases 0, 1 and 2 give 1, 0.6 and
    // 0.2, and the rest give 0. Half of that is mixed in as white.
    const float glow = std::max(0.0f, 1.0f - phase / 2.5f);
    fill = Mix(fill, pal::kRimWhite, 0.5f * glow);
  }
  c.Fill(
      bar,
      [=](float, float y) {
        return Mix(fill, Col{fill.r * 0.7f, fill.g * 0.7f, fill.b * 0.7f, 1},
                   std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f) * 0.8f);
      },
      b);
  c.Fill(Intersect(bar, RoundRect(x0 - 9, y0 + 1.5f, x1 + 9, y0 + 4, 1)),
         WithAlpha(pal::kRimWhite, 0.35f), b);
  // The clear line is the left edge of unit 3, painted last so that neither bar nor shine covers
  // it.
  if (k == 3) c.Fill(RoundRect(x0, y0 - 3, x0 + 2, y1 + 3, 0.5f), pal::kRimWhite, b);
}

void Gauge(const Out& out, const char* name, const GaugeColours& g) {
  Canvas c(kPhases * 6 * kUnit, 4 * kRowH);
  for (int row = 0; row < 4; ++row)
    for (int phase = 0; phase < kPhases; ++phase)
      for (int k = 0; k < 6; ++k) GaugeUnit(c, phase, k, row, g);
  out.Save(c, name);
}

// Body and flash pictures all use this size and the centre (36, 28), so a flash drawn at the
// body's position lands on the matching part.
constexpr int kDrumW = 72, kDrumH = 56;

void DrumBody(Canvas& c, Col tassel) {
  const float cx = kDrumW / 2.0f, cy = kDrumH / 2.0f;
  const Box b{0, 0, float(kDrumW), float(kDrumH)};
  c.Outlined(Circle(cx, cy, 25), pal::kWood, b, 2.0f);
  // Twelve studs, 30 degrees apart, sit at radius 22.5 on the wood that stays visible between the
  // skin at 19 and the edge at 25.
  for (int i = 0; i < 12; ++i) {
    const float a = i * static_cast<float>(M_PI) / 6;
    c.Fill(Circle(cx + 22.5f * std::cos(a), cy + 22.5f * std::sin(a), 1.3f), pal::kGold, b);
  }
  c.Outlined(Circle(cx, cy, 19), pal::kRimWhite, b, 1.5f, WithAlpha(Hex(0xFFFFFF), 0.6f));
  c.Fill(Subtract(Circle(cx, cy, 9), Circle(cx, cy, 7.6f)), WithAlpha(tassel, 0.55f), b);
}

void Drum(const Out& out) {
  Canvas p1(kDrumW, kDrumH), p2(kDrumW, kDrumH);
  DrumBody(p1, pal::kDon);
  DrumBody(p2, pal::kKa);
  out.Save(p1, "mtaiko");
  out.Save(p2, "mtaiko_p2");
  const float cx = kDrumW / 2.0f, cy = kDrumH / 2.0f;
  const Box b{0, 0, float(kDrumW), float(kDrumH)};
  Canvas red(kDrumW, kDrumH);
  // The radius equals that of the skin in DrumBody, so the two must change together. The alpha of
  // 0.85 lets the skin show through a little.
  red.Fill(
      Circle(cx, cy, 19),
      [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy) / 19;
        return WithAlpha(Mix(pal::kDonHi, pal::kDon, d), 0.85f);
      },
      b);
  red.Fill(Subtract(Circle(cx, cy, 0.6f), RoundRect(cx - 0.6f, 0, cx + 0.6f, kDrumH, 0)),
           pal::kOutline, b);
  out.Save(red, "mtaikoflash_red");
  Canvas blue(kDrumW, kDrumH);
  // The rim flash starts half a pixel outside the skin and ends 2 px beyond the wooden body.
  blue.Fill(Subtract(Circle(cx, cy, 27), Circle(cx, cy, 19.5f)), WithAlpha(pal::kKaHi, 0.9f), b);
  blue.Fill(Subtract(Circle(cx, cy, 27), Circle(cx, cy, 25.5f)), WithAlpha(pal::kKa, 0.9f), b);
  out.Save(blue, "mtaikoflash_blue");
}

void Flower(const Out& out) {
  constexpr int s = 80;
  Canvas c(s, s);
  const float cx = s / 2.0f, cy = s / 2.0f;
  const Box b{0, 0, float(s), float(s)};
  // A tiny seed gives Union a shape to start from. It never shows, because the radius 10 hole cut
  // below removes it.
  Shape petals = Circle(cx, cy, 1);
  for (int i = 0; i < 5; ++i) {
    // Starting at minus a quarter turn points the first petal up. Petal centres are about 24.7 px
    // apart with radius 14, so neighbours overlap into one outline.
    const float a = -static_cast<float>(M_PI) / 2 + i * 2 * static_cast<float>(M_PI) / 5;
    petals = Union(petals, Ellipse(cx + 21 * std::cos(a), cy + 21 * std::sin(a), 14, 14));
  }
  c.Outlined(Subtract(petals, Circle(cx, cy, 10)), Hex(0xFFB3C6), b, 2.0f,
             WithAlpha(pal::kRimWhite, 0.6f));
  c.Outlined(Circle(cx, cy, 9), pal::kGold, b, 1.5f);
  out.Save(c, "mtaikoflower");
}

// A small spirit: a flame-shaped glow with two eyes; frame 0 is the resting one.
void Souls(const Out& out) {
  constexpr int s = 24;
  Canvas c(5 * s, s);
  for (int f = 0; f < 5; ++f) {
    const float cx = f * s + s / 2.0f, cy = s / 2.0f + 2;
    const Box b{f * float(s), 0, (f + 1) * float(s), float(s)};
    // Frames 1 to 4 move the tip by 2, 0, -2 and 0 px, one full swing.
    const float sway = f == 0 ? 0.0f : std::sin(f * static_cast<float>(M_PI) / 2) * 2.0f;
    const Col body = f == 0 ? Hex(0xB8B0C8) : pal::kGold;
    c.Fill(
        Circle(cx, cy, 10),
        [=](float x, float y) {
          const float d = std::hypot(x - cx, y - cy) / 10;
          return WithAlpha(f == 0 ? body : pal::kOrange, 0.45f * (1 - d));
        },
        b);
    const Shape flame = Union(Circle(cx, cy + 1, 6.5f),
                              Polygon({{cx - 6, cy - 1}, {cx + 6, cy - 1}, {cx + sway, cy - 10}}));
    c.Outlined(flame, body, b, 1.5f, WithAlpha(pal::kRimWhite, 0.7f));
    c.Fill(Circle(cx - 2.2f, cy + 1, 1.1f), pal::kOutline, b);
    c.Fill(Circle(cx + 2.2f, cy + 1, 1.1f), pal::kOutline, b);
  }
  out.Save(c, "soul");
}

}  // namespace

void DrawGaugeAndDrum(const Out& out) {
  // The sets for player 2 change only the two empty colours, so the filled parts look the same for
  // both.
  const GaugeColours normal{pal::kDon, pal::kGold, pal::kGaugeEmpty, Hex(0x4A4258)};
  const GaugeColours normalP2{pal::kDon, pal::kGold, Hex(0x33374A), Hex(0x424A5C)};
  const GaugeColours hard{Hex(0xB0306A), pal::kOrange, Hex(0x2E2436), Hex(0x3E3048)};
  const GaugeColours hardP2{Hex(0xB0306A), pal::kOrange, Hex(0x272A3C), Hex(0x363A50)};
  Gauge(out, "normagauge", normal);
  Gauge(out, "normagauge_p2", normalP2);
  Gauge(out, "normagauge_hard", hard);
  Gauge(out, "normagauge_hard_p2", hardP2);
  Drum(out);
  Flower(out);
  Souls(out);
}

}  // namespace gen
