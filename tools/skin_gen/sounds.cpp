// The drum sounds and the combo chimes, synthesised.
#include <cmath>
#include <string>
#include <vector>

#include "audio_out.h"

namespace gen {
namespace {

constexpr float kTwoPi = 2 * static_cast<float>(M_PI);

std::vector<float> Silence(float seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f);
}

// Starts from silence: a 1 ms fade-in, so no click at the first sample.
void FadeIn(std::vector<float>& s) {
  const size_t n = kRate / 1000;
  for (size_t i = 0; i < n && i < s.size(); ++i) s[i] *= static_cast<float>(i) / n;
}

// A pitched membrane: a sine falling from f0 to f1 over the sweep, a noise transient, a decay.
std::vector<float> Membrane(float f0, float f1, float sweep, float decay, float length, float body,
                            unsigned seed) {
  std::vector<float> s = Silence(length);
  Noise noise{seed};
  BandPass click;
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float f = f1 + (f0 - f1) * std::exp(-t / (sweep / 3));
    phase += kTwoPi * f / kRate;
    const float env = std::exp(-t / decay);
    float v = std::sin(phase) * env + body * std::sin(2 * phase + 0.3f) * env * env;
    if (t < 0.003f) v += 0.5f * click.Run(noise.Next(), 1800, 0.8f) * (1 - t / 0.003f);
    s[i] = v;
  }
  FadeIn(s);
  return s;
}

// A rim click: a short band-passed noise burst and a quick tone.
std::vector<float> Rim(float decay, float length, float tone, unsigned seed) {
  std::vector<float> s = Silence(length);
  Noise noise{seed};
  BandPass bp;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float burst = t < 0.002f ? 1.0f : std::exp(-(t - 0.002f) / 0.006f);
    float v = 1.6f * bp.Run(noise.Next(), 2500, 1.2f) * burst;
    v += tone * std::sin(kTwoPi * 1100 * t) * std::exp(-t / decay);
    v += 0.3f * tone * std::sin(kTwoPi * 1750 * t) * std::exp(-t / (decay * 0.6f));
    s[i] = v;
  }
  FadeIn(s);
  return s;
}

// A pop: a burst of noise whose band falls from hi to lo, with a low thump.
std::vector<float> Pop(float hi, float lo, float thump, float length, unsigned seed) {
  std::vector<float> s = Silence(length);
  Noise noise{seed};
  BandPass bp;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float centre = lo + (hi - lo) * std::exp(-t / 0.04f);
    float v = 2.0f * bp.Run(noise.Next(), centre, 1.0f) * std::exp(-t / 0.05f);
    v += thump * std::sin(kTwoPi * (90 + 80 * std::exp(-t / 0.02f)) * t) * std::exp(-t / 0.06f);
    s[i] = v;
  }
  FadeIn(s);
  return s;
}

// A festival chime: a quick rising arpeggio of bell tones.
std::vector<float> Chime(float root, int notes, float length) {
  std::vector<float> s = Silence(length);
  static const float kSteps[] = {1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f};
  for (int n = 0; n < notes; ++n) {
    const size_t start = static_cast<size_t>(n * 0.07f * kRate);
    const float f = root * kSteps[n % 6];
    for (size_t i = start; i < s.size(); ++i) {
      const float t = static_cast<float>(i - start) / kRate;
      const float env = std::exp(-t / 0.35f) * std::min(1.0f, t * 1000);
      s[i] += env * (std::sin(kTwoPi * f * t) +
                     0.4f * std::sin(kTwoPi * 2.76f * f * t) * std::exp(-t / 0.08f));
    }
  }
  FadeIn(s);
  return s;
}

}  // namespace

// A big note sounds its big sound twice at the same moment (one per drum side), in phase: the
// pair is 6 dB above one, so one is made 9.5 dB below full scale and the pair peaks near the
// small sounds' level plus a little, leaving room for the music under it.
constexpr float kBigPeakDb = -9.5f;

void WriteSounds(const std::string& snd) {
  WriteWav(snd + "dong.wav", Membrane(170, 80, 0.06f, 0.09f, 0.3f, 0.15f, 1), -4.5f);
  WriteWav(snd + "dong_l.wav", Membrane(160, 70, 0.08f, 0.14f, 0.45f, 0.35f, 2), kBigPeakDb);
  WriteWav(snd + "ka.wav", Rim(0.03f, 0.1f, 0.45f, 3), -4.5f);
  WriteWav(snd + "ka_l.wav", Rim(0.05f, 0.16f, 0.6f, 4), kBigPeakDb);
  WriteWav(snd + "balloon.wav", Pop(3200, 700, 0.3f, 0.25f, 5), -3.0f);
  WriteWav(snd + "potato.wav", Pop(1300, 280, 0.7f, 0.3f, 6), -3.0f);
  WriteWav(snd + "clap.wav", Pop(2200, 1400, 0.0f, 0.12f, 7), -4.5f);
  for (int player = 1; player <= 2; ++player) {
    const float root = player == 1 ? 660.0f : 740.0f;
    for (int combo : {50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}) {
      const int notes = combo < 100 ? 2 : combo < 500 ? 3 : 4;
      WriteWav(snd + "voice_" + std::to_string(combo) + "combo_p" + std::to_string(player) + ".wav",
               Chime(root, notes, 0.8f), -6.0f);
    }
    WriteWav(snd + "voice_fullcombo_p" + std::to_string(player) + ".wav",
             Chime(root * 0.75f, 6, 1.4f), -4.0f);
  }
}

}  // namespace gen
