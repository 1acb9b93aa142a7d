// A practice play on the stage: the ready screen's practice keys, the loop's start point, the
// slowed music and clock, and after every tick the end of a pass, counted and jumped back from.
#pragma once

#include "app/game_state.h"
#include "app/services/music_services.h"

namespace kb {

// The ready screen: R, [, ], Backspace, -, =, S and B of this tick's frame.
void PracticeReadyKeys(GameState& game);
// Play is about to begin: with a loop set, the start point becomes the loop's lead-in.
void PracticeStartPoint(GameState& game);
// After the music was trimmed to the start and before play begins: the speed (the music
// stretched, the clock slowed), the note table kept for the passes.
void PreparePracticePlay(GameState& game, MusicServices& music);
// After each play tick: the pass's counts; at B (or a Bad with auto restart) the pass is kept
// and play goes back to the lead-in, music and notes together.
void PracticeTick(GameState& game, MusicServices& music, uint32_t now);
// The stage ends: the stage's speed back, no replay of the loop.
void EndPracticePlay(GameState& game);

}  // namespace kb
