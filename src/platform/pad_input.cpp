/*
 * Converts pad inputs to text and back, and builds the tables that lead from an input to a virtual
 * key. PadInputText and ParsePadInput share one table of hat directions, so the words written are
 * the words read. DefaultPadBindings goes from input to target and TargetKeys from target to key
 * code; both rely on the drum slots coming first and the commands after them.
 */
#include "platform/pad_input.h"

#include <cstdio>
#include <cstdlib>

#include "platform/key_frame.h"

namespace kb {
namespace {

struct HatName {
  uint8_t bit;
  const char* name;
};
constexpr HatName kHatNames[] = {{1, "up"}, {2, "right"}, {4, "down"}, {8, "left"}};

// A whole decimal number in 0..limit; false for anything else.
bool WholeNumber(const std::string& s, int limit, int& out) {
  // At most five digits, so atoi cannot overflow. Leading zeros pass: "007" is 7.
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::atoi(s.c_str());
  return out <= limit;
}

}  // namespace

std::string PadInputText(const PadInput& input) {
  const std::string n = std::to_string(input.number);
  switch (input.kind) {
    case PadInputKind::Button:
      return "button " + n;
    case PadInputKind::AxisPlus:
      return "axis " + n + "+";
    case PadInputKind::AxisMinus:
      return "axis " + n + "-";
    case PadInputKind::MidiNote:
      return "note " + n;
    case PadInputKind::Hat:
      // A hat input with no direction, or with two at once such as 3, matches no entry and gives
      // an empty text.
      for (const HatName& h : kHatNames)
        if (h.bit == input.hatBit) return "hat " + n + " " + h.name;
      return "";
    case PadInputKind::Unset:
      return "";
  }
  return "";
}

bool ParsePadInput(const std::string& text, PadInput& out) {
  // Cleared first, so each failing return below leaves it Unset; the result is built in a local
  // and copied out at the end.
  out = PadInput{};
  char word[16] = {}, number[16] = {}, extra[16] = {};
  // The widths leave room for the terminating zero. The third word is read for each kind, so that
  // "button 3 x" counts three words and is refused.
  const int got = std::sscanf(text.c_str(), " %15s %15s %15s", word, number, extra);
  if (got < 2) return false;
  std::string n = number;
  std::string w = word;
  PadInput in;
  int value = 0;
  if (w == "button" && got == 2 && WholeNumber(n, 255, value)) {
    in.kind = PadInputKind::Button;
  } else if (w == "note" && got == 2 && WholeNumber(n, 127, value)) {
    in.kind = PadInputKind::MidiNote;
  } else if (w == "axis" && got == 2 && n.size() > 1 && (n.back() == '+' || n.back() == '-')) {
    in.kind = n.back() == '+' ? PadInputKind::AxisPlus : PadInputKind::AxisMinus;
    // The sign is cut off before the number is checked: "2+" becomes AxisPlus and "2". A lone "+"
    // was already refused by the length test.
    if (!WholeNumber(n.substr(0, n.size() - 1), 255, value)) return false;
  } else if (w == "hat" && got == 3 && WholeNumber(n, 255, value)) {
    in.kind = PadInputKind::Hat;
    for (const HatName& h : kHatNames)
      if (extra == std::string(h.name)) in.hatBit = h.bit;
    if (in.hatBit == 0) return false;
  } else {
    return false;
  }
  in.number = static_cast<int16_t>(value);
  out = in;
  return true;
}

std::vector<PadBinding> DefaultPadBindings(const PadDevice& device, int player) {
  // Player 1 gets slots 4 to 7; any other value gets 0 to 3.
  const int first = player == 1 ? 4 : 0;
  std::vector<PadBinding> out;
  auto add = [&out](const PadInput& input, int target) {
    // A controller that lacks one of the standard inputs has it Unset, and that target simply gets
    // no binding.
    if (input.kind != PadInputKind::Unset) out.push_back({input, target});
  };
  if (device.gameController) {
    add(device.leftShoulder, first + 0);
    add(device.leftTrigger, first + 1);
    add(device.rightTrigger, first + 2);
    add(device.rightShoulder, first + 3);
    add(device.buttonA, kTargetSpace);
    add(device.buttonB, kTargetEsc);
    add(device.dpadUp, kTargetUp);
    add(device.dpadDown, kTargetDown);
    return out;
  }
  for (int i = 0; i < 4; ++i) add({PadInputKind::Button, static_cast<int16_t>(i), 0}, first + i);
  add({PadInputKind::Button, 4, 0}, kTargetSpace);
  add({PadInputKind::Button, 5, 0}, kTargetEsc);
  add({PadInputKind::Hat, 0, 1}, kTargetUp);
  add({PadInputKind::Hat, 0, 4}, kTargetDown);
  return out;
}

std::array<int, kPadTargets> TargetKeys(const std::array<uint16_t, kDrumSlots>& slotKeys) {
  std::array<int, kPadTargets> keys{};
  // The drum keys follow the configuration, while the four command keys below are fixed.
  for (int i = 0; i < kDrumSlots; ++i) keys[i] = slotKeys[i];
  keys[kTargetSpace] = vk::Space;
  keys[kTargetEsc] = vk::Escape;
  keys[kTargetUp] = vk::Up;
  keys[kTargetDown] = vk::Down;
  return keys;
}

}  // namespace kb
