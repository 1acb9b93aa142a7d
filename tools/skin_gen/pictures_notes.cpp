// Notes, their labels and the strips under the lane.
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace gen {
namespace {

// Paints the note sheet, its text labels, the strips, the marker animation and the pictures for
// the keyed field. Each painter makes its own canvas, fills it at fixed cell positions and saves
// it, so DrawNotePictures may call them in any order. Within a canvas the order does matter: dark
// outlines go down first, then light rims, then faces, and later shapes hide the ends of earlier
// ones. Rolls and balloons are put together from the same head painter as the plain notes, which
// keeps their radii and rims alike.
constexpr int kCell = 56;
constexpr float kSmall = 14.5f;
// About 21.0. With the rim factor 1.18 and the 2 px outline a big head reaches 26.8 of the 28 px
// half cell, so there is little room to enlarge it.
constexpr float kBig = kSmall * 1.45f;

// The 4 px margin leaves room for soft edges and for shapes drawn slightly larger than the r
// passed in.
Box Around(float cx, float cy, float r) {
  return {cx - r - 4, cy - r - 4, cx + r + 4, cy + r + 4};
}

void JudgementMark(Canvas& c, float cx, float cy) {
  c.Fill(Circle(cx, cy, kSmall + 1), WithAlpha(pal::kCream, 0.16f), Around(cx, cy, kSmall));
  // The dark ring is 3.2 px wide and the white one after it 1.6 px, which leaves 0.8 px of dark on
  // either side of the white.
  c.Fill(Subtract(Circle(cx, cy, kBig + 1.6f), Circle(cx, cy, kBig - 1.6f)),
         WithAlpha(pal::kOutline, 0.6f), Around(cx, cy, kBig + 2));
  c.Fill(Subtract(Circle(cx, cy, kBig + 0.8f), Circle(cx, cy, kBig - 0.8f)),
         WithAlpha(pal::kRimWhite, 0.95f), Around(cx, cy, kBig + 2));
  c.Fill(Subtract(Circle(cx, cy, kSmall + 2.6f), Circle(cx, cy, kSmall + 1.4f)),
         WithAlpha(pal::kRimWhite, 0.55f), Around(cx, cy, kSmall + 3));
}

// The band of a roll from x0 to x1 at the height of a head of radius r.
void RollBand(Canvas& c, float x0, float x1, float cy, float r) {
  // The same factor appears in RollTail and NoteHead. All three must agree, or the rim would step
  // where band, head and tail meet.
  const float rim = r * 1.18f;
  const Box b{x0, cy - rim - 3, x1, cy + rim + 3};
  // The rectangles run 10 px past both ends while the box stops at x0 and x1, so no soft vertical
  // edge appears where two bands meet.
  c.Fill(RoundRect(x0 - 10, cy - rim - 2, x1 + 10, cy + rim + 2, 0), pal::kOutline, b);
  c.Fill(RoundRect(x0 - 10, cy - rim, x1 + 10, cy + rim, 0), pal::kRimWhite, b);
  c.Fill(
      RoundRect(x0 - 10, cy - r, x1 + 10, cy + r, 0),
      [=](float, float y) {
        // The shading is complete at 0.9 r below the top edge, just above the middle; for r = 14.5
        // that is 13 px. The lower half is plain kRoll. RollTail repeats the formula so that the
        // colours meet.
        return Mix(pal::kRollHi, pal::kRoll, std::clamp((y - (cy - r)) / (r * 0.9f), 0.0f, 1.0f));
      },
      b);
}

void RollTail(Canvas& c, float cx, float cy, float r) {
  const float rim = r * 1.18f;
  // A shape is a function that is negative inside, so cx - x keeps what lies to the right of cx.
  // Intersecting with it turns each disc into the rounded right half of a roll.
  const Shape right = [=](float x, float) { return cx - x; };
  c.Fill(Intersect(Circle(cx, cy, rim + 2), right), pal::kOutline, Around(cx, cy, rim + 2));
  c.Fill(Intersect(Circle(cx, cy, rim), right), pal::kRimWhite, Around(cx, cy, rim));
  c.Fill(
      Intersect(Circle(cx, cy, r), right),
      [=](float, float y) {
        return Mix(pal::kRollHi, pal::kRoll, std::clamp((y - (cy - r)) / (r * 0.9f), 0.0f, 1.0f));
      },
      Around(cx, cy, r));
}

void Balloon(Canvas& c, float x0, bool potato) {
  const float cy = kCell / 2.0f;
  // String from the head to the knot.
  c.Fill(Capsule(x0 + 26, cy, x0 + 56, cy - 2, 1.4f), pal::kOutline,
         {x0 + 20, cy - 6, x0 + 60, cy + 4});
  // Painted after the string so that the head covers the string's near end. The balloon or potato
  // does the same at the far end.
  NoteHead(c, x0 + 26, cy, kSmall, potato ? pal::kCream : pal::kCoral,
           WithAlpha(pal::kRimWhite, 0.55f));
  const float bx = x0 + 78, by = cy - 1;
  // The potato is four overlapping discs merged before outlining, so no inner edges show. Its
  // widest reach is 7 + 15 = 22 px to the right, which leaves 2 px of the box for the outline.
  Shape body = potato ? Union(Union(Circle(bx - 6, by + 3, 15), Circle(bx + 7, by - 4, 15)),
                              Union(Circle(bx + 6, by + 9, 11), Circle(bx - 4, by - 10, 10)))
                      : Ellipse(bx, by, 19, 21);
  const Box b{bx - 24, by - 24, bx + 24, by + 24};
  // The knot goes down before the body, which then hides the knot's inner edge.
  c.Fill(Polygon({{bx - 22, by + 1}, {bx - 16, by - 5}, {bx - 15, by + 7}}), pal::kOutline,
         {bx - 26, by - 8, bx - 12, by + 10});
  c.Outlined(body, potato ? pal::kCream : pal::kCoral, b, 2.0f, WithAlpha(pal::kRimWhite, 0.6f));
  if (potato) {
    for (auto [dx, dy] : {std::pair{-6.0f, 4.0f}, {5.0f, -3.0f}, {4.0f, 9.0f}})
      c.Fill(Circle(bx + dx, by + dy, 1.8f), WithAlpha(pal::kCoral, 0.9f), b);
  }
}

void Notes(const Out& out) {
  // Cells from the left: judgement mark, four plain heads, three each for the small and big roll,
  // then two each for balloon and potato. That makes 1 + 4 + 6 + 4 = 15.
  Canvas c(15 * kCell, kCell);
  const float cy = kCell / 2.0f;
  auto mid = [](int cell) { return cell * kCell + kCell / 2.0f; };
  JudgementMark(c, mid(0), cy);
  NoteHead(c, mid(1), cy, kSmall, pal::kDon, pal::kDonHi);
  NoteHead(c, mid(2), cy, kSmall, pal::kKa, pal::kKaHi);
  NoteHead(c, mid(3), cy, kBig, pal::kDon, pal::kDonHi);
  NoteHead(c, mid(4), cy, kBig, pal::kKa, pal::kKaHi);
  for (int big = 0; big < 2; ++big) {
    const float r = big ? kBig : kSmall;
    // The small roll starts at cell 5 and the big one at 8, each taking head, middle and tail
    // cells.
    const int head = 5 + 3 * big;
    // The band starts at the head's centre and must come before NoteHead, which covers its square
    // left end.
    RollBand(c, mid(head), (head + 1) * kCell, cy, r);
    NoteHead(c, mid(head), cy, r, pal::kRoll, pal::kRollHi);
    RollBand(c, (head + 1) * kCell, (head + 2) * kCell, cy, r);
    RollBand(c, (head + 2) * kCell, mid(head + 2), cy, r);
    RollTail(c, mid(head + 2), cy, r);
  }
  Balloon(c, 11 * kCell, false);
  Balloon(c, 13 * kCell, true);
  out.Save(c, "notes");
}

void SeNotes(const Out& out) {
  // The index is the cell number in the saved strip, and the tests on i below rely on it too, so
  // inserting or moving a label means changing those as well.
  static const char* kLabels[12] = {"ドン", "ド",   "コ",   "カッ", "カ",       "ドン",
                                    "カッ", "連打", "連打", "ーー", "ふうせん", "おいも"};
  constexpr int w = 40, h = 18;
  Canvas c(12 * w, h);
  for (int i = 0; i < 12; ++i) {
    const bool big = i == 5 || i == 6 || i == 8;
    const Col fill = big ? pal::kGold : pal::kRimWhite;
    // Four characters at size 13 need about 52 px and the cell has 40; at 0.62 they take about 32.
    const float squeeze = i == 10 ? 0.62f : 1.0f;
    c.Text(kLabels[i], i * w + w / 2.0f, h / 2.0f, 13.0f, fill, pal::kOutline, 1.6f, squeeze);
  }
  out.Save(c, "senotes");
}

void Strips(const Out& out) {
  Canvas se(512, 20);
  se.Fill(RoundRect(0, 1, 512, 19, 0), WithAlpha(pal::kOutline, 0.78f), {0, 0, 512, 20});
  se.Fill(RoundRect(0, 1, 512, 2, 0), WithAlpha(pal::kGold, 0.7f), {0, 0, 512, 3});
  se.Fill(RoundRect(0, 18, 512, 19, 0), WithAlpha(pal::kGold, 0.5f), {0, 17, 512, 20});
  out.Save(se, "hr_senotes");
  Canvas title(512, 36);
  title.Fill(RoundRect(0, 2, 512, 34, 0),
             [](float x, float) {
               // t is 1 in the middle and 0 at both ends, so opacity runs from 0.75 down to 0.25;
               // at x = 128 it is 0.5.
               const float t = std::clamp(1.0f - std::abs(x - 256) / 256.0f, 0.0f, 1.0f);
               return WithAlpha(pal::kOutline, 0.25f + 0.5f * t);
             },
             {0, 0, 512, 36});
  title.Fill(RoundRect(0, 33, 512, 34, 0), WithAlpha(pal::kGold, 0.6f), {0, 32, 512, 35});
  out.Save(title, "hr_songtitle");
}

void Marker(const Out& out) {
  constexpr int s = 48;
  Canvas c(13 * s, 2 * s);
  for (int row = 0; row < 2; ++row) {
    for (int f = 0; f < 13; ++f) {
      const float cx = f * s + s / 2.0f, cy = row * s + s / 2.0f;
      // Dividing by 12 lets the 13 frames reach both 0 and 1. The half side grows from 10 to 21
      // px, which stays inside the 24 px half cell.
      const float grow = f / 12.0f;
      const Col ring = row ? pal::kGold : pal::kRimWhite;
      const float half = 10 + 11 * grow;
      c.Fill(Subtract(RoundRect(cx - half, cy - half, cx + half, cy + half, 5),
                      RoundRect(cx - half + 3, cy - half + 3, cx + half - 3, cy + half - 3, 3)),
             WithAlpha(ring, 1.0f - 0.6f * grow), {cx - 24, cy - 24, cx + 24, cy + 24});
    }
  }
  out.Save(c, "marker");
}

// The keyed field: notes drop down eight key lanes (the scratch at the right, then white and
// black keys in turn) to the line at y = 300. The note strip holds the three cell widths the
// field cuts (scratch 41, white 22, black 17, all 6 high); the lane picture is centred on
// x = 391 and spans the keys from x = 291 to 491.
void KeyedPictures(const Out& out) {
  Canvas notes(80, 6);
  struct Cell {
    float x, w;
    Col colour;
  } cells[] = {{0, 41, pal::kDon}, {41, 22, pal::kRimWhite}, {63, 17, pal::kKa}};
  for (const Cell& cell : cells)
    notes.Fill(RoundRect(cell.x + 1, 0.5f, cell.x + cell.w - 1, 5.5f, 2), cell.colour,
               {cell.x, 0, cell.x + cell.w, 6});
  out.Save(notes, "bmnotes");
  Canvas lane(200, 384);
  lane.Fill(RoundRect(0, 0, 200, 384, 0),
            [](float, float y) {
              return Mix(WithAlpha(pal::kLane, 0.55f), WithAlpha(pal::kLane, 0.95f), y / 384);
            },
            {0, 0, 200, 384});
  // Key columns in the lane's own x (frame x - 291): white keys lighter, black keys darker.
  for (int key = 1; key <= 7; ++key) {
    const bool white = key % 2 == 1;
    // The integer division pairs each black key with the white key before it, 21 px to its right.
    // Keys 1, 2 and 3 land on 14, 35 and 57, and key 7 on 143, which leaves the right end free for
    // the scratch.
    const float centre = 43.0f * ((key + 1) / 2) + 262 + (white ? 0 : 21) - 291;
    // Half of the 22 and 17 px note widths, so a column is as wide as the note cell cut for it.
    const float half = white ? 11 : 8.5f;
    lane.Fill(RoundRect(centre - half, 0, centre + half, 384, 0),
              WithAlpha(white ? pal::kCream : pal::kOutline, white ? 0.10f : 0.35f),
              {centre - half, 0, centre + half, 384});
  }
  // Painted after the key columns so that the line crosses them unbroken; it is centred on y =
  // 300.
  lane.Fill(RoundRect(0, 298, 200, 302, 1), WithAlpha(pal::kGold, 0.9f), {0, 296, 200, 304});
  out.Save(lane, "bmlane");
  Canvas boom(40, 40);
  boom.Fill(Circle(20, 20, 18),
            [](float x, float y) {
              const float d = std::hypot(x - 20, y - 20) / 18;
              return WithAlpha(pal::kRimWhite, std::clamp(1 - d, 0.0f, 1.0f));
            },
            {0, 0, 40, 40});
  out.Save(boom, "bmexplosion");
}

}  // namespace

// Works from the outside in, each smaller disc leaving a ring of the one before. It has to stay
// outside the unnamed namespace to match the earlier declaration that Notes and Balloon call it
// through.
void NoteHead(Canvas& c, float cx, float cy, float r, Col face, Col hi) {
  const float rim = r * 1.18f;
  c.Fill(Circle(cx, cy, rim + 2), pal::kOutline, Around(cx, cy, rim + 2));
  c.Fill(Circle(cx, cy, rim), pal::kRimWhite, Around(cx, cy, rim));
  // A half-opaque disc 0.8 px wider than the face softens the step between face and white rim. It
  // must come after the rim and before the face.
  c.Fill(Circle(cx, cy, r + 0.8f), WithAlpha(pal::kOutline, 0.5f), Around(cx, cy, r + 1));
  c.Outlined(Circle(cx, cy, r), face, Around(cx, cy, r), 0.0f, WithAlpha(hi, 0.85f));
}

void DrawNotePictures(const Out& out) {
  Notes(out);
  SeNotes(out);
  Strips(out);
  Marker(out);
  KeyedPictures(out);
}

}  // namespace gen
