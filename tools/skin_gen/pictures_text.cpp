// The bitmap fonts, the digit strips and the judgement words, drawn from the Japanese face.
#include <string>

#include "pictures.h"

namespace gen {
namespace {

// A 12 x 7 grid of w x h cells: letters, digits, punctuation and the four result labels.
void FontGrid(const Out& out, const std::string& name, int w, int h, float size, float outline) {
  Canvas c(12 * w, 7 * h);
  const auto cell = [&](int code, const std::string& text, int cells, Col fill) {
    const int col = code % 12, row = code / 12;
    c.Text(text, col * w + cells * w / 2.0f, row * h + h / 2.0f, size, fill, pal::kOutline, outline,
           cells == 1 ? 1.0f : 0.92f);
  };
  for (int i = 0; i < 26; ++i)
    cell(i, std::string(1, static_cast<char>('A' + i)), 1, pal::kRimWhite);
  for (int i = 0; i < 10; ++i)
    cell(26 + i, std::string(1, static_cast<char>('0' + i)), 1, pal::kRimWhite);
  for (int i = 0; i < 26; ++i)
    cell(36 + i, std::string(1, static_cast<char>('a' + i)), 1, pal::kRimWhite);
  cell(62, ":", 1, pal::kRimWhite);
  cell(63, "%", 1, pal::kRimWhite);
  cell(64, ".", 1, pal::kRimWhite);
  cell(65, "+", 1, pal::kRimWhite);
  cell(72, "/", 1, pal::kRimWhite);
  cell(77, "-", 1, pal::kRimWhite);
  // The result labels: Great, Good, Bad (its second half is Good's cell) and roll count.
  cell(66, "良", 2, pal::kGold);
  cell(68, "可", 2, pal::kRimWhite);
  cell(70, "不", 2, Hex(0x9DB4D6));
  const float y = 6 * h + h / 2.0f;
  for (int i = 0; i < 3; ++i) {
    static const char* kRoll[] = {"連", "打", "数"};
    c.Text(kRoll[i], 6 * w + (2 * i + 1) * w, y, size, pal::kRoll, pal::kOutline, outline, 0.92f);
  }
  out.Save(c, name);
}

// A heavier digit strip: the glyph a little squeezed to fit its cell.
void Digits(const Out& out, const std::string& name, int w, int h, Col fill, float outline,
            float squeeze = 0.95f) {
  out.Save(DigitStrip(w, h, fill, pal::kOutline, outline, h * 1.05f, squeeze), name);
}

// The word is centred 12 pixels over the lane's top and drops 10 as it appears: in the upper
// half of a tall cell it stays clear of the judgement mark, and a cell no wider than the lane's
// height keeps it inside the frame where the mark stands at the left edge.
void JudgementWords(const Out& out) {
  constexpr int w = 56, h = 64;
  constexpr float y = 17;
  Canvas c(w, 3 * h);
  c.Text("良", w / 2.0f, y, 27, pal::kGold, pal::kOutline, 2.5f);
  c.Text("可", w / 2.0f, h + y, 27, pal::kRimWhite, pal::kOutline, 2.5f);
  c.Text("不可", w / 2.0f, 2 * h + y, 27, Hex(0x9DB4D6), pal::kOutline, 2.5f, 0.8f);
  out.Save(c, "judgement");
}

}  // namespace

Canvas DigitStrip(int w, int h, Col fill, Col outline, float outlineWidth, float size,
                  float squeeze) {
  Canvas c(10 * w, h);
  for (int i = 0; i < 10; ++i) {
    const std::string d(1, static_cast<char>('0' + i));
    c.Text(d, i * w + w / 2.0f, h / 2.0f, size, fill, outline, outlineWidth, squeeze);
  }
  return c;
}

void DrawTextPictures(const Out& out) {
  FontGrid(out, "font", 8, 12, 11.5f, 1.0f);
  FontGrid(out, "font_m", 14, 20, 19.0f, 1.6f);
  Digits(out, "combonumber", 26, 36, pal::kRimWhite, 2.5f);
  // From 100 on the combo may have four digits, centred on the drum left of the lane: tall
  // narrow ones, so that 9999 fits beside the judgement mark.
  Digits(out, "combonumber_l", 13, 36, pal::kGold, 2.2f, 0.55f);
  Digits(out, "rollnumber", 22, 30, pal::kRimWhite, 2.2f);
  Digits(out, "potatonumber", 22, 30, pal::kCream, 2.2f);
  // The result rows are 18 apart and the score stands between the board's header edges.
  Digits(out, "resultnumber", 14, 17, pal::kRimWhite, 1.6f);
  // A little smaller than its cell, leaving room above it for the new-record tab.
  out.Save(DigitStrip(20, 26, pal::kRimWhite, pal::kOutline, 2.2f, 23.0f), "resultnumber_l");
  Digits(out, "combonumber_balloon", 18, 24, Hex(0xB4B4B4), 2.0f);
  JudgementWords(out);
}

}  // namespace gen
