// libFuzzer target: one input is written as a .bmp and a .png file and read by LoadBmp and
// DecodePng; whatever the bytes, neither may crash, leak or read outside the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx/image_loader.h"
#include "platform/fake/fake_platform.h"
#include "scratch_file.h"

namespace {

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFile bmpFile("image.bmp"), pngFile("image.png");
  const std::string& bmp = bmpFile.path;
  const std::string& png = pngFile.path;
  kb::FakePlatform platform;
  WriteInput(bmp, data, size);
  std::shared_ptr<uint32_t[]> pixels;
  kb::BitmapInfo header;
  int w = 0, h = 0;
  if (kb::LoadBmp(platform, bmp, pixels, header, w, h) == 0) {
    uint32_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) sum += pixels[i];  // all readable
    if (platform.messageBoxes.size() != 0 || sum == 0xFFFFFFFF) __builtin_trap();
  } else if (platform.messageBoxes.size() != 1 || pixels) {
    __builtin_trap();  // every refusal says so once and leaves no pixels
  }
  WriteInput(png, data, size);
  if (kb::DecodePng(png, pixels, w, h) == 0) {
    if (!pixels || w <= 0 || h <= 0 || w > kb::kMaxImageSide || h > kb::kMaxImageSide)
      __builtin_trap();
    volatile uint32_t last = pixels[static_cast<size_t>(w) * h - 1];
    (void)last;
  } else if (pixels || w != 0 || h != 0) {
    __builtin_trap();
  }
  return 0;
}
