// The norma gauge: the fill mapped onto the clear line, its units and glow, the soul icon, and
// the souls of a LIFE count.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

struct GaugeFill {
  double v = 0;   // gauge over its full mark
  int width = 0;  // shown width in pixels
  int row = 1;    // 1 below the clear line, 2 above it, 3 full
};

double NoteShare(const PlayerState& pl) {
  const int track = std::clamp(pl.previousTrack, 0, kMaxTracks - 1);
  const int n = std::max<int>(1, pl.stats[track].weightedHitNotes);
  return pl.gauge / (2.0 * n);
}

// The fill reaches the clear line (c of the width) at v = S x R and the right end at v = R.
int MappedWidth(double v, const PlayerState& pl, int width) {
  const double r = pl.gaugeRate > 0 ? pl.gaugeRate : 1, s = pl.gaugeSecond, c = pl.clearFraction;
  const double a = std::min(1.0, v / r);
  if (a < s) return static_cast<int>(c / s * a * width);
  return static_cast<int>(((1 - c) / (1 - s) * (a - s) + c) * width);
}

GaugeFill Fill(const FrameContext& c, const PlayerState& pl, int gw) {
  GaugeFill f;
  f.v = NoteShare(pl) * 1.001;
  const double r = pl.gaugeRate;
  f.width = pl.gaugeMode != 0 ? static_cast<int>(std::min(1.0, pl.life / 10000.0) * gw)
                              : MappedWidth(f.v, pl, gw);
  const int glow = std::max(1, c.screen.settings.normaGaugeGlowWidth);
  if (f.width < gw) f.width -= f.width % glow;
  f.width = std::clamp(f.width, 0, gw);
  f.row = f.v < pl.gaugeSecond * r ? 1 : (f.v < r ? 2 : 3);
  return f;
}

// The column group of a unit: the ends, the parts before and after the clear line, the line.
int UnitKind(int x, const GaugePlacement& g, int unit) {
  if (x < unit) return 0;
  if (x < g.clearMinusUnit) return 1;
  if (x < g.clear) return 2;
  if (x == g.clear) return 3;
  if (x >= g.widthMinusUnit) return 5;
  return 4;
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
  for (int x = 0; x < gw; x += unit) {
    int ux = x;
    if (ux >= g.clearMinusUnit && ux < g.clear)
      ux = g.clearMinusUnit;
    else if (ux > g.widthMinusUnit)
      ux = g.widthMinusUnit;
    const int sx = (phase * 6 + UnitKind(ux, g, unit)) * unit;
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

}  // namespace

void DrawNormaGauge(FrameContext& c, const PlayerFrame& pf) {
  if (c.screen.options.Showscore != 1 || pf.chart.gameType != 0) return;
  const Sprite& pic = c.pic().normaGauge;
  if (!pic.pixels) return;
  const PlayerState& pl = pf.player;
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
  DrawSoul(c, soulX, soulY, fill.row == 3 && pl.gaugeMode == 0 ? animated : 0, false);
}

}  // namespace kb::screen
