// The result once the song is over: the compact line of counts over each lane, or the full
// result screen with its background, boards, numbers, marks and result gauge.
#include <algorithm>
#include <cstdio>

#include "screen/frame_parts.h"
#include "screen/timing_draw.h"

namespace kb::screen {
namespace {

int Rate(const PlayerView& pl) {
  const int hit = pl.greatCount + pl.goodCount;
  const int total = hit + pl.badCount;
  return static_cast<int>(static_cast<double>(hit) / (total == 0 ? 1 : total) * 100);
}

bool FullCombo(const PlayerView& pl) {
  return pl.badCount == 0 && pl.greatCount + pl.goodCount != 0;
}

// One value for the whole frame, from player 1: the score is the best one kept for the course
// (the records are settled before the result shows, so a new best finds its own score there)
// and beats the best kept before the play: matching an earlier best, or a play that keeps no
// record (autoplay) scoring the stored best, is no new record.
bool NewRecord(const FrameSnapshot& snap) {
  const int32_t score = snap.players[0].score;
  const uint32_t s = static_cast<uint32_t>(score);
  return score > 0 && s == snap.storedHighScore && s > snap.highScoreBeforePlay;
}

// The system's text straight onto the frame's context, not through the font picture.
void PlainText(FrameContext& c, int x, int y, const char* text) {
  const TextFallback* t = c.screen.text;
  if (t && t->textOutput && *t->textOutput) (*t->textOutput)(c.fb.dc, x, y, text);
}

}  // namespace

bool Cleared(const PlayerView& pl) {
  return (pl.clearState >= 1 && pl.lifeStart == 0) || (pl.lifeStart != 0 && pl.life != 0);
}

bool ResultShown(const FrameContext& c, int kind) {
  return c.snap.musicFinished && c.snap.playPhase == 3 && c.screen.options.ShowResult == kind;
}

namespace {

// The count labels after a full-width space: words (CP932) written by the system's text
// without the font picture, or the label glyphs of the font picture (backslash codes).
constexpr const char* kLabelsInWords[] = {"\x81\x40\x97\xC7", "\x81\x40\x89\xC2",
                                          "\x81\x40\x95\x73\x89\xC2",
                                          "\x81\x40\x98\x41\x91\xC5\x90\x94"};
constexpr const char* kLabelsInGlyphs[] = {"\x81\x40\\1", "\x81\x40\\2", "\x81\x40\\3  ",
                                           "\x81\x40\\4    "};

void CompactCounts(FrameContext& c, const PlayerView& pl, int r, int y, bool inWords) {
  auto write = [&](int x, const char* text) {
    if (inWords) {
      PlainText(c, x, y, text);
    } else {
      StatusText(c, x, y, text);
    }
  };
  char text[48];
  std::snprintf(text, sizeof text, "Rate: %3d%%", Rate(pl));
  write(r - 400, text);
  const uint16_t counts[] = {pl.greatCount, pl.goodCount, pl.badCount, pl.rollTotal};
  const int xs[] = {r - 325, r - 255, r - 185, r - 115};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(text, sizeof text, "%s%4hu", (inWords ? kLabelsInWords : kLabelsInGlyphs)[i],
                  counts[i]);
    write(xs[i], text);
  }
}

}  // namespace

void DrawCompactResult(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  const LaneViewport& lane = pf.lane;
  const int r = lane.left + lane.width;
  if (c.screen.options.Showscore == 1) {
    char text[32];
    std::snprintf(text, sizeof text, "MaxCombo %4d", pl.maxCombo);
    StatusText(c, 80, lane.top - 14, text);
  }
  const bool record = NewRecord(c.snap);
  const int recordX = r - 385, recordY = lane.top + lane.height - 16;
  if (c.pic().font.pixels) {
    CompactCounts(c, pl, r, lane.top + lane.centreY - 6, false);
    if (record) StatusText(c, recordX, recordY, "New Record");
  } else {
    CompactCounts(c, pl, r, lane.top + lane.centreY - 8, true);
    if (record) PlainText(c, recordX, recordY, "New Record");
  }
  DrawCompactTiming(c, pf);
}

