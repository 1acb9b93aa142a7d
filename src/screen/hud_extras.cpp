// Effects that follow single events: notes flying off to the gauge after a hit, the go-go
// splash, and the balloon and potato counters while one is being hit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

struct Point {
  int x = 0, y = 0;
};

// The arc from the judgement point to the gauge's soul: it peaks h away from the end at
// u = 0.65.
Point BoundPosition(Point s, Point e, int h, double u) {
  // The start's height measured from the level that lies h away from the end, which the curve
  // passes at u = 0.65.
  const double r = s.y - h - e.y;
  Point at;
  at.x = static_cast<int>(u * (e.x - s.x) + s.x);
  // The constant is 0.65 / 0.35. It cancels the linear term at u = 0, where the sum becomes h + r
  // + e.y = s.y. At u = 0.65 both terms vanish and leave e.y + h, and at u = 1 the linear term
  // removes h and leaves e.y.
  at.y = h +
         static_cast<int>((r - 1.8571428571428574 * h) * (u - 0.65) * (u - 1) / 0.65 -
                          (u - 0.65) * h / 0.35) +
         e.y;
  return at;
}

// The soul bursts where the note arrived: frames of the explosion strip (row 1 for big notes),
// or one picture fading in and out.
void DrawSoulExplosion(FrameContext& c, int x, int y, uint32_t e, bool big) {
  const Sprite& ex = c.pic().explosionSoul;
  if (!ex.pixels) return;
  const ImageSettings& s = c.screen.settings;
  const int interval = std::max(1, s.soulExplosionInterval);
  // e counts from the hit, and the flight takes the first 500 ms. DrawNoteBound calls this no
  // earlier than that, so since is not negative and the first frame is 0.
  const double since = e - 500 * c.f;  // since the note arrived
  if (s.soulExplosionFrames > 0) {
    if (e >= (s.soulExplosionFrames * interval + 500) * c.f) return;
    const int frame = static_cast<int>(since / c.f / interval);
    DrawCentredCut(c.fb, MeasuredBounds(c.state.bounds.explosionSoul, ex), ex, x, y,
                   frame * ex.width, big ? ex.height : 0, ex.width, ex.height);
  } else if (e < (interval + 500) * c.f) {
    const int fade = static_cast<int>(c.f * std::abs(since - interval / 4));
    DrawFadedCentredCut(c.fb, MeasuredBounds(c.state.bounds.explosionSoul, ex), ex, x, y, fade);
  }
}

}  // namespace

// Follows each of the 32 hit effects through its life: 500 ms of flight from the judgement point
// to the soul, then a glow that fades until 900 ms, with the soul's explosion over it.
void DrawNoteBound(FrameContext& c, const PlayerFrame& pf) {
  if (c.screen.options.NoteBound != 1 || pf.chart.gameType != 0) return;
  const Sprite& notes = c.pic().notes;
  if (!notes.pixels) return;
  const PlayerView& pl = pf.player;
  const GaugePlacement& g = c.skin().gauge[pf.p];
  const int gw = c.screen.layout.play.normaGaugeWidth;
  const int judgeX = c.screen.lanes[pf.p].left + c.screen.lanes[pf.p].hitX;
  const Point s{pf.mirrored ? kFrameWidth - judgeX : judgeX, pf.CentreY()};
  // The same offsets as soulX and soulY in DrawNormaGauge. If one place changes, the other must
  // too, or the notes will land beside the soul.
  const Point e{g.left + gw + 12, g.top + c.pic().normaGauge.height / 2 - 3};
  // The first player gets a negative height, so the arc bends upwards; the second gets a positive
  // one and it bends downwards.
  const int h = (2 * pf.p - 1) * c.screen.settings.noteBoundHeight;
  const int cw = notes.width, ch = notes.height;
  auto& positions = c.state.boundXY[pf.p];
  for (int k = 0; k < 32; ++k) {
    // Drawing starts at hitEffectIndex and goes around the ring, so the slot just before the index
    // is drawn last and lies on top.
    const int slot = (pl.hitEffectIndex + k) % 32;
    const HitEffect& effect = pl.hitEffects[slot];
    const uint32_t el = Since(c.now, effect.time);
    if (effect.time == 0) continue;
    // Cell 0 is the judgement mark, so kind 0 uses cell 1. Kinds from 3 up share cell 4.
    const int cell = std::min<int>(effect.kind, 3) + 1;
    if (el < 500 * c.f) {
      // The note leaves fast and slows down: at 250 ms u is 1 - 0.5 to the power 1.5, about 0.65,
      // so half of the time brings it to the top of the arc. The 500 ms test keeps the base of the
      // power above 0.
      const double u = 1 - std::pow(1 - el / (500 * c.f), 1.5);
      const Point at = BoundPosition(s, e, h, u);
      positions[slot] = {at.x, at.y};
      DrawCentredCut(c.fb, MeasuredBounds(c.state.bounds.notes, notes), notes, at.x, at.y,
                     cell * cw, 0, cw, ch);
      MarkDrawn(c, HudPart::FlyingNote, pf.p, notes, {cell * cw, 0, cw, ch}, at.x - cw / 2,
                at.y - ch / 2, cw, ch);
      continue;
    }
    if (el < 900 * c.f) {
      // Arrived: it whitens and fades where the soul is.
      const int add = static_cast<int>((el - 500 * c.f) / c.f * 1.5);
      // Blue starts 100 ms after red and green, so the note turns yellowish before it whitens: at
      // 600 ms add is 150 and blue still 0.
      const int blue = std::max(0, static_cast<int>((el - 600 * c.f) / c.f * 1.5));
      // Fading starts 200 ms after arrival and takes 200 ms; at 800 ms it is 127.
      const int fade = el < 700 * c.f ? 0 : static_cast<int>((el - 700 * c.f) / c.f / 200 * 255);
      positions[slot] = {e.x, e.y};
      // Mind the argument order: height, top and width come before the picture, and the left edge
      // after it.
      DrawLightened(c.fb, ch, e.y - ch / 2, cw, notes, e.x - cw / 2, cell * cw, add, add, blue,
                    fade);
    }
    // Outside the 900 ms test, so a long explosion strip can go on after the note itself has gone.
    DrawSoulExplosion(c, e.x, e.y, el, effect.kind == BigDon || effect.kind == BigKa);
  }
}

