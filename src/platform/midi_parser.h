// The bytes of a MIDI input stream to note-on messages: running status, note-on with velocity
// 0 as a note-off, and system and real-time messages skipped wherever they come.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kb {

struct MidiNoteOn {
  int channel = 0;  // 0..15
  int note = 0;
  int velocity = 0;  // 1..127
};

class MidiParser {
 public:
  // True when `byte` completed a note-on (with a velocity above 0).
  bool Feed(uint8_t byte, MidiNoteOn& out);

 private:
  uint8_t status_ = 0;  // the running status, 0 while none
  uint8_t data_[2] = {};
  int have_ = 0;
  bool inSysEx_ = false;
};

// Every note-on the bytes complete, in order, to onNote(const MidiNoteOn&).
template <typename OnNote>
void FeedMidi(MidiParser& parser, const uint8_t* bytes, size_t count, OnNote&& onNote) {
  for (size_t i = 0; i < count; ++i) {
    MidiNoteOn note;
    if (parser.Feed(bytes[i], note)) onNote(note);
  }
}

}  // namespace kb
