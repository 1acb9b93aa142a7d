// Play options and autoplay: the function keys, Q, the autoplay-level arrows, Shift for the
// mirrored field, the ready screen's drum-key options and letter codes, and the rewriting of
// a player's chart by the chosen option when play begins.
#pragma once

#include <cstdint>

#include "play/play_engine.h"

namespace kb {

// Keys of the whole game, handled first in every tick while keys act.
void AutoLevelKeys(PlayContext& c);
void QKey(PlayContext& c);
void FunctionKeys(PlayContext& c);
// The first play tick: Shift asks for the mirrored field; held arrows wait for a release.
void FirstTickOptions(PlayContext& c);
// The ready screen, per player: drum keys choose the option, Shift with letters types codes.
void ReadyScreenInput(PlayContext& c, int p);

// The play option's rewrite of the player's chart and score parameters when play begins.
// The shuffle seeds the generator with now.
void ApplyPlayOptions(ChartSet& set, int p, PlayerState& player, int32_t scrollOption,
                      Random15Generator& random, uint32_t now);

// The option after five right-Ka presses (forward) or five left-Ka presses (back).
uint16_t NextPlayOption(uint16_t option);
uint16_t PreviousPlayOption(uint16_t option);

}  // namespace kb
