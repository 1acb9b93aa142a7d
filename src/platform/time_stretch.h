// Time-stretching of 16-bit PCM: the music of a slowed practice play keeps its pitch.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kb {

// The interleaved samples played at `tempo` times their speed (0.5 lasts twice as long) with the
// pitch unchanged; about frames / tempo frames come out. A sound at time t starts between
// t / tempo - 20 ms x (1 / tempo - 1) and t / tempo. A tempo of 1 returns the input.
std::vector<int16_t> StretchPcm16(std::span<const int16_t> interleaved, int channels,
                                  uint32_t sampleRate, double tempo);

}  // namespace kb
