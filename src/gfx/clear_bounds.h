// Where a picture's visible pixels lie, cell by cell of a grid (its animation frames): a
// rectangle drawn from it can be cut to the boxes of the cells it reads. Every blend rule
// leaves the destination as it is under a clear source pixel (alpha 0), so the cut rectangle
// draws exactly the words the whole one would, over fewer pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/sprite.h"

namespace kb {

// A rectangle to draw: w x h pixels read from (sx, sy) of the picture onto (dx, dy).
struct DrawRect {
  int dx = 0, dy = 0, w = 0, h = 0, sx = 0, sy = 0;
};

class ClearBounds {
 public:
  // These bounds were measured on this very buffer, with this header and cell size. The
  // buffer is held, so it is neither freed nor handed out again to be written over while the
  // bounds are kept.
  bool MeasuredOn(const Sprite& sprite, int cellW, int cellH) const;
  // Measures the sprite's cells of cellW x cellH (the last column and row of cells may be
  // narrower); without pixels nothing is kept and Cut leaves every rectangle as it is.
  void Measure(const Sprite& sprite, int cellW, int cellH);
  // Cuts r (not mirrored: source column sx + k lands on dx + k) to the part that reads visible
  // pixels of the measured picture; false when it reads none, so nothing need be drawn.
  bool Cut(DrawRect& r) const;

 private:
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // picture coordinates; empty when x0 >= x1
  };
  std::shared_ptr<uint32_t[]> pixels_;
  BitmapInfoHeader header_{};
  size_t pixelCount_ = 0;
  int askedW_ = 0, askedH_ = 0;  // the cell size asked for
  int cellW_ = 1, cellH_ = 1;    // the one measured (a whole-picture cell when too fine)
  int stride_ = 0, rows_ = 0, columns_ = 0, cellRows_ = 0;
  std::vector<Box> boxes_;
  // The cell column of each picture column and the cell row of each picture row: a cut looks
  // its cells up rather than dividing.
  std::vector<uint16_t> columnOf_, rowOf_;
};

}  // namespace kb
