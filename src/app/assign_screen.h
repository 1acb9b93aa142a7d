#pragma once

#include "app/game_state.h"
#include "platform/platform.h"

namespace kb {

// The assignment screen, from the select screen: asks for the eight drum slots in turn and,
// on Enter only, writes keyconf.ini, padconf.ini and midiconf.ini and gives the platform the
// new bindings. Esc (or closing the window) leaves everything as it was. True when saved.
bool RunAssignScreen(GameState& game, Platform& platform);

}  // namespace kb
