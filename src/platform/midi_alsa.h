// MIDI drums through ALSA's sequencer: every readable port is subscribed (ports that appear
// later too), note-ons are stamped by a sequencer queue in real time, and the reader is polled
// from the thread that reads the keys. Without a sequencer (no /dev/snd/seq) it stays closed
// and says nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/midi_parser.h"

namespace kb {

class AlsaMidiIn {
 public:
  AlsaMidiIn() = default;
  AlsaMidiIn(const AlsaMidiIn&) = delete;
  AlsaMidiIn& operator=(const AlsaMidiIn&) = delete;
  ~AlsaMidiIn();

  bool Open();
  bool IsOpen() const { return seq_ != nullptr; }
  // Every note-on waiting, with how many ms ago the sequencer stamped it.
  void Poll(const std::function<void(int note, int velocity, uint32_t ageMs)>& onNote);

 private:
  void SubscribeAll();
  void Subscribe(int client, int port);

  void* seq_ = nullptr;      // snd_seq_t, kept out of the header
  void* decoder_ = nullptr;  // snd_midi_event_t
  MidiParser parser_;
  int queue_ = -1;
  int port_ = -1;
  int self_ = -1;
};

}  // namespace kb
