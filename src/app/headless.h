// What the headless commands (--dump-chart, --simulate, --snapshot) share: a stage run on the
// fake platform, without a window or an audio device.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/game_state.h"
#include "app/stage_services.h"
#include "platform/fake/fake_platform.h"

namespace kb {

// A whole decimal number in [lo, hi]; false for anything else.
bool ParseWholeNumber(const std::string& word, long long lo, long long hi, long long& out);

// The message the stage showed when its chart could not be read (UTF-8), or a plain one.
std::string ChartReadFailure(const FakePlatform& platform);

// The latest time of any real note of any player, 0 when there is none.
int32_t LastNoteTimeOfAll(const ChartSet& set);

// The ready screen's one tick and the start of play, as a stage with Autostart runs them once
// the chart is read and the players are prepared.
void StartHeadlessPlay(GameState& game, StageServices& services);

}  // namespace kb
