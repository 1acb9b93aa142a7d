// A small seeded generator of uniform values 0..32767 for the play (autoplay's misses, the
// shuffle): the same seed gives the same run, which the tests and the simulator rely on.
#pragma once

#include <cstdint>

namespace kb {

struct Random15Generator {
  uint32_t state = 1;
  uint16_t Next() {
    state = state * 214013u + 2531011u;
    return static_cast<uint16_t>((state >> 16) & 0x7FFF);
  }
};

}  // namespace kb
