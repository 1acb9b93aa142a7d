// libFuzzer target for the WAV reader: any byte image must parse without reading outside it,
// and the samples it points at must copy (and convert) within the image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/wav_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copy so the sanitizer sees the image's exact end.
  std::vector<uint8_t> image(data, data + size);
  std::span<const uint8_t> file(image.data(), image.size());
  for (double factor : {1.0, 0.25}) {
    kb::WavLayout w = kb::ParseWav(file, factor);
    if (w.code != kb::kWavOk) continue;
    if (w.dataOffset + w.dataLength > image.size()) __builtin_trap();
    kb::AudioHeap heap;
    std::vector<uint8_t> out;
    kb::CopyWavSamples(file, w, size % 7, heap, out);
  }
  return 0;
}
