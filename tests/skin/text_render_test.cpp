/*
 * Pins down column layout, vertical and horizontal drawing, the slot functions and the title
 * picture, largely as exact offsets, colours and pixel counts. Many expected values are built from
 * what the same font measures, so they follow the font's real cell sizes. The layout test comes
 * first because drawing is then checked only by its bounds and by comparing whole buffers. The
 * title tests look at the finished pixels, and the squeeze is checked again on small hand-made
 * sprites.
 */
#include "skin/text_render.h"

#include <gtest/gtest.h>

#include <string>

namespace kb {
namespace {

// The strings hold CP932 bytes, a lead byte and then a trail byte. A trail byte can equal an ASCII
// character, so a lookup has to step by whole characters.
const std::string kLong = "\x81\x5b";       // long-vowel mark: turned
const std::string kA = "\x82\xa0";          // hiragana a
const std::string kSmallTsu = "\x82\xc1";   // small tsu
const std::string kFullStop = "\x81\x42";   // ideographic full stop
const std::string kOpenParen = "\x81\x69";  // full-width "(": its trail byte is 'i'

// Each test gets a new fixture. The unique_ptrs own the two fonts and `fonts` only borrows them,
// so it must not be used after they are reset.
class TextRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    select = library.CreateFont(16, 0, "");
    vertical = library.CreateFont(16, 2700, "");
    // A fatal failure here makes gtest skip the test body, so the tests can use both fonts without
    // checking them again.
    ASSERT_TRUE(select && vertical);
    fonts = {select.get(), vertical.get()};
  }
  // Declared before the fonts, so it is destroyed after them.
  FontLibrary library;
  std::unique_ptr<Font> select, vertical;
  SelectFonts fonts;
};

// Puts one character of each class into a single column and checks position, advance and turning
// of every entry against the table.
TEST_F(TextRenderTest, VerticalColumnPlacesEachCharacterClass) {
  struct Case {
    std::string ch;
    bool turned;
    // Expected x offset from x0, y offset from the pen and advance, from the font's cx and cy.
    std::function<int(TextSize)> x, y, advance;
  } cases[] = {
      {kLong, true, [](TextSize s) { return s.cy; }, [](TextSize) { return 0; },
       [](TextSize s) { return s.cx; }},
      {kA, false, [](TextSize s) { return (16 - s.cx) / 2; }, [](TextSize) { return 0; },
       [](TextSize s) { return s.cy; }},
      {kSmallTsu, false, [](TextSize s) { return 16 - s.cx; }, [](TextSize) { return 0; },
       [](TextSize s) { return s.cy; }},
      {kFullStop, false, [](TextSize s) { return 22 - s.cx; }, [](TextSize s) { return s.cy - 22; },
       [](TextSize s) { return s.cy - 4; }},
      {"\"", false, [](TextSize s) { return 12 - s.cx; }, [](TextSize) { return 0; },
       [](TextSize s) { return s.cy - 6; }},
      {",", false, [](TextSize s) { return 12 - s.cx; }, [](TextSize s) { return s.cy - 22; },
       [](TextSize s) { return s.cy - 6; }},
      {"(", true, [](TextSize s) { return s.cy; }, [](TextSize) { return 0; },
       [](TextSize s) { return s.cx; }},
      {kOpenParen, true, [](TextSize s) { return s.cy; }, [](TextSize) { return 0; },
       [](TextSize s) { return s.cx; }},
      // 'i' is only a trail byte inside the turned table, not one of its characters.
      {"i", false, [](TextSize s) { return (16 - s.cx) / 2; }, [](TextSize) { return 0; },
       [](TextSize s) { return s.cy; }},
  };
  // Joined in table order, so entry i of the column belongs to case i. The two checks on entries 3
  // and 4 further down rely on that order too.
  std::string text;
  for (const auto& c : cases) text += c.ch;
  // The column starts at b plus half the width less half the height: 10 + 256 - 192 = 74.
  const int a = 30, b = 10, x0 = b + 512 / 2 - 384 / 2;
  const auto column = LayoutTextVertical(fonts, 512, 384, a, b, text);
  // This has to be an ASSERT, because the loop indexes `cases` by the column's size.
  ASSERT_EQ(column.size(), std::size(cases));
  int pen = a, total = 0;
  for (size_t i = 0; i < column.size(); ++i) {
    const Case& c = cases[i];
    // Turned characters are measured with the vertical font and the others with the upright one,
    // so a wrong font choice shows up as a wrong offset or advance.
    const TextSize s = (c.turned ? vertical : select)->Measure(c.ch);
    EXPECT_EQ(column[i].character, c.ch) << i;
    EXPECT_EQ(column[i].turned, c.turned) << i;
    EXPECT_EQ(column[i].x, x0 + c.x(s)) << i;
    EXPECT_EQ(column[i].y, pen + c.y(s)) << i;
    EXPECT_EQ(column[i].advance, c.advance(s)) << i;
    // The pen moves by the expected advance, not by the one returned, so one wrong advance does
    // not shift the expected y of later entries.
    pen += c.advance(s);
    total += c.advance(s);
  }
  // The quote and the full stop really do advance less than a full cell.
  EXPECT_EQ(column[4].advance, 16 - 6);
  // Written as plain numbers (10 above, 12 here) and not through Measure, so the table's formulas
  // cannot hide a cell height other than 16.
  EXPECT_EQ(column[3].advance, 16 - 4);
  DeviceContext dc;
  dc.font = vertical.get();
  EXPECT_EQ(MeasureTextVertical(dc, fonts, text), total);
  // The context went in with the vertical font selected. Measuring must leave the upright one
  // selected whatever was there before.
  EXPECT_EQ(dc.font, select.get());
  EXPECT_TRUE(LayoutTextVertical(fonts, 512, 384, 0, 0, "").empty());
  // A lead byte with nothing after it still counts as one character, and an empty string gives no
  // entries at all.
  EXPECT_EQ(LayoutTextVertical(fonts, 512, 384, 0, 0, "\x82").size(), 1u);  // cut lead byte
}

