#pragma once

#include <cstdint>

#include "app/game_state.h"
#include "platform/platform.h"

namespace kb {

// Message boxes of the window.
inline constexpr char kDropOneFileText[] =
    "\x82\xd0\x82\xc6\x82\xc2\x82\xbe\x82\xaf\x83\x68\x83\x8d\x83\x62\x83\x76\x82\xb5\x82\xc4"
    "\x82\xad\x82\xbe\x82\xb3\x82\xa2";  // "ひとつだけドロップしてください"
inline constexpr char kDropOneFileCaption[] = "Korinbo";

// Turns one window event into the flags the stage loop, the play tick and the renderer read.
void WindowProc(GameState& game, Platform& platform, const WindowEvent& event);

// Handles waiting window events until ms have passed, sleeping 1 ms between them; with 0 it
// handles at most one event and returns.
void PumpMessagesFor(GameState& game, Platform& platform, uint32_t ms);

// At most one waiting event, no sleep.
void PumpOneMessage(GameState& game, Platform& platform);

}  // namespace kb
