/*
 * Renders a song plan to mono samples by adding synthesised voices into one float buffer.
 * RenderSong sizes the buffer from the measures, then walks them step by step, turning lane
 * characters into calls to the voice functions, which all mix through Add. Levels may pass 1 while
 * mixing, and only the last pass over the finished buffer brings them into range. Noise seeds come
 * from a counter, so a plan renders alike each time.
 */
#include "music.h"

#include <algorithm>
#include <cmath>

#include "audio_out.h"

namespace gen {
namespace {

constexpr float kTwoPi = 2 * static_cast<float>(M_PI);

float Midi(float note) {
  return 440.0f * std::pow(2.0f, (note - 69) / 12);
}

// Adds a voice rendered by fn(t) from `at` seconds for `length` seconds.
template <typename Fn>
void Add(std::vector<float>& out, double at, double length, float gain, Fn fn) {
  const size_t start = static_cast<size_t>(at * kMusicRate);
  const size_t n = static_cast<size_t>(length * kMusicRate);
  // Voices running past the buffer are cut off. fn is called once per sample in rising order,
  // which the voices that keep state between calls, such as Pluck's ring, depend on.
  for (size_t i = 0; i < n && start + i < out.size(); ++i) {
    out[start + i] += gain * fn(static_cast<float>(i) / kMusicRate);
  }
}

void Kick(std::vector<float>& out, double at) {
  Add(out, at, 0.35, 0.9f, [](float t) {
    const float f = 45 + 85 * std::exp(-t / 0.03f);
    // The phase is the integral of a pitch falling from 130 Hz towards 45 Hz. Multiplying the
    // current pitch by t instead would bend the sweep too low.
    const float phase = kTwoPi * (45 * t + 85 * 0.03f * (1 - std::exp(-t / 0.03f)));
    (void)f;
    return std::sin(phase) * std::exp(-t / 0.12f) * std::min(1.0f, t * 2000);
  });
}

void Snare(std::vector<float>& out, double at, unsigned seed, float gain) {
  Noise noise{seed};
  BandPass bp;
  Add(out, at, 0.25, gain, [&](float t) {
    const float n = bp.Run(noise.Next(), 1800, 0.7f) * 1.6f * std::exp(-t / 0.07f);
    const float tone = 0.5f * std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.04f);
    return (n + tone) * std::min(1.0f, t * 2000);
  });
}

void Hat(std::vector<float>& out, double at, bool open, unsigned seed) {
  Noise noise{seed};
  BandPass bp;
  Add(out, at, open ? 0.3 : 0.08, 0.22f, [&](float t) {
    return bp.Run(noise.Next(), 8500, 0.9f) * std::exp(-t / (open ? 0.12f : 0.025f)) *
           std::min(1.0f, t * 3000);
  });
}

void Crash(std::vector<float>& out, double at, unsigned seed) {
  Noise noise{seed};
  BandPass bp;
  Add(out, at, 1.6, 0.2f, [&](float t) {
    return bp.Run(noise.Next(), 6000, 0.5f) * std::exp(-t / 0.6f) * std::min(1.0f, t * 2000);
  });
}

void Bass(std::vector<float>& out, double at, double length, float note) {
  const float f = Midi(note);
  Add(out, at, length, 0.38f, [f, length](float t) {
    const float env = std::min(1.0f, t * 400) * std::exp(-t / 0.5f) *
                      std::min(1.0f, static_cast<float>(length - t) * 60);
    const float p = kTwoPi * f * t;
    return env * (std::sin(p) + 0.35f * std::sin(2 * p) + 0.12f * std::sin(3 * p));
  });
}

void Pad(std::vector<float>& out, double at, double length, float root, bool minor) {
  const float notes[3] = {root, root + (minor ? 3.0f : 4.0f), root + 7};
  for (int v = 0; v < 3; ++v) {
    const float f = Midi(notes[v]);
    // The extra 0.2 seconds is the release: full level holds until `length`, then fades under the
    // next measure's chord.
    Add(out, at, length + 0.2, 0.07f, [f, length, v](float t) {
      const float env = std::min(1.0f, t * 25) *
                        std::min(1.0f, std::max(0.0f, static_cast<float>(length + 0.2 - t) * 5));
      const float p = kTwoPi * f * t;
      return env * (std::sin(p) + 0.2f * std::sin(3 * p + v) + 0.5f * std::sin(p * 1.003f));
    });
  }
}

// A plucked string (Karplus-Strong) for the melody: a shamisen-like bright pluck.
void Pluck(std::vector<float>& out, double at, float note, unsigned seed) {
  // One pass round the ring is one period in whole samples, 72 for note 69 at 440 Hz. At least two
  // are needed so that each sample has a different neighbour.
  const int period = std::max(2, static_cast<int>(kMusicRate / Midi(note)));
  std::vector<float> ring(period);
  Noise noise{seed};
  for (float& v : ring) v = noise.Next();
  size_t k = 0;
  Add(out, at, 0.7, 0.22f, [&](float t) {
    const size_t i = k % period, j = (k + 1) % period;
    const float v = ring[i];
    // Averaging neighbours dulls the noise into a tone, and 0.497 rather than 0.5 makes it die
    // away as well.
    ring[i] = 0.497f * (ring[i] + ring[j]);
    ++k;
    return v * std::min(1.0f, t * 3000);
  });
}

float Degree(char d) {
  static const float kPenta[9] = {0, 2, 4, 7, 9, 12, 14, 16, 19};
  return kPenta[std::clamp(d - '1', 0, 8)];
}

}  // namespace

