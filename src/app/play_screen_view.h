// The play screen's view of the game: what the frame routine reads, taken from the GameState.
#pragma once

#include "app/game_state.h"
#include "gfx/text_drawers.h"
#include "screen/play_frame.h"

namespace kb {

inline PlayScreen PlayScreenOf(const GameState& game, const TextFallback* text) {
  PlayScreen screen{game.charts,       game.skin.images,
                    game.skin.layout,  game.skin.imageSettings,
                    game.window.lanes, game.settings.options};
  screen.playerCount = game.stage.playerCount;
  screen.mirrorPlay = game.stage.mirrorPlay;
  screen.audioOffsetMs = game.settings.latency.AudioOffset;
  screen.videoOffsetMs = game.settings.latency.VideoOffset;
  screen.text = text;
  screen.wipe = {game.render.wipeStart.load(), game.render.wipeOpening.load()};
  return screen;
}

}  // namespace kb
