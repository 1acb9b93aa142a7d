// The effects drawn over the lane after the notes: the drum and its flashes, upper explosions,
// added scores, the branch balloon, the roll counter and the combo milestone balloon.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

// Lights the left or right half of a flash picture centred on the drum. It is solid for 75 ms,
// then the fade rises by 5 per ms: 125 at 100 ms and just under 250 when it ends at 125 ms.
void DrawFlashHalf(FrameContext& c, const Sprite& pic, ClearBounds& kept, int cx, int cy,
                   bool right, uint32_t e) {
  if (!pic.pixels || e >= 125 * c.f) return;
  const int half = pic.width / 2;
  // The right half is shifted by the same amount in the target and in the source, so both halves
  // join at the middle when lit together.
  const int dx = cx - pic.width / 2 + (right ? half : 0), dy = cy - pic.height / 2;
  const int sx = right ? half : 0;
  const DrawRect r{dx, dy, half, pic.height, sx, 0};
  if (e < 75 * c.f) {
    DrawCut(c.fb, MeasuredBounds(kept, pic), pic, r);
  } else {
    DrawFadedCut(c.fb, MeasuredBounds(kept, pic), pic, r,
                 static_cast<int>((e - 75 * c.f) * 5 / c.f));
  }
}

// Without the drum picture (or with the full-width lane of the full window) two hollow
// ellipses outline a drum just left of the lane.
void DrawDrumOutline(FrameContext& c, const PlayerFrame& pf) {
  DeviceContext dc = ShapeContext(c);
  dc.pen = c.skin().objects.greyPen;
  dc.brush.hollow = true;
  const int l = c.screen.lanes[pf.p].left, t = pf.lane.top;
  // The mirrored field has its drum at the right edge.
  auto outline = [&](int left, int top, int right, int bottom) {
    // Mirroring swaps the two edges as well as flipping them, so the left value stays the smaller
    // one.
    if (pf.mirrored)
      Ellipse(dc, kFrameWidth - right, top, kFrameWidth - left, bottom);
    else
      Ellipse(dc, left, top, right, bottom);
  };
  // The second ellipse lies 4 pixels inside the first on all sides, which gives the rim.
  outline(l - 50, t + 2, l - 1, t + 47);
  outline(l - 46, t + 6, l - 5, t + 43);
}

}  // namespace

// Draws the drum, its four hit flashes and the milestone flower, in that order, all on one centre.
// Flashes and flower need the drum picture and a Notedist other than 0; the outline replaces them
// in the cases tested first.
void DrawDrum(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& drum = c.pic().mTaiko;
  if ((c.screen.options.Notedist == 0 && c.FullWindow()) || !drum.pixels) DrawDrumOutline(c, pf);
  // With Notedist at 0 the picture is skipped even outside the full window, where no outline was
  // drawn either.
  if (c.screen.options.Notedist == 0 || !drum.pixels) return;
  const int cx = DrumX(c, pf), cy = pf.lane.top + pf.lane.height / 2;
  // The second player takes the lower half of the picture when the skin has two variants.
  const int sy = c.skin().drumVariants == 2 && pf.p == 1 ? drum.height : 0;
  DrawCentred(c.fb, drum, cx, cy, 0, sy, drum.width, drum.height);
  const auto& times = pf.player.lastDrumHitTime;
  // Slots 0 and 1 are the red left and right halves, 2 and 3 the blue ones. Both halves of a
  // colour share one picture and therefore one kept bounds.
  for (int slot = 0; slot < 4; ++slot) {
    const Sprite& pic = slot < 2 ? c.pic().mTaikoFlashRed : c.pic().mTaikoFlashBlue;
    ClearBounds& kept = slot < 2 ? c.state.bounds.drumFlashRed : c.state.bounds.drumFlashBlue;
    DrawFlashHalf(c, pic, kept, cx, cy, slot % 2 == 1, Since(c.now, times[slot]));
  }
  const Sprite& flower = c.pic().mTaikoFlower;
  const uint32_t e = Since(c.now, pf.player.bigMilestoneTime);
  if (!flower.pixels || c.snap.stageStatus != kStagePlaying || e >= 3000 * c.f) return;
  if (e < 100 * c.f) {
    // The flower starts 3 pixels too large on each side and shrinks in whole steps: 100 / 32 is 3,
    // at 50 ms it is 1, and in the last 31 ms it is 0.
    const int s = static_cast<int>((100 * c.f - e) / c.f) / 32;
    DrawScaled(c.fb, flower, cx - flower.width / 2 - s, cy - flower.height / 2 - s,
               flower.width + 2 * s, flower.height + 2 * s, 0, 0, flower.width, flower.height);
  } else {
    DrawCentred(c.fb, flower, cx, cy, 0, 0, flower.width, flower.height);
  }
}