// The go-go splash runs along the bottom edge from the start of the go-go span the chart time
// is in (one player only, while playing).
void DrawGoGoSplash(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& splash = c.pic().goGoSplash;
  if (c.screen.playerCount != 1 || c.snap.stageStatus != kStagePlaying || !splash.pixels) return;
  const PlayerView& pl = pf.player;
  if (!InGogo(pl)) return;
  const Chart& chart = pf.chart;
  const int track = pl.currentTrack;
  const size_t first = chart.gogoFirst[track];
  // The track's range is cut to the spans that exist, so the loop cannot read past the vector.
  const size_t end = std::min(first + chart.gogoCount[track], chart.gogoSpans.size());
  // INT32_MIN stands for no span found. A span includes its start and excludes its end; if several
  // contain the time, the last one wins.
  int32_t start = INT32_MIN;
  for (size_t i = first; i < end; ++i)
    if (chart.gogoSpans[i].startMs <= pf.t && pf.t < chart.gogoSpans[i].endMs)
      start = chart.gogoSpans[i].startMs;
  if (start == INT32_MIN) return;
  const ImageSettings& s = c.screen.settings;
  const int interval = std::max(1, s.goGoSplashInterval), frames = std::max(1, s.goGoSplashFrames);
  // Runs on chart time and not on the frame clock, so c.f plays no part. The subtraction is done
  // in double because the difference of two 32-bit times may not fit in one.
  const double ms = static_cast<double>(pf.t) - start;  // chart ms, the splash's e / f
  if (ms < 0 || ms >= static_cast<double>(frames) * interval) return;
  const int frame = (static_cast<int>(ms) / interval) % frames;
  const int h = c.fb.height;
  // Six copies share the width, the first at the left edge and the last ending at the right edge,
  // apart from rounding. On a frame 640 wide, a splash 140 wide would step by 100 and start its
  // last copy at 500.
  for (int i = 0; i < 6; ++i)
    DrawSprite(c.fb, splash, i * ((kFrameWidth - splash.width) / 5), h - splash.height,
               splash.width, splash.height, frame * splash.width, 0);
}

