// Sample buffers and the files they become: 16-bit PCM WAV, and Ogg Vorbis through
// libvorbisenc with a fixed stream serial, so the same samples give the same bytes.
#pragma once

#include <string>
#include <vector>

namespace gen {

constexpr int kRate = 44100;

// Fades the tail to silence, peak-normalises to the level (dBFS) and writes mono 16-bit PCM.
void WriteWav(const std::string& path, std::vector<float> samples, float peakDb);
// Mono samples at the rate.
bool WriteOgg(const std::string& path, const std::vector<float>& samples, int rate, float quality);

// A fixed noise source: the same sequence on every run.
struct Noise {
  unsigned state = 12345;
  float Next() {
    state = state * 1103515245u + 12345u;
    return ((state >> 9) & 0xFFFF) / 32768.0f - 1.0f;
  }
};

// A two-pole band pass (RBJ biquad), retunable per sample.
struct BandPass {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float Run(float x, float centre, float q);
};

}  // namespace gen
