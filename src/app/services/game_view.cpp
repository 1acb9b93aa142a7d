/*
 * Presents either the play frame or a black field with the wipe, depending on what is ready, and
 * can blacken the window on its own. The play frame is drawn from the snapshot taken by the play
 * tick, while the wipe is read straight from the render state.
 */
#include "app/services/game_view.h"

#include <algorithm>

#include "app/play_screen_view.h"
#include "screen/play_frame.h"

namespace kb {

void GameView::DrawFrame(GameState& game) {
  FrameBuffer& frame = game.skin.frame;
  // Without a frame buffer nothing is presented, and the window keeps its last picture.
  if (frame.section.empty()) return;
  const Skin& skin = game.skin.images;
  if (skin.pic.notes.pixels && !game.charts.noteTable.empty() && game.render.snapshot.taken) {
    // Prepared first, since the screen description takes a pointer to it.
    game.render.textFallback = PreparePlayText(frame, skin);
    const PlayScreen screen = PlayScreenOf(game, &game.render.textFallback);
    DrawPlayFrame(platform_, frame, screen, game.render.snapshot, game.render.screen);
    return;
  }
  std::fill(frame.section.begin(), frame.section.end(), 0u);
  const WipeState wipe{game.render.wipeStart.load(), game.render.wipeOpening.load()};
  DrawWipe(frame, wipe, platform_.TimeGetTime(), game.settings.options.playSpeedFactor);
  platform_.PresentFrame(frame.section.data(), frame.width, frame.height);
}

// The window, not the frame buffer: the render thread may be drawing into that.
void GameView::FillWindowBlack(GameState& game) {
  std::vector<uint32_t>& black = game.window.blackFrame;
  black.assign(static_cast<size_t>(kFrameWidth) * game.window.frameHeight, 0);
  platform_.PresentFrame(black.data(), kFrameWidth, game.window.frameHeight);
}

}  // namespace kb
