// Controllers and MIDI drums as more keys. A press of a button, hat direction, axis or MIDI
// note that is bound to a target (one of the eight drum slots, or Space / Esc / Up / Down) is
// given to the game as a press of that target's virtual key, at the event's own moment, so
// everything that reads a KeyFrame (judgement, rolls, balloons, options, replays) takes it as a
// key without knowing where it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kb {

// Targets 0..7 are the drum slots in keyconf.ini's order (L_KaP1, L_DongP1, R_DongP1, R_KaP1,
// then player 2's); 8..11 the select and ready screens' Space, Esc, Up and Down.
constexpr int kDrumSlots = 8;
constexpr int kPadTargets = 12;
enum PadTarget : int { kTargetSpace = 8, kTargetEsc = 9, kTargetUp = 10, kTargetDown = 11 };

enum class PadInputKind : uint8_t { Unset, Button, Hat, AxisPlus, AxisMinus, MidiNote };

// One physical input of a device. For a hat, `number` is the hat and `hatBit` the direction
// (SDL's bits: 1 up, 2 right, 4 down, 8 left).
struct PadInput {
  PadInputKind kind = PadInputKind::Unset;
  int16_t number = 0;
  uint8_t hatBit = 0;
  bool operator==(const PadInput&) const = default;
};

// "button 3", "hat 0 up", "axis 2+", "axis 1-", "note 38"; empty for Unset.
std::string PadInputText(const PadInput& input);
// The inverse; false (and Unset) for anything else.
bool ParsePadInput(const std::string& text, PadInput& out);

// A device as the game tells devices apart: two of the same model (same GUID) by the order in
// which they were connected, counting from 1.
struct PadDevice {
  std::string guid;  // SDL's 32 hex digits
  std::string name;
  int ordinal = 1;
  bool gameController = false;  // SDL knows its layout: the default below follows it
  // The joystick inputs of the standard layout, for the default assignment (Unset: absent).
  PadInput leftShoulder, rightShoulder, leftTrigger, rightTrigger;
  PadInput buttonA, buttonB, dpadUp, dpadDown;
  bool operator==(const PadDevice&) const = default;
};

struct PadBinding {
  PadInput input;
  int target = 0;  // PadTarget / drum slot
  bool operator==(const PadBinding&) const = default;
};

struct PadDeviceBindings {
  std::string guid;
  int ordinal = 1;
  std::string name;
  std::vector<PadBinding> bindings;
  bool operator==(const PadDeviceBindings&) const = default;
};

struct MidiBinding {
  int note = 0;  // 0..127
  int target = 0;
  bool operator==(const MidiBinding&) const = default;
};

// keyconf.ini's built-in codes, in slot order: D F J K, C V M comma.
constexpr std::array<uint16_t, kDrumSlots> kBuiltInSlotKeys = {68, 70, 74, 75, 67, 86, 77, 188};
// The virtual keys each drum slot and command presses, from keyconf.ini's eight codes.
std::array<int, kPadTargets> TargetKeys(const std::array<uint16_t, kDrumSlots>& slotKeys);

// Everything the platform needs to turn controller and MIDI presses into keys.
struct InputBindings {
  // The virtual key each target presses.
  std::array<int, kPadTargets> targetKeys = TargetKeys(kBuiltInSlotKeys);
  std::vector<PadDeviceBindings> devices;
  std::vector<MidiBinding> midi;
  int midiVelocityThreshold = 10;  // note-ons softer than this are not hits
  int axisThreshold = 16384;       // of 32767: an axis past it is pressed
};

// The assignment a device without one gets: the `player`'s (0 or 1) four drum slots on the
// shoulders and triggers of a game controller (rims on the shoulders), A / B / the d-pad as
// Space / Esc / Up / Down; a plain joystick (a drum) its first four buttons as the slots in
// file order, the fifth and sixth as Space and Esc.
std::vector<PadBinding> DefaultPadBindings(const PadDevice& device, int player);


// A press or release an input made, as the assignment screen takes them: while it asks, inputs
// are not turned into keys.
struct RawPadPress {
  PadDevice device;  // empty guid for MIDI
  PadInput input;
  uint32_t time = 0;
};

}  // namespace kb
