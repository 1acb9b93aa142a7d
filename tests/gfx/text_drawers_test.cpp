#include "gfx/text_drawers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gfx_fixtures.h"

namespace kb {
namespace {

using test::At;
using test::CountChanged;
using test::Id;
using test::kFrameFill;
using test::MakeFrame;
using test::MakeIdSprite;

// The 8 x 12 "font" layout: 12 cells across, 7 rows.
Sprite FontImage() {
  return MakeIdSprite(96, 84);
}

// Top-left pixel drawn at pen x comes from cell (col, row).
uint32_t CellOrigin(int col, int row, int glyphW = 8, int glyphH = 12) {
  return Id(col * glyphW, row * glyphH);
}

TEST(FontText, GlyphRulesPlaceCellsAndAdvanceThePen) {
  struct Case {
    std::string text;
    std::vector<std::pair<int, uint32_t>> origins;  // pen x -> expected top-left pixel
    int changedColumns;
  } cases[] = {
      {"AB", {{10, CellOrigin(0, 0)}, {18, CellOrigin(1, 0)}}, 16},
      {"z9", {{10, CellOrigin(61 % 12, 61 / 12)}, {18, CellOrigin(35 % 12, 35 / 12)}}, 16},
      {":%.+/-",
       {{10, CellOrigin(2, 5)},
        {18, CellOrigin(3, 5)},
        {26, CellOrigin(4, 5)},
        {34, CellOrigin(5, 5)},
        {42, CellOrigin(0, 6)},
        {50, CellOrigin(5, 6)}},
       48},
      // "\4" draws one 48-pixel glyph from (48, 72) and advances 40 for five bytes, then the
      // last blank advances 8 more: the "A" lands at 58.
      {"\\4    A", {{10, CellOrigin(6, 6)}, {58, CellOrigin(0, 0)}}, 48 + 8},
      {"\\1A", {{10, CellOrigin(6, 5)}, {26, CellOrigin(0, 0)}}, 24},
      {"\\2", {{10, CellOrigin(8, 5)}}, 16},
      // "\3" is code 70's two cells and cells (8, 5)-(9, 5) beside them, four bytes, 32 pixels.
      {"\\3xyA", {{10, CellOrigin(10, 5)}, {26, CellOrigin(8, 5)}, {42, CellOrigin(0, 0)}}, 40},
      {"A\\x",
       {{10, CellOrigin(0, 0)}, {18, CellOrigin(0, 0)}, {26, CellOrigin(23 + 36 - 12 * 4, 4)}},
       24},
      {"A B", {{10, CellOrigin(0, 0)}, {26, CellOrigin(1, 0)}}, 16},
      {"\\", {}, 0},
  };
  const Sprite font = FontImage();
  for (const auto& c : cases) {
    FrameBuffer fb = MakeFrame(120, 40);
    DrawStatusText(fb, TextFallback{}, font, 10, 20, c.text);
    for (const auto& [x, expected] : c.origins) EXPECT_EQ(At(fb, x, 20), expected) << c.text << x;
    EXPECT_EQ(CountChanged(fb), c.changedColumns * 12) << c.text;
  }
}

TEST(FontText, StretchedCellsAndDigitStrip) {
  const Sprite font = FontImage();
  FrameBuffer fb = MakeFrame(60, 40);
  DrawFontTextStretched(fb, TextFallback{}, 8, 12, font, 0, 0, "AB", 8, 24);
  EXPECT_EQ(At(fb, 8, 0), CellOrigin(1, 0));
  EXPECT_EQ(At(fb, 8, 1), CellOrigin(1, 0));  // each source row drawn twice
  EXPECT_EQ(At(fb, 0, 23), Id(0, 11));
  EXPECT_EQ(CountChanged(fb), 16 * 24);

  const Sprite digits = MakeIdSprite(50, 7);  // ten 5 x 7 digits
  FrameBuffer strip = MakeFrame(40, 10);
  DrawDigits(strip, TextFallback{}, 5, 2, digits, 1, "9a0", 7);
  EXPECT_EQ(At(strip, 2, 1), Id(45, 0));
  EXPECT_EQ(At(strip, 7, 1), kFrameFill);  // not a digit: pen moves on
  EXPECT_EQ(At(strip, 12, 1), Id(0, 0));
  EXPECT_EQ(CountChanged(strip), 2 * 5 * 7);
}

TEST(FontText, MissingFontImageFallsBackToTextOutputAtYMinus2) {
  struct Call {
    int x, y;
    std::string text;
  };
  std::vector<Call> calls;
  TextOutputFn output = [&](DeviceContext&, int x, int y, std::string_view text) {
    calls.push_back({x, y, std::string(text)});
    return 1;
  };
  TextFallback fallback{false, &output};
  const Sprite font = FontImage();
  FrameBuffer fb = MakeFrame(60, 40);
  DrawStatusText(fb, fallback, font, 3, 10, "Score: 100");
  DrawFontText(fb, fallback, 12, font, 4, 11, "AB", 8);
  DrawFontTextStretched(fb, fallback, 8, 12, font, 5, 12, "C", 8, 24);
  DrawDigits(fb, fallback, 5, 6, font, 13, "42", 7);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].x, 3);
  EXPECT_EQ(calls[0].y, 8);
  EXPECT_EQ(calls[0].text, "Score: 100");
  EXPECT_EQ(calls[3].y, 11);
  EXPECT_EQ(calls[3].text, "42");
  EXPECT_EQ(CountChanged(fb), 0);
  // Positions from the layout file may sit at the int limits: the 2 up stops at the limit.
  calls.clear();
  DrawDigits(fb, fallback, 5, INT_MIN, font, INT_MIN, "7", 7);
  DrawStatusText(fb, fallback, font, INT_MAX, INT_MIN + 1, "8");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].x, INT_MIN);
  EXPECT_EQ(calls[0].y, INT_MIN);
  EXPECT_EQ(calls[1].x, INT_MAX);
  EXPECT_EQ(calls[1].y, INT_MIN);
  TextFallback silent{false, nullptr};
  DrawStatusText(fb, silent, font, 0, 0, "A");  // no slot: nothing, no fault
  EXPECT_EQ(CountChanged(fb), 0);
}

