#include "platform/midi_parser.h"

namespace kb {
namespace {

// Data bytes a channel message of this status carries.
int DataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

bool MidiParser::Feed(uint8_t byte, MidiNoteOn& out) {
  if (byte >= 0xF8) return false;  // real-time: may come between any two bytes
  if (byte & 0x80) {
    inSysEx_ = byte == 0xF0;
    // System common messages cancel the running status; their data is skipped.
    status_ = byte < 0xF0 ? byte : 0;
    have_ = 0;
    return false;
  }
  if (inSysEx_ || status_ == 0) return false;
  data_[have_++] = byte;
  if (have_ < DataBytes(status_)) return false;
  have_ = 0;
  if ((status_ & 0xF0) != 0x90 || data_[1] == 0) return false;
  out.channel = status_ & 0x0F;
  out.note = data_[0];
  out.velocity = data_[1];
  return true;
}

}  // namespace kb
