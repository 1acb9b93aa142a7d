#pragma once

#include <string>

#include "app/game_state.h"
#include "app/stage_services.h"
#include "platform/platform.h"

namespace kb {

// Marker picture missing for a panel-type course.
inline constexpr char kNoMarkerImageText[] =
    "\x83\x7d\x81\x5b\x83\x4a\x81\x5b\x89\xe6\x91\x9c\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9"
    "\x82\xf1";  // "マーカー画像がありません"

// A stage is three steps: entered (judge windows, blitters, the skin, the players reset, a black
// window), its chart chosen (the services' ChooseChart: the pending path, the select screen or
// the dialog), then played with the choice (read, music, ready screen, play, tear-down).
struct StageEntry {
  bool choosesChart = true;  // false: entered after a failed load, the stage only tears down
  std::string givenPath;     // the pending path as the choice began: a chart the stage was named
};
StageEntry EnterStage(GameState& game, Platform& platform, StageServices& services);
void PlayStage(GameState& game, Platform& platform, StageServices& services,
               const StageEntry& entry, const ChartChoice& choice);
// The three in turn: one turn of the program loop.
void RunStage(GameState& game, Platform& platform, StageServices& services);

}  // namespace kb
