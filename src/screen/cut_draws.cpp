// Draws cut to the visible pixels of their pictures: a clear source pixel leaves the frame as it
// is under every blend rule these use, so only the cut rectangle need be walked.
#include "screen/frame_parts.h"

namespace kb::screen {

const ClearBounds& MeasuredBounds(ClearBounds& kept, const Sprite& s) {
  if (!kept.MeasuredOn(s, s.width, s.height)) kept.Measure(s, s.width, s.height);
  return kept;
}

void DrawCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r) {
  if (b.Cut(r)) DrawSprite(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy);
}

void DrawCentredCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, int x, int y, int sx,
                    int sy, int w, int h) {
  if (!s.pixels || w <= 0 || h <= 0) return;
  DrawCut(fb, b, s, {x - w / 2, y - h / 2, w, h, sx, sy});
}

void DrawFadedCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r, int fade) {
  if (b.Cut(r)) DrawFaded(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, fade);
}

void DrawFadedCentredCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, int x, int y,
                         int fade) {
  DrawFadedCut(fb, b, s, {x - s.width / 2, y - s.height / 2, s.width, s.height, 0, 0}, fade);
}

void DrawNoteCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r,
                 const LaneViewport& lane) {
  if (b.Cut(r)) DrawNote(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, lane);
}

void DrawNoteTintedCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r, int mulR,
                       int mulG, int mulB, const LaneViewport& lane) {
  if (b.Cut(r)) DrawNoteTinted(fb, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, mulR, mulG, mulB, lane);
}

}  // namespace kb::screen
