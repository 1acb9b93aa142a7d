#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi.h"

namespace kb {
namespace {

constexpr uint32_t kBackground = 0xFF204060;                // alpha set: drawn pixels must clear it
const char kHiraganaA[] = "\x82\xa0";                       // a
const char kSampleJapanese[] = "\x93\xfa\x96\x7b\x8c\xea";  // nihongo

struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // right/bottom inclusive
  int drawn = 0, exact = 0, blended = 0, badAlpha = 0;
};

// Classifies every changed pixel against the text colour over kBackground.
Box Inspect(const std::vector<uint32_t>& pixels, int w, uint32_t colour) {
  Box box;
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t p = pixels[i];
    if (p == kBackground) continue;
    int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
    ++box.drawn;
    if (p >> 24) ++box.badAlpha;
    if (p == colour) {
      ++box.exact;
    } else {
      // A blended edge lies between the destination and the text colour in every channel.
      bool between = true;
      for (int shift : {0, 8, 16}) {
        int c = (colour >> shift) & 0xFF, d = (kBackground >> shift) & 0xFF,
            v = (p >> shift) & 0xFF;
        between = between && v >= std::min(c, d) && v <= std::max(c, d);
      }
      box.blended += between;
    }
  }
  return box;
}

class FontTest : public ::testing::Test {
 protected:
  FontLibrary library;
};

TEST_F(FontTest, DefaultFaceHasRequestedCellAndAdditiveAdvances) {
  auto font = library.CreateFont(16, 0, "");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Height(), 16);
  EXPECT_GT(font->Ascent(), 8);
  EXPECT_LT(font->Ascent(), 16);
  TextSize a = font->Measure("A"), b = font->Measure("B"), ab = font->Measure("AB");
  EXPECT_GT(a.cx, 0);
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  EXPECT_EQ(ab.cy, 16);
  // The default face covers Japanese: a full-width kana is about one em wide.
  TextSize kana = font->Measure(kHiraganaA);
  EXPECT_GE(kana.cx, 12);
  EXPECT_LE(kana.cx, 17);
  EXPECT_EQ(font->Measure("").cx, 0);
}

TEST_F(FontTest, HeightsAndFaceNamesAsCreateFontTakesThem) {
  auto big = library.CreateFont(28, 0, "");
  auto byEm = library.CreateFont(-16, 0, "");
  auto unknown = library.CreateFont(16, 0, "NoSuchFaceAnywhere");
  auto standard = library.CreateFont(16, 0, "");
  ASSERT_TRUE(big && byEm && unknown && standard);
  EXPECT_EQ(big->Height(), 28);
  EXPECT_GE(byEm->Height(), 16);  // the cell holds the 16-pixel character and its leading
  EXPECT_LE(byEm->Height(), 20);
  // An unknown face still shows Japanese text with the same advance as the default.
  EXPECT_EQ(unknown->Measure(kSampleJapanese).cx, standard->Measure(kSampleJapanese).cx);
}

// Heights come from settings files: the int limits make a usable font of bounded size.
TEST_F(FontTest, ExtremeHeightsAreHeldToTheLargestCell) {
  for (int height : {INT_MAX, INT_MIN, 100000, -100000}) {
    auto font = library.CreateFont(height, 0, "");
    ASSERT_NE(font, nullptr) << height;
    EXPECT_EQ(font->Height(), kMaxFontHeight) << height;
    EXPECT_GT(font->Ascent(), kMaxFontHeight / 2) << height;
    EXPECT_LT(font->Ascent(), kMaxFontHeight) << height;
    EXPECT_EQ(font->Measure(kHiraganaA).cy, kMaxFontHeight);
    std::vector<uint32_t> pixels(16 * 16, kBackground);
    font->Draw(pixels.data(), 16, 16, -8, -8, kHiraganaA, 0);
  }
  auto largest = library.CreateFont(kMaxFontHeight, 0, "");
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest->Height(), kMaxFontHeight);
}

