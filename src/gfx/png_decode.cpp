#include <png.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/image_loader.h"

namespace kb {

namespace {

// Blue, green, red, alpha bytes read as one word are 0xAARRGGBB only on little-endian hosts.
static_assert(std::endian::native == std::endian::little);

// Whole PNG files are read first; beyond this they are refused.
constexpr long kMaxPngFileBytes = 256L << 20;

struct MemoryInput {
  const unsigned char* data;
  size_t size;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "read past the end");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}

// Every chunk's declared length must fit in what is left of the file, so no allocation of the
// decoder can follow a forged length.
bool ChunksFit(const std::vector<unsigned char>& b) {
  if (b.size() < 8 || png_sig_cmp(b.data(), 0, 8) != 0) return false;
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint64_t length =
        static_cast<uint64_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    if (length > b.size() - at - 12) return false;
    if (std::memcmp(&b[at + 4], "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}

void Silent(png_structp, png_const_charp) {}
void Fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// The frames that hold libpng's recovery point (ReadHeader, ReadPixels): no C++ objects live
// in them.

// Up to the first row, with every picture turned into 8-bit blue, green, red, alpha bytes
// (opaque alpha added where the file has none): in memory each pixel is then the word
// 0xAARRGGBB, so rows are read straight into the picture.
bool ReadHeader(MemoryInput* input, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, input, ReadFromMemory);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_chunk_cache_max(png, 1000);
  // Text, profiles and other extras are skipped unread: the picture needs none of them.
  static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = size >= 0 && size <= kMaxPngFileBytes;
  if (ok) {
    std::rewind(file);
    bytes.assign(static_cast<size_t>(size), 0);
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok;
}

}  // namespace

int DecodePng(const std::string& path, std::shared_ptr<uint32_t[]>& pixels, int& width,
              int& height) {
  pixels.reset();
  width = height = 0;
  std::vector<unsigned char> bytes;
  if (!ReadFile(path, bytes) || !ChunksFit(bytes)) return -1;
  MemoryInput input{bytes.data(), bytes.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silent);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  int result = -1;
  if (png && info && ReadHeader(&input, png, info)) {
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w > 0 && h > 0 && png_get_rowbytes(png, info) == 4 * static_cast<size_t>(w)) {
      auto out = std::make_shared_for_overwrite<uint32_t[]>(static_cast<size_t>(w) * h);
      std::vector<png_bytep> rows(h);
      for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<png_bytep>(out.get() + static_cast<size_t>(y) * w);
      if (ReadPixels(png, info, rows.data())) {
        pixels = std::move(out);
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        result = 0;
      }
    }
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  return result;
}

}  // namespace kb
