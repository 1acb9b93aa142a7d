#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/image_loader.h"
#include "platform/bytes.h"
#include "platform/encoding.h"

namespace kb {

namespace {

constexpr char kCannotOpen[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc"
    "\x82\xb9\x82\xf1";
constexpr char kOnly24Or8[] =
    "24 or 8 \x83\x72\x83\x62\x83\x67\x42\x4d\x50\x83\x74\x83\x40\x83"
    "\x43\x83\x8b\x82\xb5\x82\xa9\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82"
    "\xdc\x82\xb9\x82\xf1";

// Header, rows of every allowed picture and a full palette, with room to spare.
constexpr uint64_t kMaxBmpFileBytes =
    54 + 1024 + static_cast<uint64_t>(kMaxImageSide) * ((kMaxImageSide * 3 + 3) & ~3u) + 4096;

bool ReadFile(FILE* file, std::vector<unsigned char>& bytes) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  long size = std::ftell(file);
  if (size < 0 || static_cast<uint64_t>(size) > kMaxBmpFileBytes) return false;
  std::rewind(file);
  bytes.assign(static_cast<size_t>(size), 0);
  return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Fills pixels top row first from the file's bottom-up rows; false when anything does not fit.
bool Decode(const std::vector<unsigned char>& b, std::shared_ptr<uint32_t[]>& pixels,
            BitmapInfo& header, int& width, int& height) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t infoSize = ReadLe32(b, 14);
  const int32_t w = static_cast<int32_t>(ReadLe32(b, 18)),
                h = static_cast<int32_t>(ReadLe32(b, 22));
  const uint16_t bits = ReadLe16(b, 28);
  const uint32_t compression = ReadLe32(b, 30), offset = ReadLe32(b, 10);
  if (bits != 24 && bits != 8) return false;
  if (infoSize < 40 || compression != 0) return false;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
  const uint64_t bytesPerPixel = bits / 8;
  const uint64_t rowSize = (static_cast<uint64_t>(w) * bytesPerPixel + 3) & ~uint64_t{3};
  // Every pixel byte must lie in the file; the last row's padding need not.
  const uint64_t pixelBytes = rowSize * static_cast<uint64_t>(h - 1) + w * bytesPerPixel;
  if (offset > b.size() || pixelBytes > b.size() - offset) return false;

  // The colour table follows the info header and is read by index, whatever count of used
  // colours the header gives; indices whose entry lies past the file are refused.
  const uint64_t paletteAt = 14 + static_cast<uint64_t>(infoSize);
  uint64_t entries = 0;
  if (bits == 8) {
    if (paletteAt > b.size()) return false;
    entries = std::min<uint64_t>(256, (b.size() - paletteAt) / 4);
  }

  auto out = std::make_shared<uint32_t[]>(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    const unsigned char* row = b.data() + offset + rowSize * static_cast<uint64_t>(h - 1 - y);
    uint32_t* to = out.get() + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 24) {
        const unsigned char* p = row + 3 * x;
        to[x] = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
      } else {
        const unsigned index = row[x];
        if (index >= entries) return false;
        const unsigned char* p = b.data() + paletteAt + 4 * index;
        to[x] = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
      }
    }
  }
  std::memcpy(&header.header, b.data() + 14, sizeof(header.header));
  header.header.biSize = 40;
  header.header.biBitCount = 32;
  pixels = std::move(out);
  width = w;
  height = h;
  return true;
}

}  // namespace

int LoadBmp(Platform& platform, const std::string& path, std::shared_ptr<uint32_t[]>& pixels,
            BitmapInfo& header, int& width, int& height) {
  pixels.reset();
  width = height = 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    platform.ShowMessageBox(kCannotOpen, Utf8ToCp932(path));
    return -1;
  }
  std::vector<unsigned char> bytes;
  const bool read = ReadFile(file, bytes);
  std::fclose(file);
  if (!read || !Decode(bytes, pixels, header, width, height)) {
    pixels.reset();
    width = height = 0;
    platform.ShowMessageBox(kOnly24Or8, Utf8ToCp932(path));
    return -2;
  }
  return 0;
}

}  // namespace kb
