#include "skin/skin_load.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gfx/image_loader.h"
#include "platform/encoding.h"

namespace kb::skin {

bool Loader::Load(std::string_view name, Sprite& sprite, std::string* brokenFile) const {
  int w = 0, h = 0;
  std::string found;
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

Sprite CopyRect(const Sprite& source, int x, int y, int width, int rows) {
  Sprite out = MakeSprite(width, rows);
  const SourceBounds b = BoundsOf(source);
  if (!out.pixels || b.stride == 0) return out;
  for (int r = 0; r < rows; ++r) {
    const int sy = y + r;
    if (sy < 0 || sy >= b.rows) continue;
    for (int c = 0; c < width; ++c) {
      const int sx = x + c;
      if (sx < 0 || sx >= b.stride) continue;
      out.pixels[static_cast<size_t>(r) * width + c] =
          source.pixels[static_cast<size_t>(sy) * b.stride + sx];
    }
  }
  return out;
}

}  // namespace kb::skin
