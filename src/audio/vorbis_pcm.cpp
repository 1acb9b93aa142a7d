#include "audio/vorbis_pcm.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kb {
namespace {

struct Weight {
  float left;
  float right;
};

constexpr float kSide = 0.70710678f;  // -3 dB: a centre or surround channel heard on both sides

// The Vorbis channel order for 3 to 8 channels; the low-frequency channel is left out, as
// stereo speakers cannot carry it. Beyond 8 the order is the file's own: even left, odd right.
Weight WeightOf(int channels, int index) {
  constexpr Weight L{1, 0}, R{0, 1}, C{kSide, kSide}, SL{kSide, 0}, SR{0, kSide}, BC{0.5f, 0.5f},
      LFE{0, 0};
  static const std::array<std::vector<Weight>, 9> kOrders = {{
      {},
      {},
      {},
      {L, C, R},
      {L, R, SL, SR},
      {L, C, R, SL, SR},
      {L, C, R, SL, SR, LFE},
      {L, C, R, SL, SR, BC, LFE},
      {L, C, R, SL, SR, SL, SR, LFE},
  }};
  if (channels < static_cast<int>(kOrders.size())) return kOrders[channels][index];
  return index % 2 == 0 ? L : R;
}

int16_t Clamped(float v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

uint16_t PlayedChannels(int fileChannels) {
  return static_cast<uint16_t>(std::clamp(fileChannels, 0, 2));
}

void MixDownToStereo(const int16_t* in, size_t frames, int channels, int16_t* out) {
  std::vector<Weight> weights(static_cast<size_t>(channels));
  float leftSum = 0, rightSum = 0;
  for (int c = 0; c < channels; ++c) {
    weights[c] = WeightOf(channels, c);
    leftSum += weights[c].left;
    rightSum += weights[c].right;
  }
  for (size_t f = 0; f < frames; ++f) {
    float left = 0, right = 0;
    for (int c = 0; c < channels; ++c) {
      left += weights[c].left * in[f * channels + c];
      right += weights[c].right * in[f * channels + c];
    }
    out[2 * f] = Clamped(left / leftSum);
    out[2 * f + 1] = Clamped(right / rightSum);
  }
}

long ReadPlayedPcm(OggVorbis_File* vf, int fileChannels, uint8_t* into, int32_t max,
                   std::vector<int16_t>& scratch) {
  int bitstream = 0;
  if (fileChannels <= 2)
    return ov_read(vf, reinterpret_cast<char*>(into), max, 0, 2, 1, &bitstream);
  const size_t frames = static_cast<size_t>(std::max(0, max)) / 4;
  if (frames == 0) return 0;
  scratch.resize(frames * static_cast<size_t>(fileChannels));
  const long n = ov_read(vf, reinterpret_cast<char*>(scratch.data()),
                         static_cast<int>(scratch.size() * 2), 0, 2, 1, &bitstream);
  if (n <= 0) return n;
  // ov_read gives whole frames of the current link, whose channel count may differ from the
  // first one's in a chained file: only whole frames of the expected count are mixed.
  const size_t got = static_cast<size_t>(n) / 2 / static_cast<size_t>(fileChannels);
  std::vector<int16_t> stereo(got * 2);
  MixDownToStereo(scratch.data(), got, fileChannels, stereo.data());
  std::memcpy(into, stereo.data(), got * 4);
  return static_cast<long>(got * 4);
}

}  // namespace kb
