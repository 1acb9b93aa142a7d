// The controllers' and MIDI drums' assignments: padconf.ini and midiconf.ini beside
// keyconf.ini, files of our own (keyconf.ini's eight codes stay as they are).
//
// padconf.ini: one section per device, [Pad1], [Pad2] ..., with GUID=, Ordinal= (1 for the
// first connected device of that GUID, 2 for the second ...), Name=, then per drum slot and per
// command (keyconf.ini's names, Space, Esc, Up, Down) the inputs that give it, comma-separated:
// "button 3", "hat 0 up", "axis 2+", "axis 1-". Section [Pads] holds AxisThreshold= (of 32767).
// midiconf.ini: section [MIDI] with VelocityThreshold= (1..127) and the same slot keys, each a
// comma-separated list of note numbers. Whatever does not read is left out, never fatal.
#pragma once

#include <string>
#include <vector>

#include "platform/pad_input.h"
#include "settings/options.h"

namespace kb {

struct PadSettings {
  std::vector<PadDeviceBindings> devices;
  int axisThreshold = 16384;
  std::vector<MidiBinding> midi;
  int midiVelocityThreshold = 10;
  bool operator==(const PadSettings&) const = default;
};

// The file key of a target: "L_KaP1" ... "R_KaP2", "Space", "Esc", "Up", "Down".
const char* TargetKeyName(int target);

// Reads both files from the folder; missing or garbled parts read as nothing. A second
// binding of one input (on a device, or one note) is left out: one hit presses one slot.
PadSettings LoadPadSettings(const std::string& configDirectory);
// Writes both files (each only when its content changed). False when one could not be written.
bool SavePadSettings(const std::string& configDirectory, const PadSettings& pads);

// Gives every connected device without a section its default: the first connected device
// player 1's slots, any other player 2's. True when one was added.
bool AddPadDefaults(PadSettings& pads, const std::vector<PadDevice>& connected);

// What the platform is given.
InputBindings BindingsFor(const PadSettings& pads, const KeyAssignment& keys);

}  // namespace kb
