/*
 * Reads pictures by name and supplies the pixel-buffer operations the other load steps build on:
 * releasing, tinting, copying and cutting. Sprites share their pixels through a shared_ptr, so
 * copying a Sprite does not copy its picture. Large buffers can pass from one load to the next:
 * KeepRebuiltBuffers puts them into a pool, and MakeSpriteForOverwrite takes one back once the
 * pool is its only holder.
 */
#include "skin/skin_load.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "gfx/image_loader.h"
#include "platform/encoding.h"

namespace kb::skin {

bool Loader::Load(std::string_view name, Sprite& sprite, std::string* brokenFile) const {
  int w = 0, h = 0;
  std::string found;
  // A result of 0 without pixels means a file was found but not read. Only then is brokenFile
  // written, so a caller can tell a broken file from a missing one by whether its string is still
  // empty.
  if (LoadImageByName(paths, platform, name, sprite, w, h, &found) != 0) return false;
  if (!sprite.pixels) {
    ReleaseSprite(sprite);
    if (brokenFile) *brokenFile = found;
    return false;
  }
  return true;
}

void Loader::Message(std::string_view utf8) const {
  platform.ShowMessageBox(Utf8ToCp932(utf8), "");
}

void Drop(Sprite& sprite, bool keepWidth) {
  const int w = sprite.width, h = sprite.height;
  ReleaseSprite(sprite);
  if (keepWidth) {
    sprite.width = w;
    sprite.height = h;
  }
}

namespace {
uint32_t Scale(uint32_t channel, double factor) {
  // The range is checked on the double, before the cast, because converting an out-of-range value
  // is undefined. 200 * 1.5 = 300 gives 255, and 101 * 0.5 = 50.5 gives 50.
  const double v = channel * factor;
  if (!(v > 0)) return 0;  // negative factors (and NaN) clamp to 0
  return v >= 255 ? 255u : static_cast<uint32_t>(v);
}
}  // namespace

void Tint(Sprite& sprite, const Colour& colour) {
  if (!sprite.pixels) return;
  uint32_t* p = sprite.pixels.get();
  for (size_t i = 0; i < sprite.pixelCount; ++i) {
    const uint32_t s = p[i];
    if ((s >> 24) == 0) continue;
    p[i] = (s & 0xFF000000u) | (Scale((s >> 16) & 0xFF, colour.red) << 16) |
           (Scale((s >> 8) & 0xFF, colour.green) << 8) | Scale(s & 0xFF, colour.blue);
  }
}

Sprite DeepCopy(const Sprite& sprite) {
  Sprite copy = sprite;
  if (!sprite.pixels) return copy;
  copy.pixels = std::make_shared<uint32_t[]>(sprite.pixelCount);
  std::memcpy(copy.pixels.get(), sprite.pixels.get(), sprite.pixelCount * sizeof(uint32_t));
  return copy;
}

void BufferPool::Keep(const Sprite& sprite) {
  if (sprite.pixels && sprite.pixelCount > 0) spares_.push_back({sprite.pixelCount, sprite.pixels});
}

std::shared_ptr<uint32_t[]> BufferPool::Take(size_t count) {
  for (Spare& spare : spares_) {
    // Only this pool holds it: no sprite of the old skin, nor a frame being drawn, sees it.
    if (spare.count != count || !spare.pixels || spare.pixels.use_count() != 1) continue;
    // Emptying the entry keeps the same buffer from being handed out twice; later calls skip it by
    // its null pointer.
    return std::exchange(spare.pixels, nullptr);
  }
  return nullptr;
}

// The pool's references are extra ones while the skin lives, so Take passes these buffers over
// until the skin and its other holders let go.
void KeepRebuiltBuffers(const Skin& skin, BufferPool& pool) {
  pool.Keep(skin.scrollFieldCache);
  for (const Sprite& bg : skin.background.bg) pool.Keep(bg);
}

Sprite MakeSpriteForOverwrite(int width, int height, BufferPool* pool) {
  Sprite sprite;
  if (width <= 0 || height <= 0) return sprite;
  sprite.pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (pool) sprite.pixels = pool->Take(sprite.pixelCount);
  if (!sprite.pixels) sprite.pixels = std::make_shared_for_overwrite<uint32_t[]>(sprite.pixelCount);
  sprite.header.header.biWidth = width;
  // A negative height marks the rows as stored top-down.
  sprite.header.header.biHeight = -height;
  sprite.width = width;
  sprite.height = height;
  return sprite;
}

void CopyRectInto(const Sprite& source, int x, int y, int width, int rows, uint32_t* out) {
  if (width <= 0) return;
  const SourceBounds b = BoundsOf(source);
  // Columns [c0, c1) of each output row fall inside the source (none when it has no pixels).
  const int c0 = std::clamp(-x, 0, width);
  // With a stride of 100 and width 50, x = -10 gives columns [10, 50), x = 80 gives [0, 20), and x
  // = 120 gives none, so the rows are filled with 0.
  const int c1 = std::max(
      c0, static_cast<int>(std::clamp<long long>(static_cast<long long>(b.stride) - x, 0, width)));
  for (int r = 0; r < rows; ++r) {
    uint32_t* dst = out + static_cast<size_t>(r) * width;
    const int sy = y + r;
    if (sy < 0 || sy >= b.rows || c0 == c1) {
      std::fill(dst, dst + width, 0u);
      continue;
    }
    const uint32_t* src = source.pixels.get() + static_cast<size_t>(sy) * b.stride + (x + c0);
    std::fill(dst, dst + c0, 0u);
    std::copy(src, src + (c1 - c0), dst + c0);
    std::fill(dst + c1, dst + width, 0u);
  }
}

Sprite CopyRect(const Sprite& source, int x, int y, int width, int rows) {
  Sprite out = MakeSpriteForOverwrite(width, rows);
  if (out.pixels) CopyRectInto(source, x, y, width, rows, out.pixels.get());
  return out;
}

}  // namespace kb::skin
