/*
 * Hands out and takes back sample buffers against one atomic byte count, then attaches a filled
 * buffer to a sound. The count is raised before the allocation and lowered by the vector's size,
 * so a vector must keep its size between taking and giving.
 */
#include "audio/pcm_sound.h"

#include <algorithm>
#include <new>

namespace kb {

bool HeapTake(AudioHeap& heap, std::vector<uint8_t>& bytes, uint64_t size) {
  uint64_t used = heap.usedBytes.load();
  do {
    // Subtracting from the limit avoids a wrapping sum: limit 100, used 70, size 40 compares 70
    // with 60 and refuses.
    if (size > heap.limitBytes || used > heap.limitBytes - size) return false;
  } while (!heap.usedBytes.compare_exchange_weak(used, used + size));
  try {
    bytes.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    heap.usedBytes.fetch_sub(size);
    return false;
  }
  return true;
}

void HeapGive(AudioHeap& heap, std::vector<uint8_t>& bytes) {
  const uint64_t n = bytes.size();
  uint64_t used = heap.usedBytes.load();
  while (!heap.usedBytes.compare_exchange_weak(used, used - std::min(used, n))) {
  }
  // Swapping with an empty vector frees the storage, which clear() would keep.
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
