// Writes small RGBA pictures for the tests' own skins and frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gfx/png_writer.h"

namespace kb::test {

using PixelFn = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB

// false when the file cannot be made.
inline bool WriteRgbaPng(const std::string& path, int width, int height, const PixelFn& pixel) {
  return WritePng(path, width, height, true, pixel) == 0;
}

}  // namespace kb::test