// Draws directly first, then through the slot, and expects identical buffers.
TEST_F(TextRenderTest, VerticalDrawingStaysInTheColumnAndTheSlotUsesTheFrameSize) {
  const int w = 512, h = 200;
  // Opaque black is the background, so a pixel with any other value counts as drawn.
  std::vector<uint32_t> pixels(w * h, 0xFF000000), viaSlot(w * h, 0xFF000000);
  DeviceContext dc;
  SelectBitmap(dc, pixels.data(), w, h);
  dc.textColour = Rgb(255, 255, 255);
  const std::string text = kA + kA + kLong + kA;
  EXPECT_EQ(DrawTextVertical(dc, fonts, 512, 384, 20, 100, text), 1);
  EXPECT_EQ(dc.font, select.get());
  // 512 / 2 - 384 / 2 = 64, added to the column argument of 100. The 384 is the layout height, not
  // the bitmap's 200 rows.
  const int x0 = 100 + 64;
  int drawn = 0, top = h, bottom = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (pixels[y * w + x] == 0xFF000000) continue;
      ++drawn;
      EXPECT_GE(x, x0);
      // One pixel of slack beyond the 16-pixel column.
      EXPECT_LT(x, x0 + 17);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GT(drawn, 40);
  EXPECT_GE(top, 20);
  EXPECT_LT(bottom, 20 + MeasureTextVertical(dc, fonts, text));

  FrameBuffer frame;
  frame.height = 384;
  DeviceContext other;
  SelectBitmap(other, viaSlot.data(), w, h);
  other.textColour = Rgb(255, 255, 255);
  TextOutputFn slot = MakeTextOutput(true, fonts, &frame);
  slot(other, 20, 100, text);  // x runs down the column, y picks it
  EXPECT_EQ(viaSlot, pixels);
  // The height changes after the slot was made, so this passes only if the slot reads the frame at
  // each call. x0 moves from 164 to 332.
  frame.height = 48;  // the column moves with the frame: x0 = 100 + 256 - 24
  std::fill(viaSlot.begin(), viaSlot.end(), 0xFF000000);
  slot(other, 20, 100, text);
  EXPECT_NE(viaSlot, pixels);

  std::vector<uint32_t> flat(w * h, 0xFF000000);
  // A new buffer, so that what the vertical slot drew is not counted as horizontal text.
  SelectBitmap(other, flat.data(), w, h);
  other.font = select.get();
  TextOutputFn horizontal = MakeTextOutput(false, fonts, &frame);
  EXPECT_EQ(horizontal(other, 5, 5, "AB"), 1);
  EXPECT_NE(std::count(flat.begin(), flat.end(), 0xFF000000u), w * h);
}