// Draws the explosions above the notes, one per drum flash slot. Unlike DrawLowerExplosions, the
// single-picture method here goes by the slot's own judgement, so two slots can show different
// pictures at once.
void DrawUpperExplosions(FrameContext& c, const PlayerFrame& pf) {
  const ImageSettings& s = c.screen.settings;
  const int interval = std::max(1, s.explosionInterval);
  uint32_t latest = 0;
  // Finds the newest hit; time 0 marks an unused slot. The signed difference keeps the order right
  // when the 32-bit clock wraps: 0x10 minus 0xFFFFFFF0 is 32, so 0x10 counts as later.
  for (const DrumFlash& slot : pf.player.drumFlashes)
    if (slot.time != 0 && (latest == 0 || static_cast<int32_t>(slot.time - latest) > 0))
      latest = slot.time;
  // Called for its effect, since the result is dropped. It gets the newest hit alone, and the loop
  // below measures its slots with Since.
  Raised(c, latest);
  for (const DrumFlash& slot : pf.player.drumFlashes) {
    const uint32_t e = Since(c.now, slot.time);
    if (s.explosionFrames > 0) {
      const Sprite& ex = c.pic().explosionUpper;
      if (!ex.pixels || e >= interval * s.explosionFrames * c.f) continue;
      const int frame = static_cast<int>(e / c.f / interval);
      // The row follows the same rule as the lower strip: a big hit with judgement 1 gives 2 - 1 +
      // 2 = 3.
      DrawCentredCut(c.fb, MeasuredBounds(c.state.bounds.explosionUpper, ex), ex, pf.JudgeX(),
                     pf.CentreY(), frame * ex.width,
                     (2 * slot.big - slot.judgement + 2) * ex.height, ex.width, ex.height);
    } else if (e < interval * c.f) {
      const bool great = slot.judgement == 2;
      const Sprite& ex = great ? c.pic().explosionUpperGreat : c.pic().explosionUpper;
      // The cast to double must come before the subtraction. In unsigned arithmetic, an e smaller
      // than the quarter would wrap to a huge value.
      const double swing = 2 * std::abs(static_cast<double>(e) - interval / 4) / c.f;
      const int fade = static_cast<int>(great ? swing : interval / 4 + swing);
      ClearBounds& kept =
          great ? c.state.bounds.explosionUpperGreat : c.state.bounds.explosionUpper;
      DrawFadedCentredCut(c.fb, MeasuredBounds(kept, ex), ex, pf.JudgeX(), pf.CentreY(), fade);
    }
  }
}

void DrawAddedScores(FrameContext& c, const PlayerFrame& pf) {
  if (c.screen.options.Showscore != 1) return;
  const Sprite& font = pf.p == 0 ? c.pic().fontMScoreP1 : c.pic().fontMScoreP2;
  // The width test also protects the division 40 / gw below.
  if (!font.pixels || font.width <= 0) return;
  const PendingAdd& add = pf.player.pendingAdd;
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  const TextFallback fallback = c.screen.text ? *c.screen.text : TextFallback{};
  const int gw = font.width, gh = font.height;
  const int oldest = c.screen.layout.play.addScoreNewestOnly ? 0 : kPendingSlots - 1;
  // Counting k down draws the newest last, on top of older ones at the same place. With
  // addScoreNewestOnly the loop runs for k = 0 alone.
  for (int k = oldest; k >= 0; --k) {
    const int slot = (add.index + k) % kPendingSlots;
    if (add.time[slot] == 0) continue;
    const uint32_t e = Raised(c, add.time[slot]);
    // The newest stays for 450 ms, but once another add follows it is cut to 150 ms from its own
    // start.
    if (e >= (k == 0 ? 450 : 150) * c.f) continue;
    char text[16];
    // A sign and six padded places make seven characters for amounts up to 999999, matching the 7
    // * gw marked below. 300 becomes a plus, three spaces and 300.
    std::snprintf(text, sizeof text, "+%6u", static_cast<unsigned>(add.amount[slot]));
    const double ms = e / c.f;
    // The text slides in from the right during the first 50 ms, less far for narrow digits. With
    // gw 20 the step is 2 and the slide starts at 25 pixels; with gw 10 the step is 4 and it
    // starts at 12.
    const int step = std::max(1, 40 / gw);
    const int slide = (ms <= 50 ? static_cast<int>(50 - ms) : 0) / step;
    const int x = at.addScoreX - static_cast<int>(3.5 * gw) + slide;
    DrawFontText(c.fb, fallback, gh, font, x, at.addScoreY - gh / 2, text, gw);
    Mark(c, HudPart::AddedScore, pf.p, x, at.addScoreY - gh / 2, 7 * gw, gh);
  }
}

