// The stage services of the real game: one part per subsystem (services/game_*.h), joined.
#pragma once

#include <memory>

#include "app/stage_services.h"
#include "platform/platform.h"

namespace kb {

// The game's services; the state they work on is all in the GameState they are handed (a
// sound device the caller owns goes in its audioLink.givenOut).
std::unique_ptr<StageServices> CreateGameServices(Platform& platform);

}  // namespace kb
