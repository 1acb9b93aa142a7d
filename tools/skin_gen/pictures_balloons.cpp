// Speech balloons for rolls, balloons, the potato, branches and combo milestones.
#include "pictures.h"

namespace gen {
namespace {

// A rounded bubble with a tail towards the bottom left.
void Bubble(Canvas& c, float x0, float y0, float x1, float y1, Col fill, Col accent) {
  const float tailX = x0 + (x1 - x0) * 0.22f;
  const Shape body = Union(RoundRect(x0 + 3, y0 + 3, x1 - 3, y1 - 11, 12),
                           Polygon({{tailX, y1 - 14}, {tailX + 16, y1 - 14}, {tailX - 6, y1 - 2}}));
  c.Outlined(body, fill, {x0, y0, x1, y1}, 2.0f, WithAlpha(pal::kRimWhite, 0.5f));
  c.Fill(Subtract(RoundRect(x0 + 7, y0 + 7, x1 - 7, y1 - 15, 9),
                  RoundRect(x0 + 9, y0 + 9, x1 - 9, y1 - 17, 7)),
         WithAlpha(accent, 0.8f), {x0, y0, x1, y1});
}

// The count goes in the upper part (the layout puts the number 10 to 12 pixels over the bubble's
// centre), the label under it, both inside the body.
void Labelled(const Out& out, const char* name, int w, int h, Col fill, Col accent,
              const char* label, Col labelColour) {
  Canvas c(w, h);
  Bubble(c, 0, 0, w, h, fill, accent);
  c.Text(label, w / 2.0f + 4, h - 18.0f, 11.0f, labelColour, pal::kOutline, 1.4f);
  out.Save(c, name);
}

void BranchBalloon(const Out& out) {
  constexpr int w = 160, h = 40;
  Canvas c(w, 2 * h);
  const char* texts[2] = {"レベルアップ!", "レベルダウン"};
  const Col fills[2] = {pal::kGold, pal::kKaHi};
  for (int row = 0; row < 2; ++row) {
    const float y0 = row * h;
    c.Outlined(RoundRect(4, y0 + 4, w - 4, y0 + h - 4, 14), Mix(fills[row], pal::kCream, 0.35f),
               {0, y0, float(w), y0 + h}, 2.0f, WithAlpha(pal::kRimWhite, 0.6f));
    c.Text(texts[row], w / 2.0f, y0 + h / 2.0f, 19.0f, pal::kRimWhite, pal::kOutline, 2.0f);
  }
  out.Save(c, "branchballoon");
}

void ComboBalloon(const Out& out, const char* name, Col accent) {
  constexpr int w = 120, h = 60;
  Canvas c(w, h);
  Bubble(c, 0, 0, w, h, pal::kCream, accent);
  c.Text("コンボ", w - 30.0f, h - 22.0f, 12.0f, accent, pal::kOutline, 1.4f);
  out.Save(c, name);
}

}  // namespace

void DrawBalloons(const Out& out) {
  Labelled(out, "rollballoon", 84, 60, pal::kCream, pal::kRoll, "連打", pal::kRoll);
  Labelled(out, "burstballoon", 84, 60, pal::kCream, pal::kCoral, "ふうせん", pal::kCoral);
  Labelled(out, "potatoballoon", 120, 70, pal::kCream, pal::kCoral, "おいも", pal::kCoral);
  BranchBalloon(out);
  ComboBalloon(out, "comboballoon", pal::kGold);
  ComboBalloon(out, "comboballoon_p1", pal::kDon);
  ComboBalloon(out, "comboballoon_p2", pal::kKa);
}

}  // namespace gen