// Announces a branch change in three phases: it shrinks from 1.2 times its size to normal over 150
// ms, holds until 500 ms, and fades out until 650 ms. The layout position is its top left corner,
// not its centre.
void DrawBranchBalloon(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& pic = c.pic().branchBalloon;
  const uint32_t e = Since(c.now, pf.player.branchChangeTime);
  if (!pic.pixels || e >= 650 * c.f) return;
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  // The direction picks one of two rows, and the clamp keeps other values inside the picture.
  const int w = pic.width, h = pic.height,
            sy = std::clamp<int>(pf.player.branchChangeDirection, 0, 1) * h;
  MarkDrawn(c, HudPart::BranchBalloon, pf.p, pic, {0, sy, w, h}, at.branchBalloonX,
            at.branchBalloonY, w, h);
  if (e < 500 * c.f) {
    // At 75 ms the scale is 1 + 0.5 * 0.2 = 1.1. Half of the growth is then taken off the
    // position, so a picture 100 wide moves 5 left and grows around its middle.
    const double s = e < 150 * c.f ? 1 + (150 * c.f - e) / (150 * c.f) * 0.2 : 1.0;
    DrawScaled(c.fb, pic, static_cast<int>(at.branchBalloonX - (w * s - w) / 2),
               static_cast<int>(at.branchBalloonY - (h * s - h) / 2), static_cast<int>(w * s),
               static_cast<int>(h * s), 0, sy, w, h);
  } else {
    DrawFaded(c.fb, pic, at.branchBalloonX, at.branchBalloonY, w, h, 0, sy,
              static_cast<int>((e - 500 * c.f) / (150 * c.f) * 255));
  }
}

namespace {

void DrawDigitRow(FrameContext& c, const Sprite& digits, const std::string& text, int x0,
                  int spacing, int y, int stretch, int sy = 0) {
  const int dw = digits.width, dh = digits.height;
  for (size_t i = 0; i < text.size(); ++i) {
    // A padding space has no cell in the strip and would give a negative source column. Skipping
    // it still leaves its place empty in the row.
    if (text[i] < '0' || text[i] > '9') continue;
    DrawScaled(c.fb, digits, x0 + static_cast<int>(i) * spacing, y - dh / 2 - stretch, dw,
               dh + stretch, (text[i] - '0') * dw, sy, dw, dh);
  }
}

}  // namespace

// Shows the hits of a drumroll for 500 ms after the last one: as balloon and digits in the full
// window, or as plain text when a picture is missing or the window is not full.
void DrawRollCounter(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  if (pl.rollHitsShown == 0) return;
  // In autoplay a non-zero autoRollNextHit decides how long the counter stays. The digits' stretch
  // below goes by lastRollHitTime in both cases.
  const uint32_t when = pl.autoplay && pl.autoRollNextHit ? pl.autoRollNextHit : pl.lastRollHitTime;
  const uint32_t e = Raised(c, when);
  if (e >= 500 * c.f) return;
  char text[16];
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  const Sprite& balloon = c.pic().rollBalloon;
  if (!c.FullWindow() || !balloon.pixels) {
    std::snprintf(text, sizeof text, "%2hu", pl.rollHitsShown);
    StatusText(c, c.screen.lanes[pf.p].left / 2 - 6, pf.lane.top - 14, text);
    return;
  }
  DrawCentred(c.fb, balloon, at.rollBalloonX, at.rollBalloonY, 0, 0, balloon.width, balloon.height);
  MarkDrawn(c, HudPart::RollCounter, pf.p, balloon, {0, 0, balloon.width, balloon.height},
            at.rollBalloonX - balloon.width / 2, at.rollBalloonY - balloon.height / 2,
            balloon.width, balloon.height);
  const Sprite& digits = c.pic().rollNumber;
  if (!digits.pixels) {
    std::snprintf(text, sizeof text, "%3hu", pl.rollHitsShown);
    StatusText(c, at.rollNumberX - 12, at.rollNumberY - 4, text);
    return;
  }
  std::snprintf(text, sizeof text, "%2hu", pl.rollHitsShown);
  const int n = static_cast<int>(std::string(text).size()), dw = digits.width;
  // The setting is a multiple of the digit width. The loop already steps by one full width, so
  // only the excess is kept here.
  const double spacing = c.screen.settings.rollNumberSpacing - 1;
  const uint32_t hit = Since(c.now, pl.lastRollHitTime);
  const int stretch = hit < 150 * c.f
                          ? static_cast<int>((150 * c.f - hit) * digits.height / (150 * c.f) *
                                             c.screen.settings.comboStretchRate)
                          : 0;
  for (int i = 0; i < n; ++i) {
    // The number grows to the left from rollNumberX. With dw 20, two digits and a setting of 1.5,
    // the middles lie at -25 and 5 from it, which is 30 or 1.5 widths apart.
    const int x =
        static_cast<int>((i - n + 1.5) * dw * spacing) + dw * (i - n + 1) + at.rollNumberX;
    // One character is passed at a time because x already includes the spacing, so the row's own
    // spacing is 0.
    DrawDigitRow(c, digits, std::string(1, text[i]), x - dw / 2, 0, at.rollNumberY, stretch);
    if (text[i] != ' ')
      MarkDrawn(c, HudPart::RollCounter, pf.p, digits, {(text[i] - '0') * dw, 0, dw, digits.height},
                x - dw / 2, at.rollNumberY - digits.height / 2 - stretch, dw,
                digits.height + stretch);
  }
}

