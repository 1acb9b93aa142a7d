// The result screen's pictures and the song select background.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "pictures.h"

namespace gen {
namespace {

// The result screen follows the default dispconf.ini: per player (x + 256 for player 2) the
// board centred on (128, 204), the score centred on x 160 at y 133, the result gauge 160 wide
// on (128, 160), the counts ending at x 181 on the rows below, the full-combo mark on
// (225, 183) beside the max combo and the new-record mark on (189, 105) above the score. The
// pictures are sized to that grid so that nothing covers anything else.
constexpr float kBoardLeft = 8, kBoardTop = 104, kBoardW = 240, kBoardH = 200;
constexpr float kGaugeY = 160;
struct CountRow {
  float y;  // on screen
  const char* label;
  Col colour;
};
const CountRow kRows[] = {
    {184, "最大コンボ", pal::kRimWhite}, {206, "良", pal::kGold},
    {224, "可", pal::kRimWhite},         {242, "不可", Hex(0x9DB4D6)},
    {260, "連打数", pal::kRoll},         {282, "達成率", pal::kRimWhite},
};
constexpr float kCountRight = 181 + 7;  // the counts' last digit cell ends there (14 wide)

// A screen row on the board.
float OnBoard(float screenY) {
  return screenY - kBoardTop;
}

Canvas Sky(Col top, Col low, bool confetti, float bandTop, float bandBottom) {
  Canvas c(512, 384, 2);
  c.Fill(RoundRect(-2, -2, 514, 386, 0), [=](float, float y) { return Mix(top, low, y / 384); },
         {0, 0, 512, 384});
  uint32_t state = 11;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0f;
  };
  const Col colours[4] = {pal::kDon, pal::kKa, pal::kGold, pal::kCream};
  for (int i = 0; i < (confetti ? 90 : 30); ++i) {
    const float x = next() * 512, y = next() * 384, a = next() * 3.14f;
    const Col col = confetti ? colours[i % 4] : WithAlpha(pal::kRimWhite, 0.25f);
    const float dx = 3 * std::cos(a), dy = 3 * std::sin(a);
    c.Fill(Capsule(x - dx, y - dy, x + dx, y + dy, confetti ? 1.4f : 0.8f),
           WithAlpha(col, confetti ? 0.8f : 0.5f), {x - 5, y - 5, x + 5, y + 5});
  }
  // A band behind the boards (or the list).
  c.Fill(RoundRect(-2, bandTop, 514, bandBottom, 0), WithAlpha(pal::kOutline, 0.35f),
         {0, bandTop - 2, 512, bandBottom + 2});
  return c;
}

// A big festival drum on its stand with two sticks resting on it, for the half of the screen
// the second player's board covers; with one player it fills that half. Kept inside the
// board's rounded corners so that nothing of it shows around a second board.
void BigDrum(Canvas& c, float cx, float cy, bool dim) {
  const auto tone = [dim](Col col) { return dim ? Mix(col, Hex(0x5A5468), 0.65f) : col; };
  const Box b{cx - 96, cy - 86, cx + 96, cy + 86};
  const Shape legs = Union(Capsule(cx - 44, cy + 40, cx - 62, cy + 80, 5),
                           Capsule(cx + 44, cy + 40, cx + 62, cy + 80, 5));
  c.Outlined(legs, tone(Hex(0x5A3020)), b, 2.0f);
  c.Outlined(Circle(cx, cy, 66), tone(pal::kWood), b, 2.0f, WithAlpha(Hex(0xFFFFFF), 0.25f));
  for (int i = 0; i < 20; ++i) {
    const float a = i * static_cast<float>(M_PI) / 10;
    c.Fill(Circle(cx + 60 * std::cos(a), cy + 60 * std::sin(a), 2.2f), tone(pal::kGold), b);
  }
  c.Outlined(Circle(cx, cy, 52), tone(pal::kRimWhite), b, 2.0f, WithAlpha(Hex(0xFFFFFF), 0.6f));
  c.Fill(Subtract(Circle(cx, cy, 22), Circle(cx, cy, 18)), WithAlpha(tone(pal::kDon), 0.6f), b);
  c.Outlined(Capsule(cx - 78, cy - 74, cx - 10, cy - 30, 4), tone(pal::kCream), b, 2.0f);
  c.Outlined(Capsule(cx + 78, cy - 74, cx + 10, cy - 30, 4), tone(pal::kCream), b, 2.0f);
}

// One player's board: the coloured header with the player tag and a dark inset for the score,
// room for the gauge, then the labelled rows of counts with a percent sign after the rate.
void Board(Canvas& c, float x0, bool second) {
  const Box all{x0, 0, x0 + kBoardW, kBoardH};
  const Col accent = second ? pal::kKa : pal::kDon;
  c.Outlined(RoundRect(x0 + 4, 4, x0 + kBoardW - 4, kBoardH - 4, 14), Hex(0x2A2530), all, 2.0f);
  const float scoreY = OnBoard(133);
  c.Outlined(RoundRect(x0 + 10, scoreY - 19, x0 + kBoardW - 10, scoreY + 19, 10), accent, all,
             1.5f);
  c.Fill(RoundRect(x0 + 18, scoreY - 16, x0 + kBoardW - 18, scoreY - 14, 1),
         WithAlpha(pal::kRimWhite, 0.3f), all);
  c.Text(second ? "2P" : "1P", x0 + 36, scoreY, 18, pal::kRimWhite, pal::kOutline, 1.6f);
  c.Fill(RoundRect(x0 + 74, scoreY - 14, x0 + kBoardW - 14, scoreY + 14, 8),
         WithAlpha(pal::kOutline, 0.55f), all);
  // Under the gauge: a groove it sits in.
  const float gaugeY = OnBoard(kGaugeY);
  c.Fill(RoundRect(x0 + 36, gaugeY - 9, x0 + 204, gaugeY + 9, 8), WithAlpha(pal::kOutline, 0.45f),
         all);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const float y = OnBoard(kRows[i].y);
    const float above = i == 0 ? y - 11 : (y + OnBoard(kRows[i - 1].y)) / 2;
    c.Fill(RoundRect(x0 + 14, above - 0.5f, x0 + kBoardW - 14, above + 0.5f, 0.5f),
           WithAlpha(pal::kRimWhite, 0.16f), {x0, above - 2, x0 + kBoardW, above + 2});
    c.Text(kRows[i].label, x0 + 62, y, 13, kRows[i].colour, pal::kOutline, 1.4f,
           i == 0 ? 0.9f : 1.0f);
  }
  c.Text("%", x0 + kCountRight - kBoardLeft + 7, OnBoard(282), 13, pal::kRimWhite, pal::kOutline,
         1.4f);
}

