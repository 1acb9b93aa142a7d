// The paper fox of each player with its balloon and potato poses, the dancers, the crowd, the
// course symbols and the clear marks.
#include <algorithm>
#include <cmath>
#include <string>

#include "fox.h"
#include "pictures.h"

namespace gen {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

// The rows are the ones the play screen picks: 0 normal, 1 normal in go-go (its go-go dance),
// 2 missing (outside go-go only), 3 gauge full, 4 gauge full in go-go. Outside go-go the screen
// dances on columns 0 and 1 and jumps on column 2; in go-go it uses all four columns.
enum PoseRow { kNormal, kNormalGogo, kMissing, kGaugeFull, kGaugeFullGogo };

FoxPose PoseOf(int row, int frame) {
  const float ph = frame * kPi / 2;
  FoxPose p;
  switch (row) {
    case kNormal:
      p.bob = 1.5f * (1 + std::sin(ph));
      p.tail = std::sin(ph);
      break;
    case kNormalGogo:
      p.bob = 6 * std::abs(std::sin(ph));
      p.squash = frame % 2 ? 0 : 0.6f;
      p.armUp = frame % 2 ? 1 : 0.3f;
      p.happy = true;
      p.tail = frame % 2 ? 1 : -1;
      break;
    case kMissing:
      p.sad = true;
      p.bob = 0.5f * std::sin(ph);
      p.squash = 0.3f;
      break;
    case kGaugeFull:
      p.bob = 3 * std::abs(std::sin(ph));
      p.happy = true;
      p.armUp = 0.5f;
      p.tail = std::sin(ph);
      break;
    default:  // kGaugeFullGogo
      p.bob = 8 * std::abs(std::sin(ph));
      p.armUp = 1;
      p.happy = true;
      p.tail = std::sin(ph);
      break;
  }
  return p;
}

void PlayerChar(const Out& out, const char* name, Col accent, Col bell) {
  Canvas c(4 * 64, 5 * 64);
  for (int row = 0; row < 5; ++row)
    for (int f = 0; f < 4; ++f)
      Fox(c, f * 64 + 32.0f, (row + 1) * 64 - 2.0f, PoseOf(row, f), accent, bell);
  out.Save(c, name);
}

// Three frames of the fox holding up a growing balloon (or a potato).
void WithProp(const Out& out, const char* name, Col accent, Col bell, bool potato) {
  constexpr int s = 80;
  Canvas c(3 * s, s);
  for (int f = 0; f < 3; ++f) {
    FoxPose p;
    p.armUp = 1;
    p.happy = f == 2;
    p.bob = f == 2 ? 4 : 0;
    const float cx = f * s + 30.0f;
    const float r = 9 + 4 * f;
    const float bx = cx + 18, by = 24 - f * 2.0f;
    c.Fill(Capsule(cx + 10, s - 30.0f, bx, by + r, 0.8f), pal::kOutline,
           {f * float(s), 0, (f + 1) * float(s), float(s)});
    Fox(c, cx, s - 2.0f, p, accent, bell);
    const Box b{f * float(s), 0, (f + 1) * float(s), float(s)};
    if (potato) {
      c.Outlined(Union(Circle(bx - r * 0.3f, by, r * 0.8f),
                       Circle(bx + r * 0.35f, by - r * 0.2f, r * 0.75f)),
                 pal::kCream, b, 2.0f, WithAlpha(Hex(0xFFFFFF), 0.6f));
    } else {
      c.Outlined(Ellipse(bx, by, r * 0.9f, r), pal::kCoral, b, 2.0f,
                 WithAlpha(Hex(0xFFFFFF), 0.6f));
    }
  }
  out.Save(c, name);
}

// A festival-goer in silhouette waving a coloured fan. The rows are the play screen's: 0 dancing
// (a loop), 1 arriving and 2 leaving, each played once from column 0, so the newcomer fades in
// with a hop and the leaver droops and fades out.
void Dancer(Canvas& c, float cx, float bottom, int row, int column, int frame, Col fan, float hat) {
  const float ph = frame * 2 * kPi / 8;
  const float shown = row == 1 ? (column + 1) / 8.0f : row == 2 ? 1 - column / 8.0f : 1;
  const float jump =
      row == 1 ? 4 * std::abs(std::sin(ph)) : (row == 0 ? 1.5f * std::abs(std::sin(ph)) : 0);
  const float lean = row == 2 ? 3.0f : 2 * std::sin(ph);
  const Col body = WithAlpha(Hex(0x1B1420), 0.92f * shown);
  fan = WithAlpha(fan, shown);
  const Box b{cx - 24, bottom - 72, cx + 24, bottom};
  const float hip = bottom - 20 - jump, neck = bottom - 40 - jump + (row == 2 ? 3 : 0);
  c.Fill(Capsule(cx - 4, bottom - 2, cx - 2, hip, 3), body, b);
  c.Fill(Capsule(cx + 4, bottom - 2, cx + 2, hip, 3), body, b);
  c.Fill(
      Polygon({{cx - 9, hip + 4}, {cx + 9, hip + 4}, {cx + 6 + lean, neck}, {cx - 6 + lean, neck}}),
      body, b);
  const float hx = cx + lean * 1.3f, hy = neck - 7;
  c.Fill(Circle(hx, hy, 6.5f), body, b);
  if (hat > 0) c.Fill(Polygon({{hx - 9, hy - 3}, {hx + 9, hy - 3}, {hx, hy - 11}}), body, b);
  const float swing = row == 2 ? -0.6f : std::sin(ph) * (row == 1 ? 1.3f : 0.8f);
  const float ax = hx + 12 * std::cos(-kPi / 2 + swing),
              ay = neck - 2 + 14 * std::sin(-kPi / 2 + swing);
  c.Fill(Capsule(cx + 4 + lean, neck + 2, ax, ay, 2.2f), body, b);
  c.Fill(Capsule(cx - 4 + lean, neck + 2, cx - 12, neck + (row == 2 ? 14 : 8), 2.2f), body, b);
  // The fan: a quarter disc at the raised hand.
  const float a0 = -kPi / 2 + swing - 0.7f;
  std::vector<std::pair<float, float>> pts{{ax, ay}};
  for (int i = 0; i <= 6; ++i) {
    const float a = a0 + i * 1.4f / 6;
    pts.push_back({ax + 11 * std::cos(a), ay + 11 * std::sin(a)});
  }
  const Col fanColour = row == 2 ? WithAlpha(Mix(fan, Hex(0x7A7488), 0.6f), shown) : fan;
  // A fading fan has no outline: an opaque one would stand out of the faint figure.
  if (shown < 1) {
    c.Fill(Polygon(pts), fanColour, b);
  } else {
    c.Outlined(Polygon(pts), fanColour, b, 1.2f);
  }
}

void Dancers(const Out& out) {
  const Col fans[5] = {pal::kDon, pal::kKa, pal::kGold, pal::kCoral, Hex(0x7BC86A)};
  for (int k = 0; k < 5; ++k) {
    Canvas c(8 * 48, 3 * 72);
    for (int row = 0; row < 3; ++row)
      for (int f = 0; f < 8; ++f)
        Dancer(c, f * 48 + 24.0f, (row + 1) * 72 - 2.0f, row, f, (f + k) % 8, fans[k], k % 2);
    out.Save(c, "dancer_" + std::to_string(k + 1));
  }
}

void Mob(const Out& out) {
  Canvas c(512, 72, 2);
  const Col body = WithAlpha(Hex(0x1B1420), 0.95f);
  for (int i = 0; i < 22; ++i) {
    const float x = 12 + i * 23.5f + (i % 3) * 3, top = 30 + (i * 7 % 13);
    c.Fill(Union(Circle(x, top, 8), RoundRect(x - 11, top + 6, x + 11, 80, 8)), body,
           {x - 14, 0, x + 14, 72});
    if (i % 4 == 1) {
      const Col lamp = i % 8 == 1 ? pal::kCoral : pal::kGold;
      c.Fill(Capsule(x + 9, top + 10, x + 14, top - 8, 1.5f), body, {x, 0, x + 20, 72});
      c.Outlined(Ellipse(x + 14, top - 14, 4.5f, 6), lamp, {x, 0, x + 24, 72}, 1.2f);
    }
  }
  out.Save(c, "mob");
}

void CourseSymbols(const Out& out) {
  struct Symbol {
    const char* name;
    const char* text;
    Col colour;
  } symbols[] = {{"coursesymbol_easy", "易", Hex(0xF08A3C)},
                 {"coursesymbol_normal", "普", Hex(0x6CBF5A)},
                 {"coursesymbol_hard", "難", Hex(0x4F8FD8)},
                 {"coursesymbol_oni", "鬼", Hex(0xB04FC0)}};
  for (const Symbol& s : symbols) {
    Canvas c(88, 44);
    for (int f = 0; f < 2; ++f) {
      const float cx = f * 44 + 22.0f;
      const Col fill = f ? Mix(s.colour, pal::kRimWhite, 0.3f) : s.colour;
      c.Outlined(RoundRect(cx - 19, 3, cx + 19, 41, 10), fill, {cx - 22, 0, cx + 22, 44}, 2.0f,
                 WithAlpha(Hex(0xFFFFFF), 0.4f));
      c.Text(s.text, cx, 22, 26, pal::kRimWhite, pal::kOutline, 2.0f);
    }
    out.Save(c, s.name);
  }
}

void ClearMarks(const Out& out) {
  Canvas c(100, 20);
  const Box all{0, 0, 100, 20};
  c.Fill(Subtract(Circle(10, 10, 7), Circle(10, 10, 5)), Hex(0x8A8296), all);
  c.Outlined(Star(30, 10.5f, 8, 3.6f, 5, -kPi / 2), pal::kCream, all, 1.5f);
  c.Outlined(Star(50, 10.5f, 8, 3.6f, 5, -kPi / 2), pal::kGold, all, 1.5f);
  c.Outlined(Star(70, 10.5f, 8.5f, 4.5f, 8, -kPi / 2), pal::kDon, all, 1.5f);
  c.Outlined(Polygon({{83, 15}, {97, 15}, {97, 6}, {93.5f, 10}, {90, 4}, {86.5f, 10}, {83, 6}}),
             pal::kGold, all, 1.5f, WithAlpha(Hex(0xFFFFFF), 0.6f));
  out.Save(c, "clearmark");
}

}  // namespace

void DrawCharacters(const Out& out) {
  PlayerChar(out, "playerchar_p1", pal::kDon, pal::kGold);
  PlayerChar(out, "playerchar_p2", pal::kKa, Hex(0xDCE4EE));
  WithProp(out, "playercharballoon_p1", pal::kDon, pal::kGold, false);
  WithProp(out, "playercharballoon_p2", pal::kKa, Hex(0xDCE4EE), false);
  WithProp(out, "playercharpotato", pal::kDon, pal::kGold, true);
  WithProp(out, "playercharpotato_p1", pal::kDon, pal::kGold, true);
  WithProp(out, "playercharpotato_p2", pal::kKa, Hex(0xDCE4EE), true);
  Dancers(out);
  Mob(out);
  CourseSymbols(out);
  ClearMarks(out);
}

}  // namespace gen
