// The HUD around the lane: judgement mark, go-go fire, lower explosions, combo number, score,
// judgement word and the status texts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chart/scroll_math.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

// The judgement words in CP932: " 良 ", " 可 ", "不可".
constexpr const char* kJudgementWords[] = {"\x95\x73\x89\xc2", " \x89\xc2 ", " \x97\xc7 "};

// Each drum flash slot is drawn by one of two methods. With explosionFramesLower above 0, the
// slot's own hit and judgement pick a cell of a strip. Otherwise a single picture fades, chosen by
// the player's judgementShown and not by the slot.
void DrawLowerExplosions(FrameContext& c, const PlayerFrame& pf) {
  const ImageSettings& s = c.screen.settings;
  const PlayerView& pl = pf.player;
  // At least 1, because the frame number below divides by it.
  const int interval = std::max(1, s.explosionInterval);
  for (const DrumFlash& slot : pl.drumFlashes) {
    const uint32_t e = Since(c.now, slot.time);
    if (s.explosionFramesLower > 0) {
      const Sprite& ex = c.pic().explosionLower;
      // This limit also keeps frame below explosionFramesLower, so the cut stays inside the
      // strip's columns.
      if (!ex.pixels || e >= interval * s.explosionFramesLower * c.f) continue;
      const int frame = static_cast<int>(e / c.f / interval);
      // Rows run small before big and judgement 2 before 1: small with judgement 2 is row 0, small
      // with 1 is row 1, big with 2 is row 2 and big with 1 is row 3.
      const int row = 2 * slot.big - slot.judgement + 2;
      DrawCentredCut(c.fb, MeasuredBounds(c.state.bounds.explosionLower, ex), ex, pf.JudgeX(),
                     pf.CentreY(), frame * ex.width, row * ex.height, ex.width, ex.height);
    } else if (e < interval * c.f && pl.lastDrumHitKind < 2 &&
               (pl.judgementShown == 2 || pl.judgementShown == 1)) {
      const bool great = pl.judgementShown == 2;
      const Sprite& ex = great ? c.pic().explosionLowerGreat : c.pic().explosionLower;
      const int quarter = interval / 4;
      const int swing = 2 * std::abs(static_cast<int>(e) - quarter);
      // Judgement 2 reaches a fade of 0 at the quarter point. Judgement 1 has the same swing with
      // a quarter added, so it stays fainter throughout.
      const int fade = great ? swing : quarter + swing;
      // The kept bounds follow the same flag as the picture, so measurements of the two pictures
      // do not mix.
      ClearBounds& kept =
          great ? c.state.bounds.explosionLowerGreat : c.state.bounds.explosionLower;
      DrawFadedCentredCut(c.fb, MeasuredBounds(kept, ex), ex, pf.JudgeX(), pf.CentreY(), fade);
    }
  }
}

// The number is centred on the drum, and nothing shows below a combo of 10. With Notedist at 0
// DrawScore writes the combo as text instead.
void DrawCombo(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  if (pl.combo < 10 || c.screen.options.Notedist == 0) return;
  const std::string text = std::to_string(pl.combo);
  const int n = static_cast<int>(text.size());
  const int centre = DrumX(c, pf);
  const int middle = pf.lane.top + pf.lane.height / 2;
  const bool easy = pf.chart.course <= 1;
  // Courses 0 and 1 switch to large digits at 50, the others at 100. Without the large picture the
  // small digits serve for any count.
  const bool large = pl.combo >= (easy ? 50 : 100) && c.pic().comboNumberL.pixels;
  const Sprite& digits = large ? c.pic().comboNumberL : c.pic().comboNumber;
  const ImageSettings& s = c.screen.settings;
  const double spacing = large ? s.comboNumberSpacing_l : s.comboNumberSpacing;
  if (!digits.pixels) {
    StatusText(c, centre - 4 * n, middle - 6, text);
    return;
  }
  const int dw = digits.width, dh = digits.height;
  int stretch = 0;
  const uint32_t e = Since(c.now, pl.lastHitTime);
  // After a hit the digits start stretched and settle linearly over 150 ms. With dh 40 and a rate
  // of 0.25, 75 ms gives 75 * 40 / 150 * 0.25 = 5 extra pixels.
  if (e < 150 * c.f)
    stretch = static_cast<int>((150 * c.f - e) * dh / (150 * c.f) * s.comboStretchRate);
  // Half a digit plus half the steps between digits centres the number. Three digits 32 wide at
  // spacing 0.75 step by 24 and start at -40, -16 and 8 from the centre, ending at 40.
  const int x0 = centre - (dw / 2 + static_cast<int>((n - 1) * 0.5 * dw * spacing));
  for (int i = 0; i < n; ++i) {
    const int x = x0 + static_cast<int>(i * dw * spacing);
    const int sx = (text[i] - '0') * dw;
    // The top rises by as much as the height grows, so the digits stand on a fixed base line. The
    // mark below must use the same rectangle.
    DrawScaled(c.fb, digits, x, middle - dh / 2 - stretch, dw, dh + stretch, sx, 0, dw, dh);
    MarkDrawn(c, HudPart::Combo, pf.p, digits, {sx, 0, dw, dh}, x, middle - dh / 2 - stretch, dw,
              dh + stretch);
  }
}

