#pragma once

#include <memory>

#include "app/stage_services.h"
#include "platform/platform.h"
#include "platform/wave_out.h"

namespace kb {

// The stage services of the real game, joining the subsystems that exist.
std::unique_ptr<StageServices> CreateGameServices(Platform& platform);
// The same on a wave output the caller owns (for tests: the mixer on a virtual clock) instead
// of the system's.
std::unique_ptr<StageServices> CreateGameServices(Platform& platform, WaveOut& waveOut);

}  // namespace kb