namespace {

// The broken potato's bonus, enlarged over the potato balloon: yellow and pulsing twice as hard
// from 5000 on, fading out after 600 ms.
void DrawPotatoBonus(FrameContext& c) {
  const Sprite& digits = c.pic().potatoNumber;
  const EngineView& engine = c.snap.engine;
  if (!digits.pixels || engine.lastBurstTime == 0) return;
  const uint32_t e = Raised(c, engine.lastBurstTime);
  if (e >= 800 * c.f) return;
  // The value is printed as an unsigned short, so anything above 65535 would wrap to a smaller
  // number.
  const int value = std::clamp(engine.lastBurstAmount, 0, 65535);
  const bool big = value >= 5000;
  char text[16];
  std::snprintf(text, sizeof text, "%3hu", static_cast<unsigned short>(value));
  // The padding is removed because the number is centred by its length. At least one digit is
  // printed, so the search finds a position.
  const std::string shown = std::string(text).substr(std::string(text).find_first_not_of(' '));
  double scale = 1.5;
  if (e < 300 * c.f) {
    // k runs from -1 to 1 over 300 ms, so 1 - k * k rises from 0 to 1 at 150 ms and returns to 0.
    // With a rate of 0.25 the peak scale is 1.875, or 2.25 for a big bonus.
    const double k = e / (150 * c.f) - 1;
    scale *= 1 + (1 - k * k) * c.screen.settings.comboStretchRate * (big ? 2 : 1);
  }
  // The cap at 1 keeps the number opaque until 600 ms; at 700 ms the alpha is 127.
  const int alpha =
      e < 300 * c.f ? 255 : static_cast<int>(std::min(1.0, (800 * c.f - e) / (200 * c.f)) * 255);
  const int dw = digits.width, dh = digits.height;
  const int sw = static_cast<int>(std::lround(dw * scale)),
            sh = static_cast<int>(std::lround(dh * scale));
  const SingleLayout& at = c.screen.layout.play;
  const int n = static_cast<int>(shown.size());
  for (int i = 0; i < n; ++i) {
    // Centres the digits on potatoNumberX: three digits 30 wide start at -45, -15 and 15.
    const int x = at.potatoNumberX + (2 * i - n) * sw / 2;
    DrawScaledTinted(c.fb, digits, x, at.potatoNumberY - sh / 2, sw, sh, (shown[i] - '0') * dw, 0,
                     dw, dh, 255, 255, big ? 0 : 255, alpha);
  }
}

}  // namespace

void DrawBalloonCounter(FrameContext& c, const PlayerFrame& pf) {
  if (!c.FullWindow() || c.snap.stageStatus != kStagePlaying) return;
  // Comes before the search for a balloon, because the bonus must still show when none is under
  // way any more. It reads the shared engine state, so the first player's call alone draws it.
  if (pf.p == 0) DrawPotatoBonus(c);
  const PlayerView& pl = pf.player;
  int left = 0;
  // Returns the balloon or potato being hit and fills left with the number to show; with none
  // there is nothing more to draw.
  const Note* under = BalloonUnderWay(c, pf, &left);
  if (!under) return;
  const bool potato = under->kind == Potato;
  const SingleLayout& layout = c.screen.layout.play;
  const PlayerLayout& at = layout.player[pf.p];
  const Sprite& balloon = potato ? c.pic().potatoBalloon : c.pic().burstBalloon;
  const Sprite& digits = potato ? c.pic().potatoNumber : c.pic().comboNumber;
  // The potato has one place on the screen for all players, while a balloon is placed per player.
  const Point where = potato ? Point{layout.potatoBalloonX, layout.potatoBalloonY}
                             : Point{at.burstBalloonX, at.burstBalloonY};
  const Point number = potato ? Point{layout.potatoNumberX, layout.potatoNumberY}
                              : Point{at.burstNumberX, at.burstNumberY};
  if (!balloon.pixels) return;
  DrawCentred(c.fb, balloon, where.x, where.y, 0, 0, balloon.width, balloon.height);
  MarkDrawn(c, HudPart::BalloonCounter, pf.p, balloon, {0, 0, balloon.width, balloon.height},
            where.x - balloon.width / 2, where.y - balloon.height / 2, balloon.width,
            balloon.height);
  char text[16];
  std::snprintf(text, sizeof text, "%3hu", static_cast<unsigned short>(std::min(left, 65535)));
  if (!digits.pixels) {
    StatusText(c, number.x - 12, number.y - 6, text);
    return;
  }
  const std::string shown = std::string(text).substr(std::string(text).find_first_not_of(' '));
  const int n2 = static_cast<int>(shown.size()), dw = digits.width, dh = digits.height;
  const uint32_t hit = Since(c.now, pl.lastRollHitTime);
  // The same 150 ms stretch as the combo number, restarted by each hit on the balloon; the digits
  // grow upwards from a fixed base.
  const int stretch = hit < 150 * c.f ? static_cast<int>((150 * c.f - hit) * dh / (150 * c.f) *
                                                         c.screen.settings.comboStretchRate)
                                      : 0;
  for (int i = 0; i < n2; ++i) {
    const int x = number.x + (2 * i - n2) * dw / 2;
    DrawScaled(c.fb, digits, x, number.y - dh / 2 - stretch, dw, dh + stretch,
               (shown[i] - '0') * dw, 0, dw, dh);
    MarkDrawn(c, HudPart::BalloonCounter, pf.p, digits, {(shown[i] - '0') * dw, 0, dw, dh}, x,
              number.y - dh / 2 - stretch, dw, dh + stretch);
  }
}

}  // namespace kb::screen
