// The WAV reader on arbitrary bytes: parsing never reads outside the image, a file that parses
// gives a layout inside it, and loading it whole or as a preview neither crashes nor leaks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "audio/wav_loader.h"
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
  static const ScratchFile file("sound.wav");
  const std::string& path = file.path;
  // The first bytes pick a play-speed factor and a preview start, as speed-ups and previews do.
  static constexpr double kFactors[] = {1.0, 0.5, 1.5, 2.0, 4.0, 0.25};
  const double factor = size ? kFactors[data[0] % 6] : 1.0;
  const int32_t skipMs = size > 1 ? int32_t{data[1]} * 40 : 0;
  const kb::WavLayout layout = kb::ParseWav(std::span<const uint8_t>(data, size), factor);
  if (layout.code == kb::kWavOk &&
      (layout.dataOffset > size || layout.dataLength > size - layout.dataOffset)) {
    std::abort();
  }
  WriteInput(path, data, size);
  kb::FakePlatform platform;
  kb::AudioHeap heap;
  heap.limitBytes = uint64_t{1} << 26;
  for (bool preview : {false, true}) {
    kb::PcmSound sound;
    kb::WaveHandle device = 0;
    const int code = preview ? kb::loadPreviewWav(platform, heap, factor, path, skipMs, sound)
                             : kb::loadWav(platform, heap, factor, path, sound);
    if (code == kb::kWavOk && sound.bytes.size() != sound.header.bufferLength) std::abort();
    kb::releaseSound(nullptr, heap, sound, device);
    if (heap.usedBytes.load() != 0) std::abort();
  }
  return 0;
}
