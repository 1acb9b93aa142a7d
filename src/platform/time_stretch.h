// Time-stretching of 16-bit PCM: the music of a slowed practice play keeps its pitch.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kb {

// The same stretch piece by piece, for a streamed song: samples go in as they are decoded and
// come out as far as the stretch has made them.
class PcmStretcher {
 public:
  PcmStretcher(int channels, uint32_t sampleRate, double tempo);
  ~PcmStretcher();
  PcmStretcher(const PcmStretcher&) = delete;
  PcmStretcher& operator=(const PcmStretcher&) = delete;
  void Put(std::span<const int16_t> interleaved);
  // The song's data has ended: what the stretch still holds is let out.
  void Flush();
  // Up to out.size() / channels frames into out; the frames given.
  size_t Take(std::span<int16_t> out);

 private:
  struct Impl;
  Impl* impl_;
  int channels_;
};

// The interleaved samples played at `tempo` times their speed (0.5 lasts twice as long) with the
// pitch unchanged; about frames / tempo frames come out. A sound at time t starts between
// t / tempo - 20 ms x (1 / tempo - 1) and t / tempo. A tempo of 1 returns the input.
std::vector<int16_t> StretchPcm16(std::span<const int16_t> interleaved, int channels,
                                  uint32_t sampleRate, double tempo);

}  // namespace kb