TEST(DrawWipe, BandsAtTimesForBothDirections) {
  struct Case {
    uint32_t t0, now;
    int opening;
    double factor;
    int firstBlackRow, lastBlackRow;  // -1: nothing black
  } cases[] = {
      {1000, 1000, 0, 1.0, -1, -1},    // d = 0
      {1000, 1075, 0, 1.0, 192, 383},  // half way: d = 2 * 96
      {1000, 1075, 1, 1.0, 0, 191},
      {1000, 1150, 0, 1.0, 0, 384},    // over: the whole buffer, H + 1 rows
      {1000, 1150, 1, 1.0, -1, -1},    // an opening wipe past its time draws nothing
      {1000, 1150, 0, 2.0, 192, 383},  // half speed: 150 ms is half of 300
      {0, 5000, 0, 1.0, -1, -1},       // no wipe
      {1000, 1010, 0, 1.0, 360, 383},  // d = 2 * trunc(12.8)
  };
  for (const auto& c : cases) {
    FrameBuffer fb;
    CreateFrameBuffer(fb, 384);
    fb.section.resize(fb.section.size() + 512 * 2, kFrameFill);  // rows below H show overrun
    std::fill(fb.section.begin(), fb.section.end(), kFrameFill);
    SelectBitmap(fb.dc, fb.section.data(), 512, 386);
    DrawWipe(fb, WipeState{c.t0, c.opening}, c.now, c.factor);
    for (int y = 0; y < 386; ++y) {
      bool black = c.firstBlackRow >= 0 && y >= c.firstBlackRow && y <= c.lastBlackRow;
      EXPECT_EQ(At(fb, 0, y), black ? 0u : kFrameFill) << c.now << " row " << y;
      EXPECT_EQ(At(fb, 511, y), black ? 0u : kFrameFill) << c.now << " row " << y;
    }
  }
}

}  // namespace
}  // namespace kb
