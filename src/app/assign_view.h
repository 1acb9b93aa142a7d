// The assignment screen's picture: the eight slots with what each has or was given, the
// question, and the keys that steer it, in cream text outlined as the game's other texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/assign_keys.h"
#include "platform/font.h"

namespace kb {

constexpr int kAssignFrameWidth = 512;
constexpr int kAssignFrameHeight = 384;

struct AssignFonts {
  std::unique_ptr<Font> text, large;
};
AssignFonts MakeAssignFonts(FontLibrary& library, std::string_view faceCp932);

struct AssignShown {
  const AssignSession& session;
  const KeyAssignment& keys;
  const PadSettings& pads;
  std::vector<std::string> devices;  // the connected controllers' names
};

void DrawAssignScreen(std::vector<uint32_t>& frame, const AssignFonts& fonts,
                      const AssignShown& shown);

}  // namespace kb
