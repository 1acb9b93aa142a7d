#pragma once

#include <memory>

#include "app/stage_services.h"
#include "platform/platform.h"

namespace kb {

// The stage services of the real game, joining the subsystems that exist.
std::unique_ptr<StageServices> CreateGameServices(Platform& platform);

}  // namespace kb
