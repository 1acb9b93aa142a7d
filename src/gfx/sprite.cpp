/*
 * Allocates and releases picture buffers, works out how many rows of one can be read, and prepares
 * the back buffer. Readable bounds come from the header and pixel count, not from the sprite's own
 * width and height.
 */
#include "gfx/sprite.h"

#include <algorithm>
#include <cstdlib>

namespace kb {

Sprite MakeSprite(int width, int height) {
  Sprite sprite;
  if (width <= 0 || height <= 0) return sprite;
  sprite.pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  sprite.pixels = std::make_shared<uint32_t[]>(sprite.pixelCount);
  sprite.header.header.biWidth = width;
  sprite.header.header.biHeight = -height;
  sprite.width = width;
  sprite.height = height;
  return sprite;
}

void ReleaseSprite(Sprite& sprite) {
  sprite.pixels.reset();
  sprite.pixelCount = 0;
  sprite.width = 0;
  sprite.height = 0;
}

SourceBounds BoundsOf(const Sprite& sprite) {
  const int stride = sprite.header.header.biWidth;
  if (!sprite.pixels || stride <= 0) return {};
  // Widened first, as the lowest 32-bit height has no positive int. With stride 4, 10 pixels and
  // height -3, only 2 whole rows are held, so 2 is returned.
  const long long claimed = std::llabs(static_cast<long long>(sprite.header.header.biHeight));
  const long long held = static_cast<long long>(sprite.pixelCount / static_cast<size_t>(stride));
  return {stride, static_cast<int>(std::min(claimed, held))};
}

void CreateFrameBuffer(FrameBuffer& frame, int height) {
  frame.width = kFrameWidth;
  frame.height = height;
  frame.section.assign(static_cast<size_t>(kFrameWidth) * std::max(height, 80), 0);
  // Must follow the assign, which may move the buffer.
  SelectBitmap(frame.dc, frame.section.data(), kFrameWidth, std::max(height, 80));
}

}  // namespace kb
