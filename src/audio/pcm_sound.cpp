#include "audio/pcm_sound.h"

#include <new>

namespace kb {

bool HeapTake(AudioHeap& heap, std::vector<uint8_t>& bytes, uint64_t size) {
  if (size > heap.limitBytes || heap.usedBytes > heap.limitBytes - size) return false;
  try {
    bytes.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  heap.usedBytes += size;
  return true;
}

void HeapGive(AudioHeap& heap, std::vector<uint8_t>& bytes) {
  heap.usedBytes -= std::min<uint64_t>(heap.usedBytes, bytes.size());
  std::vector<uint8_t>().swap(bytes);
}

void AttachBytes(PcmSound& sound, std::vector<uint8_t>&& bytes, uint32_t mark) {
  sound.bytes = std::move(bytes);
  sound.header = WaveHeader{};
  sound.header.data = sound.bytes.empty() ? nullptr : sound.bytes.data();
  sound.header.bufferLength = static_cast<uint32_t>(sound.bytes.size());
  sound.header.flags = kWaveBeginEndLoop;
  sound.header.loops = 1;
  sound.header.user = mark;
  sound.loaded = true;
}

}  // namespace kb
