// Writes tiny PNG and BMP files for the image loader tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kb::test {

// rows: height rows of packed samples for the colour type and bit depth.
inline void WritePng(const std::string& path, int width, int height, int colourType, int bitDepth,
                     const std::vector<std::vector<uint8_t>>& rows,
                     const std::vector<png_color>& palette = {}) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bottom-up BMP: bits 24 (pixels as B, G, R triples) or 8 (indices, palette of BGRX entries).
// rowsTopFirst holds the unpadded bytes of each row, top row first.
inline std::vector<uint8_t> MakeBmp(int width, int bits,
                                    const std::vector<std::vector<uint8_t>>& rowsTopFirst,
                                    const std::vector<uint32_t>& palette = {}) {
  const int height = static_cast<int>(rowsTopFirst.size());
  const size_t rowSize = (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t{3};
  const size_t offset = 54 + 4 * palette.size();
  std::vector<uint8_t> b(offset + rowSize * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, static_cast<uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bits);
  Put32(b, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + 4 * i, palette[i]);
  for (int y = 0; y < height; ++y) {
    const auto& row = rowsTopFirst[y];
    std::copy(row.begin(), row.end(), b.begin() + offset + rowSize * (height - 1 - y));
  }
  return b;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kb::test
