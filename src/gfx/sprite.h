// Pictures in memory, the back buffer and the per-player lane rectangles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi.h"

namespace kb {

// The platform's device-independent bitmap header (40 bytes) and its one colour entry.
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows stored top first
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 32;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct BitmapInfo {
  BitmapInfoHeader header;
  uint32_t colours[1] = {0};
};

// Pixels are 0xAARRGGBB with straight alpha. Rows are header.biWidth words apart; several
// sprites may share one buffer (fallback pictures), which lives while any of them holds it.
// pixelCount bounds every read: a header that claims more than the buffer holds is never
// followed past it.
struct Sprite {
  std::shared_ptr<uint32_t[]> pixels;  // null: not loaded, every blitter draws nothing
  BitmapInfo header;
  int32_t width = 0;  // as reported by the loader (a frame's width once cut)
  int32_t height = 0;
  size_t pixelCount = 0;
};

// Zero-filled, top-down (negative header height), width x height.
Sprite MakeSprite(int width, int height);
// Releases the pixels (the buffer goes when its last holder lets go) and clears the sizes.
void ReleaseSprite(Sprite& sprite);

// Stride and readable rows of a sprite's pixels, both 0 when nothing can be read.
struct SourceBounds {
  int stride = 0;
  int rows = 0;
};
SourceBounds BoundsOf(const Sprite& sprite);

// The back buffer: 512 wide; height is the clipping bound set by the window mode (384, 80 or
// 48); the section holds max(height, 80) rows. Its alpha bytes carry no meaning.
struct FrameBuffer {
  // The context points into the section: moving keeps that buffer, a copy would not.
  FrameBuffer() = default;
  FrameBuffer(FrameBuffer&&) = default;
  FrameBuffer& operator=(FrameBuffer&&) = default;
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  int width = 512;
  int height = 384;
  std::vector<uint32_t> section;
  DeviceContext dc;  // selected on the section: the target of the platform's drawing
};

constexpr int kFrameWidth = 512;
// Creates the section for the current height and selects it into the context.
void CreateFrameBuffer(FrameBuffer& frame, int height);

struct LaneViewport {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width = 0, height = 0;
  int32_t hitX = 0;     // from the lane's left edge
  int32_t centreY = 0;  // from the lane's top
};
using LaneViewports = std::array<LaneViewport, 2>;

}  // namespace kb