void Boards(const Out& out) {
  Canvas c(2 * static_cast<int>(kBoardW), static_cast<int>(kBoardH));
  Board(c, 0, false);
  Board(c, kBoardW, true);
  out.Save(c, "resultboard");
}

// The marks fit the gaps of the board: the full-combo mark between the max-combo count and the
// board's right edge, below the gauge; the new-record tab between the song's subtitle and the
// score, drawn in the lower part of its picture so that it sits at rows 100 to 119.
void Marks(const Out& out) {
  Canvas full(42, 28);
  full.Outlined(RoundRect(2, 2, 40, 26, 8), Mix(pal::kGold, pal::kOrange, 0.3f), {0, 0, 42, 28},
                1.5f, WithAlpha(Hex(0xFFFFFF), 0.5f));
  full.Text("フル", 21, 9, 10.5f, pal::kRimWhite, pal::kOutline, 1.3f);
  full.Text("コンボ", 21, 19.5f, 10.5f, pal::kRimWhite, pal::kOutline, 1.3f, 0.9f);
  out.Save(full, "resultmark_fullcombo");
  Canvas record(76, 32);
  record.Outlined(RoundRect(3, 13, 73, 29, 8), pal::kCoral, {0, 11, 76, 31}, 1.5f,
                  WithAlpha(Hex(0xFFFFFF), 0.5f));
  record.Text("新記録!", 38, 21, 12.5f, pal::kRimWhite, pal::kOutline, 1.5f);
  out.Save(record, "resultmark_newrecord");
}

