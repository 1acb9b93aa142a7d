#include "gfx/clear_bounds.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/blitters.h"
#include "gfx_fixtures.h"

namespace kb {
namespace {

using test::MakeFrame;

constexpr int kCellW = 8, kCellH = 6;

// Three cells of 8 x 6 on each of two rows: (0, 0) holds a box of mixed alphas at columns 2..5,
// rows 1..3; (1, 0) is clear; (2, 0) has one opaque pixel in its last corner; row 1 is the
// first row again shifted one pixel right and down.
Sprite MakeCells() {
  Sprite s = MakeSprite(3 * kCellW, 2 * kCellH);
  auto put = [&](int x, int y, uint32_t v) {
    s.pixels[static_cast<size_t>(y) * 3 * kCellW + x] = v;
  };
  const uint32_t alphas[] = {0xFF, 0x80, 0x01, 0xFE};  // never 0 inside a box
  for (int shift = 0; shift < 2; ++shift)
    for (int y = 1; y <= 3; ++y)
      for (int x = 2; x <= 5; ++x)
        put(x + shift, y + shift * (kCellH + 1),
            alphas[(x + y) % 4] << 24 | 0x3060A0u * static_cast<uint32_t>(x + 1));
  put(3 * kCellW - 1, kCellH - 1, 0xFF00FF00);
  s.width = kCellW;
  s.height = kCellH;
  return s;
}

// A frame whose every pixel differs, so that a blend shows what lay under it.
FrameBuffer PatternFrame() {
  FrameBuffer fb = MakeFrame(40, 30);
  for (size_t i = 0; i < fb.section.size(); ++i) fb.section[i] = 0x00010203u * (i % 97) + 0x10u;
  return fb;
}

using Draw = void (*)(FrameBuffer&, const Sprite&, const DrawRect&);

void Plain(FrameBuffer& fb, const Sprite& s, const DrawRect& r) {
  DrawSprite(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy);
}
void Faded(FrameBuffer& fb, const Sprite& s, const DrawRect& r) {
  DrawFaded(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, 40);
}
// Past 255 every alpha is 0, yet each visible pixel still darkens what lies under it.
void FadedOut(FrameBuffer& fb, const Sprite& s, const DrawRect& r) {
  DrawFaded(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, 300);
}
const LaneViewport kLane{3, 2, 33, 25, 30, 23, 0, 0};
void InLane(FrameBuffer& fb, const Sprite& s, const DrawRect& r) {
  DrawNote(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, kLane);
}
void TintedInLane(FrameBuffer& fb, const Sprite& s, const DrawRect& r) {
  DrawNoteTinted(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, 255, 140, 140, kLane);
}

TEST(ClearBounds, ACutRectangleDrawsTheWordsOfTheWholeOneOverItsVisiblePixels) {
  const Sprite cells = MakeCells();
  ClearBounds bounds;
  bounds.Measure(cells, kCellW, kCellH);
  struct Case {
    const char* what;
    DrawRect r;
    bool drawn;  // something visible is read
    int w, h;    // the cut size when drawn
  } cases[] = {
      {"one cell: its box", {10, 10, 8, 6, 0, 0}, true, 4, 3},
      {"the box reaches the frame's left and top edges", {-3, -2, 8, 6, 0, 0}, true, 4, 3},
      {"beyond the right and bottom edges", {36, 27, 8, 6, 0, 0}, true, 4, 3},
      {"a clear cell reads nothing", {10, 10, 8, 6, 8, 0}, false, 0, 0},
      {"part of a box", {10, 10, 3, 2, 4, 2}, true, 2, 2},
      {"three cells: both boxes, the clear one adds nothing", {5, 5, 24, 6, 0, 0}, true, 22, 5},
      {"two rows of cells", {5, 5, 8, 12, 0, 0}, true, 5, 10},
      {"source left of and above the picture", {12, 12, 10, 9, -4, -3}, true, 4, 3},
      {"source past the picture's end", {2, 2, 20, 20, 0, 6}, true, 4, 3},
      {"wholly outside the picture", {2, 2, 8, 6, 30, 0}, false, 0, 0},
      {"nothing to draw", {2, 2, 0, 6, 0, 0}, false, 0, 0},
  };
  const Draw draws[] = {Plain, Faded, FadedOut, InLane, TintedInLane};
  for (const Case& c : cases) {
    DrawRect cut = c.r;
    ASSERT_EQ(bounds.Cut(cut), c.drawn) << c.what;
    if (c.drawn) {
      EXPECT_EQ(cut.w, c.w) << c.what;
      EXPECT_EQ(cut.h, c.h) << c.what;
    }
    for (Draw draw : draws) {
      FrameBuffer whole = PatternFrame(), part = PatternFrame();
      draw(whole, cells, c.r);
      if (c.drawn) draw(part, cells, cut);
      EXPECT_EQ(whole.section, part.section) << c.what;
    }
  }
}

TEST(ClearBounds, AreKeptOnlyForTheBufferHeaderAndCellSizeTheyWereMeasuredOn) {
  const Sprite cells = MakeCells();
  ClearBounds bounds;
  EXPECT_FALSE(bounds.MeasuredOn(cells, kCellW, kCellH));
  DrawRect r{0, 0, 8, 6, 0, 0};
  EXPECT_TRUE(bounds.Cut(r)) << "unmeasured: drawn whole";
  EXPECT_EQ(r.w, 8);
  bounds.Measure(cells, kCellW, kCellH);
  // The measured buffer is held (a pool hands out only buffers no one else holds).
  EXPECT_EQ(cells.pixels.use_count(), 2);
  EXPECT_TRUE(bounds.MeasuredOn(cells, kCellW, kCellH));
  EXPECT_FALSE(bounds.MeasuredOn(cells, kCellW, kCellH + 1));
  Sprite copy = cells;  // the same pixels in a buffer of its own
  copy.pixels = std::shared_ptr<uint32_t[]>(new uint32_t[cells.pixelCount]);
  std::copy(cells.pixels.get(), cells.pixels.get() + cells.pixelCount, copy.pixels.get());
  EXPECT_FALSE(bounds.MeasuredOn(copy, kCellW, kCellH));
  Sprite shorter = cells;
  shorter.header.header.biHeight = -kCellH;
  EXPECT_FALSE(bounds.MeasuredOn(shorter, kCellW, kCellH));
  Sprite gone = cells;
  gone.pixels.reset();
  EXPECT_FALSE(bounds.MeasuredOn(gone, kCellW, kCellH));
}

TEST(ClearBounds, AGridTooFineForTheLimitIsMeasuredAsOneCell) {
  Sprite s = MakeSprite(200, 100);
  s.pixels[static_cast<size_t>(10) * 200 + 20] = 0xFF000000;
  s.pixels[static_cast<size_t>(90) * 200 + 180] = 0xFF000000;
  ClearBounds bounds;
  bounds.Measure(s, 1, 1);  // 20,000 cells asked for
  DrawRect r{0, 0, 200, 100, 0, 0};
  ASSERT_TRUE(bounds.Cut(r));
  EXPECT_EQ(r.dx, 20);
  EXPECT_EQ(r.dy, 10);
  EXPECT_EQ(r.w, 161);
  EXPECT_EQ(r.h, 81);
}

}  // namespace
}  // namespace kb