// Shows the balloon for a combo milestone: a pop of 150 ms, a steady phase, then a fade from 650
// ms until it ends at 714 ms. Balloon and digits both keep one row per player.
void DrawMilestoneBalloon(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  const Sprite& balloon = c.pic().comboBalloon;
  if (pl.comboMilestone == 0 || !balloon.pixels || pf.chart.gameType != 0) return;
  const uint32_t e = Raised(c, pl.milestoneTime);
  if (e >= 714 * c.f) return;
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  const int w = balloon.width, h = balloon.height, sy = pf.p * h;
  // The end at 714 ms belongs to this slope: with c.f at 1 the last value is 4 * 63 = 252, still
  // below 255. Changing either number alone would cut the fade short or push it past the range.
  const int fade = e >= 650 * c.f ? 4 * static_cast<int>(e - static_cast<uint32_t>(650 * c.f)) : 0;
  if (e < 150 * c.f) {
    // The scale rises from 1 to 1.2 at 75 ms and falls back to 1 at 150 ms; at 30 ms it is 1 + 30
    // / 75 * 0.2 = 1.08.
    const double s =
        1 + (75 * c.f - std::abs(static_cast<double>(e) - 75 * c.f)) / (75 * c.f) * 0.2;
    const int sw = static_cast<int>(w * s), sh = static_cast<int>(h * s);
    DrawScaled(c.fb, balloon, at.comboBalloonX - sw / 2, at.comboBalloonY - sh / 2, sw, sh, 0, sy,
               w, h);
  } else if (fade > 0) {
    DrawFaded(c.fb, balloon, at.comboBalloonX - w / 2, at.comboBalloonY - h / 2, w, h, 0, sy, fade);
  } else {
    DrawCentred(c.fb, balloon, at.comboBalloonX, at.comboBalloonY, 0, sy, w, h);
  }
  MarkDrawn(c, HudPart::MilestoneBalloon, pf.p, balloon, {0, sy, w, h}, at.comboBalloonX - w / 2,
            at.comboBalloonY - h / 2, w, h);
  const Sprite& digits = c.pic().comboNumberBalloon;
  if (!digits.pixels) return;
  const std::string text = std::to_string(pl.comboMilestone);
  const int n = static_cast<int>(text.size()), dw = digits.width, dh = digits.height;
  for (int i = 0; i < n; ++i) {
    // The last digit's left edge is at comboNumberX and the others extend to the left. 100 with
    // digits 20 wide starts at -40, -20 and 0 from it.
    const int x = dw * (i - n + 1) + dw / 2 + at.comboNumberX;
    const int sx = (text[i] - '0') * dw;
    MarkDrawn(c, HudPart::MilestoneBalloon, pf.p, digits, {sx, pf.p * dh, dw, dh}, x - dw / 2,
              at.comboNumberY - dh / 2, dw, dh);
    // The digits reuse the balloon's fade value, so both vanish together. They do not take part in
    // the pop.
    if (fade > 0) {
      DrawFaded(c.fb, digits, x - dw / 2, at.comboNumberY - dh / 2, dw, dh, sx, pf.p * dh, fade);
    } else {
      DrawSprite(c.fb, digits, x - dw / 2, at.comboNumberY - dh / 2, dw, dh, sx, pf.p * dh);
    }
  }
}

}  // namespace kb::screen