// Sorts every pixel of a title picture into clear, white, black or soft edge, then checks that a
// second call on the same picture is refused.
TEST_F(TextRenderTest, TitlePictureOutlineAlphaRulesAndSecondCall) {
  auto titleFont = library.CreateFont(28, 0, "");
  ASSERT_TRUE(titleFont);
  const std::string title = "Title " + kA + kLong;
  TextPicture picture;
  ASSERT_EQ(MakeTextPicture(picture, *titleFont, title, 3, 512), 0);
  const TextSize size = titleFont->Measure(title);
  // An outline of 3 adds 3 pixels on each side, hence 6 in both directions.
  ASSERT_EQ(picture.sprite.width, size.cx + 6);
  ASSERT_EQ(picture.sprite.height, size.cy + 6);
  // A negative height in a bitmap header means that the rows run from the top down.
  EXPECT_EQ(picture.sprite.header.header.biHeight, -(size.cy + 6));
  EXPECT_TRUE(picture.hasDc);
  // Opaque greys between black and 250 are where strokes blend into the outline. They pass the
  // checks but belong to none of the four counts.
  int clear = 0, white = 0, black = 0, edges = 0;
  for (size_t i = 0; i < picture.sprite.pixelCount; ++i) {
    const uint32_t p = picture.sprite.pixels[i];
    const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    ASSERT_TRUE(r == g && g == b) << std::hex << p;  // grey only
    ASSERT_LE(r, 250u);
    if (p == 0) {
      ++clear;
    } else if (p == 0xFFFAFAFA) {
      ++white;
    } else if (p == 0xFF000000) {
      ++black;
    } else if (a < 255) {
      ASSERT_EQ(r, 0u) << std::hex << p;  // a partly covered edge is black with some alpha
      ++edges;
    }
  }
  EXPECT_GT(clear, 0);
  EXPECT_GT(white, 10);
  EXPECT_GT(black, white);  // the outline is wider than the strokes
  EXPECT_GT(edges, 0);
  EXPECT_EQ(picture.sprite.pixels[0], 0u);  // the corner lies outside the outline disc

  const auto* first = picture.sprite.pixels.get();
  // A picture that is already filled returns -1 and keeps its buffer. The pointer comparison
  // catches a rebuild that happens to have the same size.
  EXPECT_EQ(MakeTextPicture(picture, *titleFont, "other", 3, 512), -1);
  EXPECT_EQ(picture.sprite.pixels.get(), first);
  EXPECT_EQ(picture.sprite.width, size.cx + 6);
}

TEST_F(TextRenderTest, WideTitlesAreSqueezedToTheFrameWidth) {
  auto titleFont = library.CreateFont(28, 0, "");
  ASSERT_TRUE(titleFont);
  std::string title;
  for (int i = 0; i < 40; ++i) title += kA;
  TextPicture picture;
  ASSERT_EQ(MakeTextPicture(picture, *titleFont, title, 3, 512), 0);
  // Confirms that the title really is too wide, otherwise the width check below would prove
  // nothing about squeezing.
  EXPECT_GT(titleFont->Measure(title).cx + 6, 512);
  EXPECT_EQ(picture.sprite.width, 512);
  EXPECT_EQ(picture.sprite.header.header.biWidth, 512);
  // Only the width is squeezed and the height stays as measured.
  EXPECT_EQ(picture.sprite.height, titleFont->Measure(title).cy + 6);
  EXPECT_EQ(picture.dc.width, 512);

  // Hand-made: 768 columns to 512 puts output column 1 half way between source 1 and 2.
  Sprite source = MakeSprite(768, 1);
  // The step is 768 / 512 = 1.5, so outputs 0, 1 and 2 read positions 0, 1.5 and 3. Halving
  // 0xFF64C8FF byte by byte, rounded down, gives 0x7F32647F.
  source.pixels[0] = 0x11223344;
  source.pixels[1] = 0x00000000;
  source.pixels[2] = 0xFF64C8FF;
  source.pixels[3] = 0x01020304;
  Sprite out = SqueezeToWidth(source, 512);
  EXPECT_EQ(out.width, 512);
  EXPECT_EQ(out.height, 1);
  EXPECT_EQ(out.pixels[0], 0x11223344u);  // fraction 0: copied
  EXPECT_EQ(out.pixels[1], 0x7F32647Fu);  // each channel half of 0 and the next
  EXPECT_EQ(out.pixels[2], 0x01020304u);  // position 3.0
  Sprite doubleWidth = MakeSprite(1024, 2);
  // The step is exactly 2 here: output 1 reads column 2 and output 511 reads column 1022. The
  // second mark lies in row 1, so it also checks that source rows are 1024 apart and output rows
  // 512.
  doubleWidth.pixels[2] = 0xAB000000;
  doubleWidth.pixels[1024 + 1022] = 0x000000CD;
  out = SqueezeToWidth(doubleWidth, 512);
  EXPECT_EQ(out.pixels[1], 0xAB000000u);
  EXPECT_EQ(out.pixels[512 + 511], 0x000000CDu);
}

}  // namespace
}  // namespace kb
