// A loaded sound: the buffer record with its format, the bytes owned by the record, and the
// audio heap that accounts for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/wave_out.h"

namespace kb {

// Ownership marks kept in WaveHeader::user.
constexpr uint32_t kOwnsDevice = 0;
constexpr uint32_t kReleased = 1;
constexpr uint32_t kSharesDevice = 2;

// Stands for the private heap of sample buffers: allocations are counted against a limit so
// that running out is a tested path; destroying it means releasing every buffer at once.
// The preview thread reopens its stream while the main thread may load sounds: the count is
// shared.
struct AudioHeap {
  bool created = false;
  uint64_t limitBytes = uint64_t{1} << 32;
  std::atomic<uint64_t> usedBytes{0};
};

struct PcmSound {
  WaveHeader header;
  PcmFormat format;
  std::vector<uint8_t> bytes;  // header.data points here
  bool loaded = false;         // holds data (possibly none) until released and freed
  bool Empty() const { return !loaded; }
};

// A rate divided by the play-speed factor, truncated; saturates instead of overflowing.
inline uint32_t RateForSpeed(double rate, double factor) {
  const double v = rate / factor;
  return v >= 4294967295.0 ? 4294967295u : v <= 0 ? 0u : static_cast<uint32_t>(v);
}

// A length or time in ms, truncated; saturates at the int32 range instead of overflowing.
inline int32_t SaturatedMs(double v) {
  return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

// Takes zero-filled bytes from the heap; false when it cannot give them.
bool HeapTake(AudioHeap& heap, std::vector<uint8_t>& bytes, uint64_t size);
void HeapGive(AudioHeap& heap, std::vector<uint8_t>& bytes);

// Makes the record own `bytes` as its data (flags 12, one loop, the given mark).
void AttachBytes(PcmSound& sound, std::vector<uint8_t>&& bytes, uint32_t mark);

}  // namespace kb
