#pragma once

#include "app/game_state.h"
#include "platform/platform.h"

namespace kb {

// Gives the platform the controllers' and MIDI drums' bindings. A connected device without a
// saved assignment gets its default, written to padconf.ini so the player can see and edit it;
// missing files are written with what was read.
void SyncPads(RunSettings& settings, Platform& platform);

}  // namespace kb
