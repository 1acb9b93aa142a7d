#include "gfx/clear_bounds.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kb {
namespace {

// More cells than this (a tiny cell size asked of a large picture) are measured as one.
constexpr long long kMaxCells = 4096;
// A rectangle over more cells than this is left whole rather than walked cell by cell.
constexpr long long kMaxCellsCut = 16;

}  // namespace

bool ClearBounds::MeasuredOn(const Sprite& sprite, int cellW, int cellH) const {
  return pixels_ && sprite.pixels == pixels_ && sprite.pixelCount == pixelCount_ &&
         std::memcmp(&sprite.header.header, &header_, sizeof header_) == 0 && cellW == askedW_ &&
         cellH == askedH_;
}

void ClearBounds::Measure(const Sprite& sprite, int cellW, int cellH) {
  *this = ClearBounds{};
  const SourceBounds b = BoundsOf(sprite);
  if (b.rows <= 0 || b.stride <= 0) return;
  askedW_ = cellW;
  askedH_ = cellH;
  cellW_ = std::clamp(cellW, 1, b.stride);
  cellH_ = std::clamp(cellH, 1, b.rows);
  long long columns = (b.stride + cellW_ - 1) / cellW_, cellRows = (b.rows + cellH_ - 1) / cellH_;
  if (columns * cellRows > kMaxCells) {
    cellW_ = b.stride, cellH_ = b.rows;
    columns = cellRows = 1;
  }
  pixels_ = sprite.pixels;
  header_ = sprite.header.header;
  pixelCount_ = sprite.pixelCount;
  stride_ = b.stride;
  rows_ = b.rows;
  columns_ = static_cast<int>(columns);
  cellRows_ = static_cast<int>(cellRows);
  boxes_.assign(static_cast<size_t>(columns * cellRows), Box{});
  columnOf_.resize(static_cast<size_t>(stride_));
  rowOf_.resize(static_cast<size_t>(rows_));
  for (int x = 0; x < stride_; ++x) columnOf_[x] = static_cast<uint16_t>(x / cellW_);
  for (int y = 0; y < rows_; ++y) rowOf_[y] = static_cast<uint16_t>(y / cellH_);
  for (int y = 0; y < rows_; ++y) {
    const uint32_t* row = pixels_.get() + static_cast<size_t>(y) * stride_;
    for (int x = 0; x < stride_; ++x) {
      if ((row[x] >> 24) == 0) continue;
      Box& box = boxes_[static_cast<size_t>(y / cellH_) * columns_ + x / cellW_];
      if (box.x0 >= box.x1) {
        box = {x, y, x + 1, y + 1};
      } else {
        box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
        box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
      }
    }
  }
}

bool ClearBounds::Cut(DrawRect& r) const {
  if (!pixels_ || r.w <= 0 || r.h <= 0) return pixels_ == nullptr;
  // The part of the rectangle inside the picture: nothing outside it is ever drawn. Inside it
  // every coordinate fits an int.
  const int x0 = static_cast<int>(std::max<long long>(r.sx, 0));
  const int y0 = static_cast<int>(std::max<long long>(r.sy, 0));
  const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(r.sx) + r.w, stride_));
  const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(r.sy) + r.h, rows_));
  if (x0 >= x1 || y0 >= y1) return false;
  const int c0 = columnOf_[x0], c1 = columnOf_[x1 - 1];
  const int q0 = rowOf_[y0], q1 = rowOf_[y1 - 1];
  if (static_cast<long long>(c1 - c0 + 1) * (q1 - q0 + 1) > kMaxCellsCut) return true;
  int bx0 = x1, by0 = y1, bx1 = x0, by1 = y0;
  for (int q = q0; q <= q1; ++q) {
    for (int cc = c0; cc <= c1; ++cc) {
      const Box& box = boxes_[static_cast<size_t>(q) * columns_ + cc];
      const int l = std::max(box.x0, x0), t = std::max(box.y0, y0);
      const int rr = std::min(box.x1, x1), b = std::min(box.y1, y1);
      if (l >= rr || t >= b) continue;
      bx0 = std::min(bx0, l), by0 = std::min(by0, t);
      bx1 = std::max(bx1, rr), by1 = std::max(by1, b);
    }
  }
  if (bx0 >= bx1 || by0 >= by1) return false;
  // The source moves by as much as the destination: every pixel kept lands where it did. A
  // place past the int range lies past any frame, where nothing is drawn.
  const long long dx = r.dx + (static_cast<long long>(bx0) - r.sx);
  const long long dy = r.dy + (static_cast<long long>(by0) - r.sy);
  if (dx > INT_MAX || dy > INT_MAX) return false;
  r = {static_cast<int>(dx), static_cast<int>(dy), bx1 - bx0, by1 - by0, bx0, by0};
  return true;
}

}  // namespace kb
