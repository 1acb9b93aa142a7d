// The norma gauge: the fill mapped onto the clear line, its units and glow, the soul icon, and
// the souls of a LIFE count.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

struct GaugeFill {
  double v = 0;   // gauge over its full mark
  int width = 0;  // shown width in pixels
  int row = 1;    // 1 below the clear line, 2 above it, 3 full
};

GaugeFill Fill(const FrameContext& c, const PlayerView& pl, int gw) {
  GaugeFill f;
  f.v = GaugeShare(pl) * 1.001;
  const double r = pl.gaugeRate;
  f.width = pl.gaugeMode != 0 ? static_cast<int>(std::min(1.0, pl.life / 10000.0) * gw)
                              : MappedGaugeWidth(f.v, pl, gw);
  const int glow = std::max(1, c.screen.settings.normaGaugeGlowWidth);
  if (f.width < gw) f.width -= f.width % glow;
  f.width = std::clamp(f.width, 0, gw);
  f.row = f.v < pl.gaugeSecond * r ? 1 : (f.v < r ? 2 : 3);
  return f;
}

void DrawUnits(FrameContext& c, const PlayerFrame& pf, const GaugeFill& fill, int gw) {
  const Sprite& pic = c.pic().normaGauge;
  const GaugePlacement& g = c.skin().gauge[pf.p];
  const int unit = std::max(1, c.screen.settings.normaGaugeUnitWidth);
  const int phases = std::max<int>(1, c.skin().normaGaugeUnitCount);
  const int rowBase = c.skin().normaGaugeVariants == 2 && pf.p == 1 ? 4 : 0;
  const int h = pic.height;
  int phase =
      (std::max(0, c.frameTime) / std::max(1, c.screen.settings.normaGaugeInterval)) % phases;
  // A unit that would straddle the clear line or run past the end is moved back, and the
  // following units go on from there: one unit starts exactly on the line and one ends
  // exactly at the end, with no gap.
  for (int x = 0; x < gw; x += unit) {
    if (x >= g.clearMinusUnit && x < g.clear)
      x = g.clearMinusUnit;
    else if (x > g.widthMinusUnit)
      x = g.widthMinusUnit;
    const int ux = x;
    const int sx = (phase * 6 + GaugeUnitKind(ux, unit, g.clear, gw)) * unit;
    const int filled = std::min(unit, std::max(0, fill.width - ux));
    if (filled > 0)
      DrawSprite(c.fb, pic, g.left + ux, g.top, filled, h, sx, (rowBase + fill.row) * h);
    if (filled < unit)
      DrawSprite(c.fb, pic, g.left + ux + filled, g.top, unit - filled, h, sx + filled,
                 rowBase * h);
    // A full gauge glows along its length.
    if (fill.row == 3) phase = (phase + phases - 1) % phases;
  }
}

void DrawSoul(FrameContext& c, int x, int y, int frame, bool used) {
  const Sprite& soul = c.pic().soul;
  if (!soul.pixels) return;
  const int sx = frame * soul.width;
  if (used) {
    DrawTinted(c.fb, soul, x - soul.width / 2, y - soul.height / 2, soul.width, soul.height, sx, 0,
               64, 64, 64);
  } else {
    DrawCentred(c.fb, soul, x, y, sx, 0, soul.width, soul.height);
  }
}

