// The assignment screen's questions and answers, apart from its loop and picture: it asks for
// each of the eight drum slots in turn, takes a key, a controller's button, hat or axis, or a
// MIDI note, refuses one already given to an earlier slot, skips and goes back, and on
// confirmation only turns the answers into keyconf.ini, padconf.ini and midiconf.ini.
#pragma once

#include <array>
#include <string>

#include "platform/pad_input.h"
#include "settings/options.h"
#include "settings/pad_config.h"

namespace kb {

struct AssignAnswer {
  enum Kind { None, Key, Pad, Midi } kind = None;  // None: the slot keeps what it has
  int key = 0;                                     // Key: the virtual key
  PadDevice device;                                // Pad: the device (guid, ordinal, name)
  PadInput input;                                  // Pad and Midi
};

// Keys that steer the screen and are never taken as answers.
constexpr int kAssignSkipKey = 0x09;    // Tab
constexpr int kAssignBackKey = 0x08;    // Backspace
constexpr int kAssignSaveKey = 0x0D;    // Enter
constexpr int kAssignCancelKey = 0x1B;  // Esc

struct AssignSession {
  std::array<AssignAnswer, kDrumSlots> answers{};
  int slot = 0;           // the slot asked for; kDrumSlots once all were asked
  int refusedFor = -1;    // the last answer was already given to this slot
  bool finished = false;  // left: saved or cancelled
  bool saved = false;
};

enum class AssignEvent { Answered, Refused, Skipped, Back, Saved, Cancelled, Ignored };

// A key went down.
AssignEvent AssignKey(AssignSession& s, int virtualKey);
// A controller's or MIDI drum's press came.
AssignEvent AssignPad(AssignSession& s, const RawPadPress& press);

// "player 1 left Don" ...
std::string SlotName(int slot);
// What an answer is, for the screen: "F (key)", "button 3 (Drum)", "note 38 (MIDI)"; empty for
// None.
std::string AnswerText(const AssignAnswer& a);
// What the slot has now, when the session did not answer it: its key, and its bindings on the
// connected devices and MIDI.
std::string CurrentText(int slot, const KeyAssignment& keys, const PadSettings& pads);

// The answers laid into the assignments: a key replaces the slot's key; a device's input
// replaces that device's inputs of the slot and leaves whatever else it did; a note
// likewise among the notes.
void ApplyAnswers(const AssignSession& s, KeyAssignment& keys, PadSettings& pads);

}  // namespace kb