namespace {

void DrawNumber(FrameContext& c, const Sprite& digits, const char* text, int x, int y, bool large) {
  const TextFallback fallback = c.screen.text ? *c.screen.text : TextFallback{};
  if (digits.pixels && digits.width > 0) {
    const int dw = digits.width;
    DrawDigits(c.fb, fallback, dw, x - static_cast<int>(3.5 * dw), digits, y - digits.height / 2,
               text, digits.height);
  } else if (large && c.pic().fontM.pixels) {
    const Sprite& font = c.pic().fontM;
    DrawFontText(c.fb, fallback, font.height, font, x - static_cast<int>(3.5 * font.width),
                 y - font.height / 2, text, font.width);
  } else {
    StatusText(c, x - 16, y - 6, text);
  }
}

// The result gauge: the norma gauge's mapping onto a width of its own, not cut to the glow.
void DrawResultGauge(FrameContext& c, const PlayerView& pl, const ResultPlayerLayout& at) {
  const Sprite& pic = c.pic().resultGauge;
  const int wg = c.screen.layout.result.gaugeWidth;
  if (!pic.pixels || wg <= 0) return;
  int shown = pl.lifeStart != 0 ? static_cast<int>(std::min(1.0, pl.life / 10000.0) * wg)
                                : MappedGaugeWidth(GaugeShare(pl) * 1.001, pl, wg);
  shown = std::clamp(shown, 0, wg);
  const int unit = std::max(1, c.screen.settings.normaGaugeUnitWidth);
  const int line = static_cast<int>(wg * pl.clearFraction);
  const int left = at.gaugeX - wg / 2, top = at.gaugeY - pic.height / 2;
  // Each unit starts where the one before ended: a unit moved back onto the clear line would
  // otherwise leave a hole after it when the line is not on the unit grid.
  for (int x = 0; x < wg;) {
    int ux = x;
    if (ux > line && ux < line + unit)
      ux = line;
    else if (ux > wg - unit)
      ux = wg - unit;
    else if (ux >= line - unit && ux < line)
      ux = line - unit;
    const int kind = GaugeUnitKind(ux, unit, line, wg);
    const int filled = std::min(unit, std::max(0, shown - ux));
    if (filled > 0)
      DrawSprite(c.fb, pic, left + ux, top, filled, pic.height, kind * unit, pic.height);
    if (filled < unit)
      DrawSprite(c.fb, pic, left + ux + filled, top, unit - filled, pic.height,
                 kind * unit + filled, 0);
    x = ux + unit;
  }
  const Sprite& msg = c.pic().resultMsg;
  DrawCentred(c.fb, msg, at.gaugeX, at.gaugeY, 0, Cleared(pl) ? 0 : msg.height, msg.width,
              msg.height);
}

// One player's timing panel stands right of the board, level with it, over the result's
// picture; two players' each over their half of the sky above the title.
int TimingPanelTop(const FrameContext& c, int p) {
  const ResultPlayerLayout& at = c.screen.layout.result.player[p];
  const Sprite& board =
      c.pic().resultBoard[p].pixels ? c.pic().resultBoard[p] : c.pic().resultBoard[0];
  return at.boardY - board.height / 2;
}

}  // namespace

void DrawFullResult(FrameContext& c) {
  const SkinPictures& pic = c.pic();
  const int h = c.fb.height;
  const FrameSnapshot& snap = c.snap;
  const Sprite& clear = pic.resultBgClear;
  if (clear.pixels) {
    const bool failed = !Cleared(snap.players[0]) && pic.resultBgFailure.pixels;
    const Sprite& bg = failed ? pic.resultBgFailure : clear;
    DrawSprite(c.fb, bg, 0, (h - clear.height) / 2, clear.width, clear.height, 0, 0);
  } else {
    std::fill(c.fb.section.begin(), c.fb.section.end(), 0u);
  }
  const ResultLayout& layout = c.screen.layout.result;
  if (layout.songTitleY >= 0) {
    const Sprite& sub = c.skin().resultSubtitle.sprite;
    DrawCentred(c.fb, sub, layout.songSubTitleX, layout.songSubTitleY + 2, 0, 0, sub.width,
                sub.height);
    const Sprite& title = c.skin().resultTitle.sprite;
    DrawCentred(c.fb, title, layout.songTitleX, layout.songTitleY, 0, 0, title.width, title.height);
  }
  const int players = std::clamp(c.screen.playerCount, 1, kMaxPlayers);
  for (int p = 0; p < players; ++p) {
    const Sprite& board = pic.resultBoard[p].pixels ? pic.resultBoard[p] : pic.resultBoard[0];
    const ResultPlayerLayout& at = layout.player[p];
    DrawCentred(c.fb, board, at.boardX, at.boardY, 0, 0, board.width, board.height);
  }
  for (int p = 0; p < players; ++p) {
    const PlayerView& pl = snap.players[p];
    const ResultPlayerLayout& at = layout.player[p];
    char text[16];
    std::snprintf(text, sizeof text, "%7d", pl.score);
    DrawNumber(c, pic.resultNumberL, text, at.scoreX, at.scoreY, true);
    const int values[] = {pl.maxCombo, pl.greatCount, pl.goodCount,
                          pl.badCount, pl.rollTotal,  Rate(pl)};
    const int xs[] = {at.maxComboX, at.greatX, at.goodX, at.badX, at.rollX, at.rateX};
    const int ys[] = {at.maxComboY, at.greatY, at.goodY, at.badY, at.rollY, at.rateY};
    for (int i = 0; i < 6; ++i) {
      std::snprintf(text, sizeof text, "%4d", values[i]);
      DrawNumber(c, pic.resultNumber, text, xs[i], ys[i], false);
    }
    const Sprite& mark = pic.resultMarkFullCombo;
    if (FullCombo(pl))
      DrawCentred(c.fb, mark, at.fullComboX, at.fullComboY, 0, 0, mark.width, mark.height);
    // Two players never set a record, whatever player 1 scored.
    const Sprite& record = pic.resultMarkNewRecord;
    if (players == 1 && NewRecord(snap))
      DrawCentred(c.fb, record, at.newRecordX, at.newRecordY, 0, 0, record.width, record.height);
    DrawResultGauge(c, pl, at);
    if (players == 1) {
      DrawTimingPanel(c, p, kFrameWidth - kTimingPanelWidth - 14, TimingPanelTop(c, p));
    } else {
      DrawSlimTimingPanel(c, p, p * kFrameWidth / 2 + (kFrameWidth / 2 - kSlimPanelWidth) / 2, 3);
    }
  }
  DrawResultHelp(c);
}

}  // namespace kb::screen
