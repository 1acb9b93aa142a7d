#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/image_loader.h"

namespace kb {

namespace {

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

// The only frame that holds libpng's recovery point: no C++ objects live in it.
bool ReadWholePng(MemoryInput* input, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, input, ReadFromMemory);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_chunk_cache_max(png, 1000);
  // Text, profiles and other extras are skipped unread: the picture needs none of them.
  static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_GRAY_TO_RGB,
               nullptr);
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
  if (png && info && ReadWholePng(&input, png, info)) {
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
  return result;
}

}  // namespace kb
