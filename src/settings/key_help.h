// The one-line key help of the select and ready screens, from one table of (key, action) rows:
// each screen shows its rows in table order, with the names of the keys and controller inputs
// actually assigned to a row's target.
#pragma once

#include <string>

#include "settings/options.h"
#include "settings/pad_config.h"

namespace kb {

enum class HelpScreen { Select, Ready };

struct KeyHelpState {
  bool autoplayOn = false;  // the ready screen's F1 row says which
  bool selectOn = false;    // Esc goes back to the select screen, else ends the program
};

// The help line (UTF-8) for the screen.
std::string KeyHelpLine(HelpScreen screen, const KeyAssignment& keys, const PadSettings& pads,
                        const KeyHelpState& state);

// A controller input as short as the help line needs it: "B4", "H0↑", "A2+", "N38".
std::string ShortInputName(const PadInput& input);

}  // namespace kb
