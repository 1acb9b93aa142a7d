// The record of where the HUD drew its elements: each element's visible pixels, so that a
// picture's clear margins never count as covering a neighbour.
#include <algorithm>

#include "screen/frame_parts.h"

namespace kb::screen {

void MarkDrawn(FrameContext& c, HudPart part, int p, const Sprite& s, Cell cell, int x, int y,
               int w, int h) {
  if (!c.state.hud.enabled || !s.pixels || cell.w <= 0 || cell.h <= 0) return;
  const SourceBounds src = BoundsOf(s);
  // Faint edge pixels (under an eighth of full cover) are not counted as drawn.
  constexpr uint32_t kSeen = 32;
  int left = cell.w, top = cell.h, right = -1, bottom = -1;
  for (int row = 0; row < cell.h; ++row) {
    const int sy = cell.y + row;
    if (sy < 0 || sy >= src.rows) continue;
    const uint32_t* line = s.pixels.get() + static_cast<size_t>(sy) * src.stride;
    for (int col = 0; col < cell.w; ++col) {
      const int sx = cell.x + col;
      if (sx < 0 || sx >= src.stride || (line[sx] >> 24) < kSeen) continue;
      left = std::min(left, col);
      right = std::max(right, col);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  if (right < 0) return;
  // Scaled with the cell onto the placed rectangle.
  const int x0 = x + left * w / cell.w, x1 = x + ((right + 1) * w + cell.w - 1) / cell.w;
  const int y0 = y + top * h / cell.h, y1 = y + ((bottom + 1) * h + cell.h - 1) / cell.h;
  c.state.hud.Add(part, p, x0, y0, x1 - x0, y1 - y0);
}

}  // namespace kb::screen
