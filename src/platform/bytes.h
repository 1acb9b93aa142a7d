// Little-endian reads from a file image held in memory (WAV and BMP headers). Bytes past the
// end of the image read as 0, so a short file can never be read outside.
#pragma once

#include <cstdint>
#include <span>

namespace kb {

inline uint16_t ReadLe16(std::span<const uint8_t> bytes, uint64_t at) {
  uint16_t v = 0;
  for (uint64_t i = 0; i < 2; ++i)
    if (at + i < bytes.size()) v = static_cast<uint16_t>(v | bytes[at + i] << (8 * i));
  return v;
}

inline uint32_t ReadLe32(std::span<const uint8_t> bytes, uint64_t at) {
  return ReadLe16(bytes, at) | uint32_t{ReadLe16(bytes, at + 2)} << 16;
}

}  // namespace kb
