// The alpha blitters that copy sprites into the frame buffer. None of them ever writes outside
// the frame buffer or reads outside its source sprite; all return 0.
#pragma once

#include <cstdint>

#include "gfx/sprite.h"

namespace kb {

// Plain blit by the blend rule: alpha 255 copies, 0 skips, others blend with alpha byte 0.
int DrawSprite(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy);
// Alpha lowered by fade (clamped to 0..255) and always blended, opaque pixels included.
int DrawFaded(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
              int fade);
// Channels multiplied by mul / 256; a multiplier above 256 spills into the next byte up, so
// callers keep them at most 256.
int DrawTinted(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
               int mulR, int mulG, int mulB);

// Lane drawers: rows clip to the lane; the plain ones clip columns to the lane, the tinted ones
// to the lane's left and the frame's right. The mirrored forms draw the rectangle flipped left
// to right inside [dx, dx + w).
int DrawNote(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx, int sy,
             const LaneViewport& lane);
int DrawNoteMirrored(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx,
                     int sy, const LaneViewport& lane);
int DrawNoteTinted(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h, int sx,
                   int sy, int mulR, int mulG, int mulB, const LaneViewport& lane);
int DrawNoteTintedMirrored(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int w, int h,
                           int sx, int sy, int mulR, int mulG, int mulB, const LaneViewport& lane);

// Nearest-neighbour enlargement of sw x sh to dw x dh with 8.8 fixed-point steps; a step below
// one pixel draws each source pixel once (no shrinking).
int DrawScaled(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int dw, int dh, int sx,
               int sy, int sw, int sh);
int DrawScaledTinted(FrameBuffer& fb, const Sprite& sprite, int dx, int dy, int dw, int dh, int sx,
                     int sy, int sw, int sh, int mulR, int mulG, int mulB, int alphaOffset);

// w x rows pixels from source column sx, rows from 0, channels raised by add, alpha lowered
// by fade; always blended.
int DrawLightened(FrameBuffer& fb, int rows, int dy, int w, const Sprite& sprite, int dx, int sx,
                  int addR, int addG, int addB, int fade);

// Draws w x rows pixels of src from (sx, sy) onto the top-down sprite dest at column 0, row
// destRow, accumulating alpha.
int ComposeSprite(int rows, int w, int destRow, Sprite& dest, const Sprite& src, int sx, int sy);

// The seven swappable slots. Slot 0 is never replaced; the scroll field swaps 1 and 3.
struct BlitTable {
  using ScaledTintedFn = int (*)(FrameBuffer&, const Sprite&, int, int, int, int, int, int, int,
                                 int, int, int, int, int);
  using NoteTintedFn = int (*)(FrameBuffer&, const Sprite&, int, int, int, int, int, int, int, int,
                               int, const LaneViewport&);
  using SpriteFn = int (*)(FrameBuffer&, const Sprite&, int, int, int, int, int, int);
  using NoteFn = int (*)(FrameBuffer&, const Sprite&, int, int, int, int, int, int,
                         const LaneViewport&);
  using ScaledFn = int (*)(FrameBuffer&, const Sprite&, int, int, int, int, int, int, int, int);
  using FadedFn = int (*)(FrameBuffer&, const Sprite&, int, int, int, int, int, int, int);
  using TintedFn = int (*)(FrameBuffer&, const Sprite&, int, int, int, int, int, int, int, int,
                           int);

  ScaledTintedFn drawScaledTinted = nullptr;  // 0
  NoteTintedFn drawNoteTinted = nullptr;      // 1
  SpriteFn drawSprite = nullptr;              // 2
  NoteFn drawNote = nullptr;                  // 3
  ScaledFn drawScaled = nullptr;              // 4
  FadedFn drawFaded = nullptr;                // 5
  TintedFn drawTinted = nullptr;              // 6
};

// The stage's and the select screen's installation: slot 1 the normal tinted lane drawer,
// slot 3 the mirrored plain one.
void InstallBlitTable(BlitTable& table);
// Slots 1 and 3 together: normal drawers for notes from the right, mirrored for the left.
void SetLaneDrawers(BlitTable& table, bool mirrored);

}  // namespace kb
