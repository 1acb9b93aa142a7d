// The replay of a stage played by hand, written once per play: when its song is over (the
// result is on the screen, so a replay that cannot be written is said there too), or when the
// stage ends before that.
#pragma once

#include "app/game_state.h"

namespace kb {

// Writes the presses kept so far, if any, and keeps no more for this play. A replay that
// cannot be written is said on standard error and on the play screen, naming the file.
void WriteStageReplay(GameState& game);

}  // namespace kb