std::vector<float> RenderSong(const SongPlan& song) {
  // Seconds per sixteenth note: 0.125 at 120 bpm, so 16 steps last 2 seconds.
  const double step = 60.0 / song.bpm / 4;
  double total = 0;
  for (const Measure& m : song.measures) total += m.steps * step;
  // The spare 2.5 seconds let the last voices ring out.
  std::vector<float> out(static_cast<size_t>((total + 2.5) * kMusicRate), 0.0f);
  double at = 0;
  unsigned seed = 1;
  for (const Measure& m : song.measures) {
    const float root = song.key - 12 + m.chordRoot;
    Pad(out, at, m.steps * step, root + 12, m.minor);
    if (m.crash) Crash(out, at, seed++);
    for (int s = 0; s < m.steps; ++s) {
      const double t = at + s * step;
      const auto hit = [&](const std::string& lane) {
        // A lane shorter than the measure rests for the remaining steps.
        return s < static_cast<int>(lane.size()) && lane[s] != '.';
      };
      if (hit(m.kick)) Kick(out, t);
      if (hit(m.snare)) Snare(out, t, seed++, m.snare[s] == 'x' ? 0.55f : 0.25f);
      if (hit(m.hat)) Hat(out, t, m.hat[s] == 'o', seed++);
      if (hit(m.bass)) {
        int len = 1;
        while (s + len < m.steps && s + len < static_cast<int>(m.bass.size()) &&
               m.bass[s + len] == '-')
          ++len;
        Bass(out, t, len * step,
             root + (m.bass[s] == 'f'   ? 7.0f
                     : m.bass[s] == 'o' ? 12.0f
                                        : 0.0f));
      }
      // Melody degrees count from the song's key, not the chord's root, so the tune keeps its
      // scale when chords change.
      if (hit(m.melody)) Pluck(out, t, song.key + 12 + Degree(m.melody[s]), seed++);
    }
    at += m.steps * step;
  }
  // A gentle limiter so the mix never clips.
  float peak = 1e-6f;
  for (float v : out) peak = std::max(peak, std::abs(v));
  const float gain = 0.8f / peak;
  // The loudest sample enters tanh at 0.88 and leaves at about 0.6. The tiny starting peak avoids
  // dividing by zero on a silent song.
  for (float& v : out) v = std::tanh(v * gain * 1.1f) * 0.85f;
  return out;
}

}  // namespace gen
