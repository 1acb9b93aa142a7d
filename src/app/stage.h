#pragma once

#include "app/game_state.h"
#include "app/stage_services.h"
#include "platform/platform.h"

namespace kb {

// Marker picture missing for a panel-type course.
inline constexpr char kNoMarkerImageText[] =
    "\x83\x7d\x81\x5b\x83\x4a\x81\x5b\x89\xe6\x91\x9c\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9"
    "\x82\xf1";  // "マーカー画像がありません"

// One stage: load a chart, prepare the music, the ready screen, play, tear down.
void RunStage(GameState& game, Platform& platform, StageServices& services);

}  // namespace kb
