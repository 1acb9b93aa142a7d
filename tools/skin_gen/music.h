// The demo songs: each is a list of measures that says what the band plays on every step; the
// music is rendered from it and the charts are written from it, so the notes fall on the beat
// of what plays.
#pragma once

#include <string>
#include <vector>

namespace gen {

struct Measure {
  int steps = 16;                // sixteenth notes: 16 for 4/4, 12 for 3/4, 8 for 2/4
  std::string kick, snare, hat;  // one character per step: 'x' hit, 'o' open hat, '.' rest
  int chordRoot = 0;             // semitones above the song's key
  bool minor = false;
  std::string bass;    // per step: 'a'..'g' scale degree hits, '.' rest
  std::string melody;  // per step: '1'..'9' scale degrees (of the pentatonic), '.' rest
  bool crash = false;  // a cymbal and a big note on the downbeat
  bool held = false;   // drums stop, the chord rings: a balloon
  bool fill = false;   // the drummer's fill: a roll
  bool goGo = false;
  double scroll = 1.0;
};

struct SongPlan {
  std::string folder, title, subtitle;
  double bpm = 120;
  int key = 62;  // MIDI note of the key's root
  std::vector<Measure> measures;
};

// Samples of the whole song at the music rate, mono.
std::vector<float> RenderSong(const SongPlan& song);
constexpr int kMusicRate = 32000;

}  // namespace gen
