#include <png.h>

#include <cstdio>
#include <cstring>

#include "gfx/image_loader.h"

namespace kb {

namespace {

// The only frame that holds libpng's recovery point: no C++ objects live in it.
bool ReadWholePng(FILE* file, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_GRAY_TO_RGB,
               nullptr);
  return true;
}

void Silent(png_structp, png_const_charp) {}
void Fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

}  // namespace

int DecodePng(const std::string& path, std::shared_ptr<uint32_t[]>& pixels, int& width,
              int& height) {
  pixels.reset();
  width = height = 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silent);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  int result = -1;
  if (png && info && ReadWholePng(file, png, info)) {
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    png_bytepp rows = png_get_rows(png, info);
    const bool rgba = rowBytes == 4 * static_cast<size_t>(w);
    const bool rgb = rowBytes == 3 * static_cast<size_t>(w);
    if (rows && w > 0 && h > 0 && (rgba || rgb)) {
      auto out = std::make_shared<uint32_t[]>(static_cast<size_t>(w) * h);
      for (png_uint_32 y = 0; y < h; ++y) {
        const png_bytep row = rows[y];
        uint32_t* to = out.get() + static_cast<size_t>(y) * w;
        for (png_uint_32 x = 0; x < w; ++x) {
          const png_bytep p = row + x * (rgba ? 4 : 3);
          const uint32_t a = rgba ? p[3] : 255;
          to[x] =
              a << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
      }
      pixels = std::move(out);
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      result = 0;
    }
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::fclose(file);
  return result;
}

}  // namespace kb
