/*
 * Turns padconf.ini and midiconf.ini into a PadSettings and builds both files' text from it again.
 * Loading cuts a file into sections, then a reader per kind of section looks up the target names
 * in it and passes over items that don't parse or that repeat an input. Bindings carry a target
 * number, which is an index into one name table shared by reading and writing. Saving makes the
 * text wholly from the struct, so remarks and unknown keys typed by a user don't survive it.
 * Defaults for connected devices are added to the loaded settings, and the result is joined with
 * the keyboard's codes for the platform.
 */
#include "settings/pad_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/files.h"

namespace kb {
namespace {

// The position is the target number kept in each binding. The drum slots come first, in the order
// of KeyAssignment, since the MIDI loops stop at kDrumSlots and so see no command names.
constexpr const char* kTargetNames[kPadTargets] = {"L_KaP1", "L_DongP1", "R_DongP1", "R_KaP1",
                                                   "L_KaP2", "L_DongP2", "R_DongP2", "R_KaP2",
                                                   "Space",  "Esc",      "Up",       "Down"};
constexpr uint64_t kMaxFileBytes = 1 << 20;  // a hand-written file is far smaller

// The cast to unsigned char matters for bytes above 127: std::tolower is undefined for negative
// values other than EOF.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Dropping '\r' lets files with CRLF line ends read well, as lines are cut at '\n' alone.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

struct Section {
  std::string name;                           // lower case
  std::map<std::string, std::string> values;  // lower-case key: the first value given
};

// Sections come back in file order, and a repeated header starts a second Section instead of
// adding to the first. Lines ahead of the first header are ignored; an unreadable file gives an
// empty list.
std::vector<Section> ReadSections(const std::string& path) {
  std::vector<Section> out;
  const auto text = ReadWholeFile(path, kMaxFileBytes);
  if (!text) return out;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = Trim(text->substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    // A lone "[" fails the second test, so the line has at least two characters here and size() -
    // 2 can't wrap.
    if (line.front() == '[' && line.back() == ']') {
      out.push_back({Lower(Trim(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || out.empty()) continue;
    // The cut is at the first '=', so "Name=A=B" keeps "A=B" as its value. emplace leaves an
    // existing key alone, which makes the first value hold.
    out.back().values.emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
  }
  return out;
}

// Empty items vanish: "button 3,, hat 0 up" gives two items, and an empty value gives none.
std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    const std::string item = Trim(value.substr(start, comma - start));
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
  return out;
}

// A whole number within the limits, else the default.
int Number(const std::map<std::string, std::string>& values, const char* key, int fallback, int low,
           int high) {
  auto it = values.find(key);
  // The test for empty text is needed because strtol would read it as a valid 0.
  if (it == values.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  const long v = std::strtol(it->second.c_str(), &end, 10);
  // Text left after the digits, as in "12x", gives the default. An overflowing number does too:
  // strtol returns the end of long's range, which is beyond the limits used in this file.
  if (*end != '\0' || v < low || v > high) return fallback;
  return static_cast<int>(v);
}

bool IsHexGuid(const std::string& s) {
  return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

// The device is built in a local and appended only at the end, so a section without a valid GUID,
// or one for a device already listed, leaves pads untouched.
void ReadDevice(const Section& s, PadSettings& pads) {
  PadDeviceBindings d;
  auto guid = s.values.find("guid");
  if (guid == s.values.end() || !IsHexGuid(guid->second)) return;
  d.guid = Lower(guid->second);
  // Out-of-range text reads as 1, so "Ordinal=17" stands for the first device of that GUID.
  d.ordinal = Number(s.values, "ordinal", 1, 1, 16);
  auto name = s.values.find("name");
  if (name != s.values.end()) d.name = name->second;
  for (const PadDeviceBindings& other : pads.devices)
    if (other.guid == d.guid && other.ordinal == d.ordinal) return;  // the first section holds
  for (int t = 0; t < kPadTargets; ++t) {
    auto it = s.values.find(Lower(kTargetNames[t]));
    if (it == s.values.end()) continue;
    for (const std::string& item : SplitList(it->second)) {
      PadInput in;
      if (!ParsePadInput(item, in) || in.kind == PadInputKind::MidiNote) continue;
      // The search covers the bindings of all targets so far. Targets are visited in table order,
      // not file order: "button 3" under both R_KaP1 and L_DongP1 stays with L_DongP1.
      const bool taken = std::any_of(d.bindings.begin(), d.bindings.end(),
                                     [&](const PadBinding& b) { return b.input == in; });
      if (!taken) d.bindings.push_back({in, t});
    }
  }
  pads.devices.push_back(std::move(d));
}

void ReadMidi(const Section& s, PadSettings& pads) {
  pads.midiVelocityThreshold = Number(s.values, "velocitythreshold", 10, 1, 127);
  for (int t = 0; t < kDrumSlots; ++t) {
    auto it = s.values.find(Lower(kTargetNames[t]));
    if (it == s.values.end()) continue;
    for (const std::string& item : SplitList(it->second)) {
      // The item is wrapped as a one-key map so that Number can check it; -1 marks a failure, so
      // "60x" and "128" are dropped.
      std::map<std::string, std::string> one{{"n", item}};
      const int note = Number(one, "n", -1, 0, 127);
      const bool taken = std::any_of(pads.midi.begin(), pads.midi.end(),
                                     [&](const MidiBinding& b) { return b.note == note; });
      if (note >= 0 && !taken) pads.midi.push_back({note, t});
    }
  }
}

// Sections are numbered afresh in list order, whatever they were called when read. Targets without
// an input still get an empty line, which reads back as no binding.
std::string PadFile(const PadSettings& pads) {
  std::string out =
      "; Korinbo controller assignments: one [PadN] section per device (GUID, and Ordinal for\r\n"
      "; the first, second ... connected device of that GUID). Inputs: button N, hat N up|down|\r\n"
      "; left|right, axis N+ / axis N-; several per slot separated by commas.\r\n"
      "[Pads]\r\nAxisThreshold=" +
      std::to_string(pads.axisThreshold) + "\r\n";
  int n = 0;
  for (const PadDeviceBindings& d : pads.devices) {
    out += "\r\n[Pad" + std::to_string(++n) + "]\r\nGUID=" + d.guid +
           "\r\nOrdinal=" + std::to_string(d.ordinal) + "\r\nName=" + d.name + "\r\n";
    for (int t = 0; t < kPadTargets; ++t) {
      std::string list;
      for (const PadBinding& b : d.bindings)
        if (b.target == t) list += (list.empty() ? "" : ", ") + PadInputText(b.input);
      out += std::string(kTargetNames[t]) + "=" + list + "\r\n";
    }
  }
  return out;
}

std::string MidiFile(const PadSettings& pads) {
  std::string out =
      "; Korinbo MIDI drum assignments: per drum slot the note numbers (0-127) that hit it,\r\n"
      "; separated by commas; note-ons softer than VelocityThreshold (1-127) are ignored.\r\n"
      "[MIDI]\r\nVelocityThreshold=" +
      std::to_string(pads.midiVelocityThreshold) + "\r\n";
  for (int t = 0; t < kDrumSlots; ++t) {
    std::string list;
    for (const MidiBinding& b : pads.midi)
      if (b.target == t) list += (list.empty() ? "" : ", ") + std::to_string(b.note);
    out += std::string(kTargetNames[t]) + "=" + list + "\r\n";
  }
  return out;
}

}  // namespace

// A number outside the table gives an empty string, not null.
const char* TargetKeyName(int target) {
  return target >= 0 && target < kPadTargets ? kTargetNames[target] : "";
}

PadSettings LoadPadSettings(const std::string& configDirectory) {
  PadSettings pads;
  for (const Section& s : ReadSections(configDirectory + "/padconf.ini")) {
    if (s.name == "pads") pads.axisThreshold = Number(s.values, "axisthreshold", 16384, 1, 32767);
    // rfind from position 0 tests the prefix only. What follows "pad" plays no part in which
    // device is meant; GUID and Ordinal decide that.
    if (s.name.rfind("pad", 0) == 0 && s.name != "pads") ReadDevice(s, pads);
  }
  for (const Section& s : ReadSections(configDirectory + "/midiconf.ini"))
    if (s.name == "midi") ReadMidi(s, pads);
  return pads;
}

bool SavePadSettings(const std::string& configDirectory, const PadSettings& pads) {
  // Both writes run before the results are joined, so a failure of the first file doesn't keep the
  // second from being written.
  const bool a = WriteFileIfChanged(configDirectory + "/padconf.ini", PadFile(pads));
  const bool b = WriteFileIfChanged(configDirectory + "/midiconf.ini", MidiFile(pads));
  return a && b;
}

bool AddPadDefaults(PadSettings& pads, const std::vector<PadDevice>& connected) {
  bool added = false;
  int player = -1;
  for (const PadDevice& device : connected) {
    ++player;  // the second connected device plays for player 2, whoever has a section
    // Loaded sections hold their GUID in lower case, so the device's must be lowered before the
    // comparison.
    const std::string guid = Lower(device.guid);
    const bool known = std::any_of(pads.devices.begin(), pads.devices.end(), [&](auto& d) {
      return d.guid == guid && d.ordinal == device.ordinal;
    });
    if (known) continue;
    // Players 0, 1, 2 become 0, 1, 1 here. The new entry joins the list that the next device is
    // checked against.
    pads.devices.push_back(
        {guid, device.ordinal, device.name, DefaultPadBindings(device, std::min(player, 1))});
    added = true;
  }
  return added;
}

InputBindings BindingsFor(const PadSettings& pads, const KeyAssignment& keys) {
  InputBindings b;
  // Slot order and target numbers have to agree: 3 is R_KaP1 both in the keyboard's codes and in
  // the bindings.
  b.targetKeys = TargetKeys(SlotKeys(keys));
  b.devices = pads.devices;
  b.midi = pads.midi;
  b.midiVelocityThreshold = pads.midiVelocityThreshold;
  b.axisThreshold = pads.axisThreshold;
  return b;
}

}  // namespace kb