// Six units of 16 (left end, body, before the clear line, at it, after it, right end) in an
// empty and a filled row; filled red below the clear line, gold above it.
void Gauge(const Out& out) {
  constexpr int kUnit = 16, kRowH = 14;
  Canvas c(6 * kUnit, 2 * kRowH);
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 6; ++k) {
      const float x0 = k * kUnit, x1 = x0 + kUnit, y0 = row * kRowH + 3.5f,
                  y1 = row * kRowH + kRowH - 3.5f;
      const Box b{x0, y0 - 3, x1, y1 + 3};
      const float left = k == 0 ? 4.0f : 0.0f, right = k == 5 ? 4.0f : 0.0f;
      const Shape clip = RoundRect(x0, y0 - 3.5f, x1, y1 + 3.5f, 0);
      const Shape bar = Intersect(RoundRect(x0 - 8 + left, y0, x1 + 8 - right, y1, 3.5f), clip);
      const Shape rim =
          Intersect(RoundRect(x0 - 10 + left, y0 - 2, x1 + 10 - right, y1 + 2, 5.5f), clip);
      c.Fill(rim, pal::kOutline, b);
      const bool afterLine = k >= 3;
      const Col fill = row == 0 ? (afterLine ? Hex(0x4A4258) : pal::kGaugeEmpty)
                                : (afterLine ? pal::kGold : pal::kDon);
      c.Fill(bar, fill, b);
      c.Fill(Intersect(bar, RoundRect(x0 - 9, y0 + 1, x1 + 9, y0 + 2.5f, 0.5f)),
             WithAlpha(pal::kRimWhite, 0.35f), b);
      if (k == 3) c.Fill(RoundRect(x0, y0 - 2.5f, x0 + 2, y1 + 2.5f, 0.5f), pal::kRimWhite, b);
    }
  out.Save(c, "resultgauge");
}

// The words are centred on the gauge point, so each row reaches from there down to the free
// space below the board, where the words stand (rows 314 to 358 on screen).
void Messages(const Out& out) {
  constexpr float kWordsY = 336;
  constexpr int kRowH = 2 * static_cast<int>(kWordsY - kGaugeY + 24);
  Canvas c(240, 2 * kRowH);
  const float y = kRowH / 2.0f + (kWordsY - kGaugeY);
  c.Text("クリア成功!", 120, y, 34, pal::kGold, pal::kOutline, 3.0f);
  c.Text("クリア失敗…", 120, kRowH + y, 34, Hex(0x9DB4D6), pal::kOutline, 3.0f);
  out.Save(c, "resultmsg");
}

// The panels the result writes its timing words and histogram on, in the boards' style: one
// player's beside the board (stacked: with the offer's row, 180 x 122, and without, 180 x 102),
// each of two players' over the sky (250 x 46). A groove holds the histogram where the game
// draws it (one player's 10 px in, rows 46 to 76; two players' x 24 to 99, rows 24 to 42).
void TimingPanels(const Out& out) {
  const Col inside = WithAlpha(Hex(0x2A2530), 0.92f);
  Canvas one(180, 224);
  for (const float top : {0.0f, 122.0f}) {
    const float h = top == 0 ? 122.0f : 102.0f;
    const Box all{0, top, 180, top + h};
    one.Outlined(RoundRect(2, top + 2, 178, top + h - 2, 9), inside, all, 2.0f);
    one.Fill(RoundRect(10, top + 4.5f, 170, top + 5.5f, 0.5f), WithAlpha(pal::kRimWhite, 0.2f),
             all);
    one.Fill(RoundRect(6, top + 42, 174, top + 80, 5), WithAlpha(pal::kOutline, 0.5f), all);
  }
  out.Save(one, "timingpanel");
  Canvas two(250, 46);
  const Box all{0, 0, 250, 46};
  two.Outlined(RoundRect(2, 2, 248, 44, 8), inside, all, 2.0f);
  two.Fill(RoundRect(10, 4.5f, 240, 5.5f, 0.5f), WithAlpha(pal::kRimWhite, 0.2f), all);
  two.Fill(RoundRect(20, 21, 103, 44, 4), WithAlpha(pal::kOutline, 0.5f), all);
  out.Save(two, "timingpanel_2p");
}

}  // namespace

void DrawResultPictures(const Out& out) {
  const float bandTop = kBoardTop - 8, bandBottom = kBoardTop + kBoardH + 8;
  const float drumX = 256 + 128, drumY = kBoardTop + kBoardH / 2 + 6;
  Canvas clear = Sky(Hex(0x3A2A6A), Hex(0xF0A060), true, bandTop, bandBottom);
  BigDrum(clear, drumX, drumY, false);
  out.Save(clear, "resultbg_clear");
  Canvas failure = Sky(Hex(0x1E1A2A), Hex(0x4A4458), false, bandTop, bandBottom);
  BigDrum(failure, drumX, drumY, true);
  out.Save(failure, "resultbg_failure");
  Boards(out);
  Marks(out);
  Gauge(out);
  Messages(out);
  TimingPanels(out);
}

}  // namespace gen
