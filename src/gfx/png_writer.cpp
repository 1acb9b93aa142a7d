/*
 * Pulls pixels from a callback, top row first, and hands them to libpng a row at a time, so no
 * whole picture is held here. A guard object closes the file on each return, while the libpng
 * structures are destroyed explicitly.
 */
#include "gfx/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace kb {
namespace {

struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

int WritePng(const std::string& path, int width, int height, bool alpha, const PngPixelFn& pixel) {
  // Tested before the open, because "wb" would already have emptied an existing file.
  if (width <= 0 || height <= 0) return -1;
  FileCloser out{std::fopen(path.c_str(), "wb")};
  if (!out.file) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return -1;
  png_infop info = png_create_info_struct(png);
  const int channels = alpha ? 4 : 3;
  // Built before the jump point, so a jump back from libpng skips no destructor and the return
  // frees it.
  std::vector<png_byte> row(static_cast<size_t>(width) * channels);
  // libpng reports a write error by jumping back here.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return -1;
  }
  png_init_io(png, out.file);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_byte* to = row.data();
    for (int x = 0; x < width; ++x, to += channels) {
      const uint32_t p = pixel(x, y);
      // Shifts give red, green, blue, alpha on hosts of either byte order: 0x80FF2010 is stored as
      // FF 20 10 80.
      to[0] = static_cast<png_byte>(p >> 16);
      to[1] = static_cast<png_byte>(p >> 8);
      to[2] = static_cast<png_byte>(p);
      if (alpha) to[3] = static_cast<png_byte>(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 0;
}

}  // namespace kb
