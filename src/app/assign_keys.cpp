/*
 * Steps a session through the drum slots one press at a time. Key and pad presses become answers
 * stored at s.slot, which then moves on, and both go through one check that refuses an input an
 * earlier slot already holds. Once the session is finished, further presses are ignored. The
 * settings change only in ApplyAnswers, which the caller runs after a save.
 */
#include "app/assign_keys.h"

#include <algorithm>
#include <cctype>

#include "platform/key_names.h"

namespace kb {
namespace {

// None matches nothing, not even another None, so several slots can be skipped. Pads also compare
// guid and ordinal, so button 3 on two identical controllers counts as two inputs.
bool Same(const AssignAnswer& a, const AssignAnswer& b) {
  if (a.kind != b.kind || a.kind == AssignAnswer::None) return false;
  if (a.kind == AssignAnswer::Key) return a.key == b.key;
  if (a.kind == AssignAnswer::Midi) return a.input == b.input;
  return a.input == b.input && a.device.guid == b.device.guid &&
         a.device.ordinal == b.device.ordinal;
}

AssignEvent Answer(AssignSession& s, const AssignAnswer& a) {
  if (s.slot >= kDrumSlots) return AssignEvent::Ignored;  // waiting for Enter or Esc
  for (int i = 0; i < s.slot; ++i) {
    if (Same(s.answers[i], a)) {
      s.refusedFor = i;
      return AssignEvent::Refused;
    }
  }
  s.refusedFor = -1;
  s.answers[s.slot++] = a;
  return AssignEvent::Answered;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only the incoming guid is lowered, so the match relies on stored guids being lower case already.
// The reference points into pads.devices and lasts until the next push_back there.
PadDeviceBindings& DeviceEntry(PadSettings& pads, const PadDevice& device) {
  const std::string guid = Lower(device.guid);
  for (PadDeviceBindings& d : pads.devices)
    if (d.guid == guid && d.ordinal == device.ordinal) return d;
  pads.devices.push_back({guid, device.ordinal, device.name, {}});
  return pads.devices.back();
}

}  // namespace

AssignEvent AssignKey(AssignSession& s, int key) {
  if (s.finished) return AssignEvent::Ignored;
  switch (key) {
    case kAssignCancelKey:
      s.finished = true;
      return AssignEvent::Cancelled;
    case kAssignSaveKey:
      // Accepted at any slot: the slots not yet reached stay None and keep what they have.
      s.finished = s.saved = true;
      return AssignEvent::Saved;
    case kAssignSkipKey:
      if (s.slot >= kDrumSlots) return AssignEvent::Ignored;
      s.refusedFor = -1;
      s.answers[s.slot++] = AssignAnswer{};
      return AssignEvent::Skipped;
    case kAssignBackKey:
      if (s.slot == 0) return AssignEvent::Ignored;
      s.refusedFor = -1;
      // ApplyAnswers walks all slots whatever s.slot is, so an answer taken back must be cleared
      // or an Enter right after would still apply it.
      s.answers[--s.slot] = AssignAnswer{};
      return AssignEvent::Back;
    default:
      break;
  }
  AssignAnswer a;
  a.kind = AssignAnswer::Key;
  a.key = key;
  return Answer(s, a);
}

AssignEvent AssignPad(AssignSession& s, const RawPadPress& press) {
  if (s.finished || press.input.kind == PadInputKind::Unset) return AssignEvent::Ignored;
  AssignAnswer a;
  a.kind = press.input.kind == PadInputKind::MidiNote ? AssignAnswer::Midi : AssignAnswer::Pad;
  a.device = press.device;
  a.input = press.input;
  return Answer(s, a);
}

std::string SlotName(int slot) {
  static constexpr const char* kParts[4] = {"left Ka (rim)", "left Don", "right Don",
                                            "right Ka (rim)"};
  if (slot < 0 || slot >= kDrumSlots) return "";
  // Four slots to a player: slot 5 gives 5 / 4 + 1 = player 2 and 5 % 4 = 1, left Don.
  return "player " + std::to_string(slot / 4 + 1) + " " + kParts[slot % 4];
}

std::string AnswerText(const AssignAnswer& a) {
  switch (a.kind) {
    case AssignAnswer::Key:
      return VirtualKeyName(a.key) + " (key)";
    case AssignAnswer::Midi:
      return PadInputText(a.input) + " (MIDI)";
    case AssignAnswer::Pad: {
      std::string who = a.device.name.empty() ? "controller" : a.device.name;
      if (a.device.ordinal > 1) who += " #" + std::to_string(a.device.ordinal);
      return PadInputText(a.input) + " (" + who + ")";
    }
    case AssignAnswer::None:
      return "";
  }
  return "";
}

std::string CurrentText(int slot, const KeyAssignment& keys, const PadSettings& pads) {
  if (slot < 0 || slot >= kDrumSlots) return "";
  std::string out = VirtualKeyName(SlotKeys(keys)[slot]);
  for (const PadDeviceBindings& d : pads.devices)
    for (const PadBinding& b : d.bindings)
      if (b.target == slot) out += ", " + PadInputText(b.input);
  for (const MidiBinding& m : pads.midi)
    if (m.target == slot) out += ", note " + std::to_string(m.note);
  return out;
}

void ApplyAnswers(const AssignSession& s, KeyAssignment& keys, PadSettings& pads) {
  for (int slot = 0; slot < kDrumSlots; ++slot) {
    const AssignAnswer& a = s.answers[slot];
    if (a.kind == AssignAnswer::Key) {
      SetSlotKey(keys, slot, static_cast<uint16_t>(a.key));
    } else if (a.kind == AssignAnswer::Pad) {
      auto& bindings = DeviceEntry(pads, a.device).bindings;
      // If slot 1 had button 3 and slot 2 button 5, giving button 5 to slot 1 removes both old
      // bindings, and slot 2 has none on this device until its own answer adds one.
      std::erase_if(bindings, [&](const PadBinding& b) {
        return b.target == slot || b.input == a.input;  // one press does one thing
      });
      bindings.push_back({a.input, slot});
    } else if (a.kind == AssignAnswer::Midi) {
      std::erase_if(pads.midi, [&](const MidiBinding& m) {
        return m.target == slot || m.note == a.input.number;
      });
      pads.midi.push_back({a.input.number, slot});
    }
  }
}

}  // namespace kb
