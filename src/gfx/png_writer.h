// Writes 8-bit PNG pictures: the frames --snapshot saves, the default skin's pictures and the
// tests' own skins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kb {

using PngPixelFn = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB

// width x height pixels, RGBA with alpha or RGB without (the alpha bytes then carry no
// meaning); 0, or -1 when the file cannot be made or written.
int WritePng(const std::string& path, int width, int height, bool alpha, const PngPixelFn& pixel);

}  // namespace kb