TEST_F(FontTest, NamedFacesAndTheJapaneseFallback) {
  auto standard = library.CreateFont(16, 0, "");
  // The face's Japanese name in CP932 finds the same face as the default.
  auto named = library.CreateFont(16, 0, "IPA\x83\x53\x83\x56\x83\x62\x83\x4e");
  // A common Windows face name that is not installed still shows Japanese.
  auto windowsName = library.CreateFont(16, 0, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
  ASSERT_TRUE(standard && named && windowsName);
  EXPECT_EQ(named->Measure("AbgW").cx, standard->Measure("AbgW").cx);
  EXPECT_EQ(named->Measure(kSampleJapanese).cx, standard->Measure(kSampleJapanese).cx);
  EXPECT_GE(windowsName->Measure(kSampleJapanese).cx, 3 * 12);

  // A Latin-only proportional face keeps its own Latin glyphs ("i" narrower than "W", where
  // the fixed-pitch default has them equal) and borrows Japanese ones from the default.
  auto latin = library.CreateFont(16, 0, "DejaVu Sans");
  ASSERT_TRUE(latin);
  if (standard->Measure("i").cx != standard->Measure("W").cx ||
      latin->Measure("i").cx == standard->Measure("i").cx) {
    GTEST_SKIP() << "needs a fixed-pitch default face and DejaVu Sans";
  }
  EXPECT_LT(latin->Measure("i").cx, latin->Measure("W").cx);
  EXPECT_EQ(latin->Measure(kSampleJapanese).cx, standard->Measure(kSampleJapanese).cx);
  std::vector<uint32_t> pixels(64 * 20, kBackground);
  latin->Draw(pixels.data(), 64, 20, 0, 0, kHiraganaA, 0);
  EXPECT_GT(Inspect(pixels, 64, 0).drawn, 10);
}

TEST_F(FontTest, HorizontalTextStaysInItsCellInTheTextColour) {
  auto font = library.CreateFont(16, 0, "");
  ASSERT_NE(font, nullptr);
  DeviceContext dc;
  const int w = 80, h = 40;
  std::vector<uint32_t> pixels(w * h, kBackground);
  SelectBitmap(dc, pixels.data(), w, h);
  dc.font = font.get();
  dc.textColour = Rgb(250, 250, 250);
  TextSize size = GetTextExtentPoint32(dc, kSampleJapanese);
  TextOut(dc, 10, 5, kSampleJapanese);
  Box box = Inspect(pixels, w, dc.textColour);
  EXPECT_GT(box.exact, 20);
  EXPECT_GT(box.blended, 0);
  EXPECT_EQ(box.exact + box.blended, box.drawn);
  EXPECT_EQ(box.badAlpha, 0);
  EXPECT_GE(box.left, 10);
  EXPECT_LT(box.right, 10 + size.cx);
  EXPECT_GE(box.top, 5);
  EXPECT_LT(box.bottom, 5 + size.cy);
}

TEST_F(FontTest, DownwardTextHangsLeftOfTheReferencePoint) {
  auto font = library.CreateFont(16, 2700, "");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Escapement(), 2700);
  const int w = 60, h = 80;
  std::vector<uint32_t> pixels(w * h, kBackground);
  DeviceContext dc;
  SelectBitmap(dc, pixels.data(), w, h);
  dc.font = font.get();
  dc.textColour = Rgb(0, 0, 0);
  TextSize size = GetTextExtentPoint32(dc, kSampleJapanese);  // cx runs down the column
  TextOut(dc, 40, 10, kSampleJapanese);
  Box box = Inspect(pixels, w, 0);
  EXPECT_GT(box.drawn, 20);
  EXPECT_EQ(box.badAlpha, 0);
  EXPECT_GE(box.left, 40 - size.cy);
  EXPECT_LT(box.right, 40);
  EXPECT_GE(box.top, 10);
  EXPECT_LT(box.bottom, 10 + size.cx);
  EXPECT_GT(box.bottom - box.top, box.right - box.left);  // three glyphs stacked, not side by side
}

TEST_F(FontTest, ClipsAtEveryEdgeAndNeedsAFont) {
  auto font = library.CreateFont(16, 0, "");
  ASSERT_NE(font, nullptr);
  const int w = 8, h = 6;
  std::vector<uint32_t> pixels(w * h, kBackground);
  DeviceContext dc;
  SelectBitmap(dc, pixels.data(), w, h);
  TextOut(dc, 0, 0, "A");  // no font selected
  EXPECT_EQ(Inspect(pixels, w, 0).drawn, 0);
  EXPECT_EQ(GetTextExtentPoint32(dc, "A").cx, 0);
  dc.font = font.get();
  for (int x : {-30, -5, 3}) {
    for (int y : {-12, -3, 2}) TextOut(dc, x, y, kSampleJapanese);  // ASan checks the writes
  }
  EXPECT_GT(Inspect(pixels, w, 0).drawn, 0);
}

}  // namespace
}  // namespace kb