void DrawScore(FrameContext& c, const PlayerFrame& pf) {
  if (c.screen.options.Showscore != 1) return;
  const PlayerView& pl = pf.player;
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  if (c.screen.options.Notedist == 0) {
    char combo[32];
    std::snprintf(combo, sizeof combo, "%7d Combo", pl.combo);
    StatusText(c, 50, pf.lane.top - 14, combo);
  }
  const Sprite& font = c.pic().fontM;
  if (!font.pixels || font.width <= 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "%7d", pl.score);
  const int gw = font.width, gh = font.height;
  const TextFallback fallback = c.screen.text ? *c.screen.text : TextFallback{};
  Mark(c, HudPart::Score, pf.p, at.scoreX - static_cast<int>(3.5 * gw), at.scoreY - gh / 2, 7 * gw,
       gh);
  for (int i = 0; i < 7; ++i) {
    // Seven cells centred on scoreX: with gw 20 the first starts 70 to the left and the last ends
    // 70 to the right.
    const int x = at.scoreX - static_cast<int>((3.5 - i) * gw);
    const std::string_view ch(text + i, 1);
    // digitChangeTimes counts from the units, the text from the left. Character 6 therefore reads
    // entry 0, and a digit stretches on its own change without moving the others.
    const uint32_t e = Since(c.now, pl.digitChangeTimes[6 - i]);
    if (e < 150 * c.f) {
      const int s =
          static_cast<int>((150 * c.f - e) * gh / (150 * c.f) * c.screen.settings.comboStretchRate);
      DrawFontTextStretched(c.fb, fallback, gw, gh, font, x, at.scoreY - gh / 2 - s, ch, gw,
                            gh + s);
    } else {
      DrawFontText(c.fb, fallback, gh, font, x, at.scoreY - gh / 2, ch, gw);
    }
  }
}

void DrawJudgementWord(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  const uint32_t e = Since(c.now, pl.lastJudgeTime);
  if (e >= 450 * c.f) return;
  // The word starts 10 pixels low and rises into place within 50 ms; at 20 ms the drop is 30 / 5 =
  // 6.
  const int drop = static_cast<int>(std::max(0.0, 50 - e / c.f)) / 5;
  // The clamp protects two lookups that run in opposite directions: the picture has judgement 2 in
  // its top row, while kJudgementWords is indexed by the value directly.
  const int shown = std::clamp<int>(pl.judgementShown, 0, 2);
  const Sprite& word = c.pic().judgement;
  if (word.pixels) {
    const int x = pf.JudgeX() - word.width / 2, y = pf.lane.top - 12 - word.height / 2 + drop;
    DrawCut(c.fb, MeasuredBounds(c.state.bounds.judgement, word), word,
            {x, y, word.width, word.height, 0, (2 - shown) * word.height});
    MarkDrawn(c, HudPart::JudgementWord, pf.p, word,
              {0, (2 - shown) * word.height, word.width, word.height}, x, y, word.width,
              word.height);
  } else {
    StatusText(c, pf.JudgeX() - 12, pf.lane.top - 18 + drop, kJudgementWords[shown]);
  }
}

}  // namespace

void DrawCentred(FrameBuffer& fb, const Sprite& s, int x, int y, int sx, int sy, int w, int h) {
  if (!s.pixels || w <= 0 || h <= 0) return;
  DrawSprite(fb, s, x - w / 2, y - h / 2, w, h, sx, sy);
}

// Draws when there is either a font picture or a working text output, and does nothing when both
// are missing.
void StatusText(FrameContext& c, int x, int y, std::string_view text) {
  const TextFallback fallback = c.screen.text ? *c.screen.text : TextFallback{false, nullptr};
  if (!c.pic().font.pixels && !fallback.textOutput) return;
  DrawStatusText(c.fb, fallback, c.pic().font, x, y, text);
}

// Draws the layers at the judgement point from back to front: the mark, the fire during go-go,
// then the lower explosions. The mark is cell 0 of the notes picture; DrawNoteBound takes its
// flying notes from cell 1 on.
void DrawMarkAndFire(FrameContext& c, PlayerFrame& pf) {
  const Sprite& notes = c.pic().notes;
  DrawCentredCut(c.fb, MeasuredBounds(c.state.bounds.notes, notes), notes, pf.JudgeX(),
                 pf.CentreY(), 0, 0, notes.width, notes.height);
  MarkDrawn(c, HudPart::JudgementMark, pf.p, notes, {0, 0, notes.width, notes.height},
            pf.JudgeX() - notes.width / 2, pf.CentreY() - notes.height / 2, notes.width,
            notes.height);
  const Sprite& fire = c.pic().fire;
  const ImageSettings& s = c.screen.settings;
  if (InGogo(pf.player) && fire.pixels) {
    // A negative frame time would give a negative remainder and so a cut left of the strip.
    const int t = std::max(0, c.frameTime);
    const int frame = (t / std::max(1, s.fireInterval)) % std::max(1, s.fireFrames);
    DrawCentredCut(c.fb, MeasuredBounds(c.state.bounds.fire, fire), fire, pf.JudgeX(), pf.CentreY(),
                   frame * fire.width, 0, fire.width, fire.height);
  }
  DrawLowerExplosions(c, pf);
}

// The call order is the stacking order. The combo has to follow the drum, since both are centred
// on DrumX and the drum would otherwise cover the digits.
void DrawPlayerHud(FrameContext& c, PlayerFrame& pf) {
  DrawMob(c, pf);
  DrawNormaGauge(c, pf);
  DrawDrum(c, pf);
  DrawCombo(c, pf);
  DrawUpperExplosions(c, pf);
  DrawNoteBound(c, pf);
  DrawScore(c, pf);
  DrawAddedScores(c, pf);
  DrawJudgementWord(c, pf);
  DrawBranchBalloon(c, pf);
}

}  // namespace kb::screen