// Without the gauge picture: a frame, the clear zone and the fill as rectangles, the fill
// coloured by the first player's background state and an orange bar past the clear line.
void DrawGaugeRectangles(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  const int gw = c.screen.layout.play.normaGaugeWidth;
  const int gx = at.normaGaugeX - gw / 2, gy = at.normaGaugeY;
  const auto& brushes = c.skin().objects.playBrushes;
  DeviceContext dc = ShapeContext(c);
  dc.pen = c.skin().objects.nullPen;
  auto box = [&](const Brush& brush, int left, int top, int right, int bottom) {
    dc.brush = brush;
    Rectangle(dc, left, top, right, bottom);
  };
  box(brushes[0], gx, gy + 6, gx + gw + 1, gy + 16);
  box(brushes[1], gx + 150, gy + 1, gx + gw + 1, gy + 16);
  const double share = GaugeShare(pl);
  const double full = 100 * (pl.gaugeRate > 0 ? pl.gaugeRate : 1);
  const int fullTrunc = std::max(1, static_cast<int>(full));
  const int state = c.state.bgComputed[0];
  const Brush& fill = state == 2 ? brushes[4] : state == 1 ? brushes[3] : brushes[2];
  const double g = share * 100.1;
  box(fill, gx + 1, gy + 7, gx + 1 + static_cast<int>(std::min(g, full) * gw / fullTrunc), gy + 16);
  if (state < 1) return;
  const int b = static_cast<int>(gw * pl.clearFraction);
  const double over = share * 101 - 100 * pl.gaugeSecond * (full / 100);
  if (over <= 0) return;
  box(brushes[4], gx + b + 1, gy + 2,
      gx + b + 1 + static_cast<int>(std::min(over, full) * gw / full), gy + 16);
}

}  // namespace

int GaugeNotes(const PlayerView& pl) {
  const int track = std::clamp(pl.previousTrack, 0, kMaxTracks - 1);
  return std::max<int>(1, pl.stats[track].weightedHitNotes);
}

double GaugeShare(const PlayerView& pl) {
  return pl.gauge / (2.0 * GaugeNotes(pl));
}

int MappedGaugeWidth(double v, const PlayerView& pl, int width) {
  const double r = pl.gaugeRate > 0 ? pl.gaugeRate : 1, s = pl.gaugeSecond, c = pl.clearFraction;
  const double a = std::min(1.0, v / r);
  if (a < s) return static_cast<int>(c / s * a * width);
  return static_cast<int>(((1 - c) / (1 - s) * (a - s) + c) * width);
}

int GaugeUnitKind(int x, int unit, int line, int width) {
  if (x < unit) return 0;
  if (x < line - unit) return 1;
  if (x < line) return 2;
  if (x == line) return 3;
  if (x >= width - unit) return 5;
  return 4;
}

void DrawNormaGauge(FrameContext& c, const PlayerFrame& pf) {
  if (c.screen.options.Showscore != 1 || pf.chart.gameType != 0) return;
  const Sprite& pic = c.pic().normaGauge;
  if (!pic.pixels) {
    DrawGaugeRectangles(c, pf);
    return;
  }
  const PlayerView& pl = pf.player;
  const int gw = c.screen.layout.play.normaGaugeWidth;
  const GaugePlacement& g = c.skin().gauge[pf.p];
  const ImageSettings& s = c.screen.settings;
  const int soulX = g.left + gw + 12, soulY = g.top + pic.height / 2 - 3;
  const int t = c.frameTime;
  const int animated = (std::abs(t) / std::max(1, s.soulInterval)) % std::max(1, s.soulFrames) + 1;
  if (pl.lifeStart != 0 && pl.gaugeMode == 0) {
    const int sw = c.pic().soul.width;
    for (int i = 0; i < pl.lifeStart; ++i)
      DrawSoul(c, soulX - i * sw, soulY, i < pl.life ? animated : 0, i >= pl.life);
    return;
  }
  const GaugeFill fill = Fill(c, pl, gw);
  DrawUnits(c, pf, fill, gw);
  Mark(c, HudPart::Gauge, pf.p, g.left, g.top, gw, pic.height);
  const Sprite& soul = c.pic().soul;
  MarkDrawn(c, HudPart::Soul, pf.p, soul, {0, 0, soul.width, soul.height}, soulX - soul.width / 2,
            soulY - soul.height / 2, soul.width, soul.height);
  DrawSoul(c, soulX, soulY, fill.row == 3 && pl.gaugeMode == 0 ? animated : 0, false);
}

}  // namespace kb::screen
