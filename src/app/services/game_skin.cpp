#include "app/services/game_skin.h"

#include <algorithm>

#include "app/services/game_inputs.h"
#include "gfx/blitters.h"
#include "skin/image_settings.h"
#include "skin/layout.h"
#include "skin/skin.h"

namespace kb {

void GameSkin::LoadLayoutSettings(GameState& game) {
  LoadLayout(SearchPathsOf(game), game.stage.playerCount, game.settings.options, game.skin.frame,
             game.skin.layout, game.window.lanes);
}

void GameSkin::LoadImageSettings(GameState& game) {
  kb::LoadImageSettings(SearchPathsOf(game), game.skin.imageSettings);
}

int GameSkin::ScrollFieldHeight(const GameState& game) {
  return game.skin.layout.play.scrollFieldHeight;
}

void GameSkin::InstallBlitters(GameState& game) {
  InstallBlitTable(game.skin.blitTable);
  // The frame buffer is made once and lives until the program ends.
  if (game.skin.frame.section.empty()) CreateFrameBuffer(game.skin.frame, game.window.frameHeight);
}

void GameSkin::LoadSkin(GameState& game) {
  // The renderer may be drawing from the skin (a gauge mode or mirror play changed on the
  // ready screen): it is let finish and kept idle while the pictures are remade.
  HoldFrames(game.flags.renderRequest, [this] { platform_.Sleep(1); });
  SkinState& skin = game.skin;
  const SkinInputs in = SkinInputsOf(game);
  skin.composedMirror = in.mirrorPlay;
  if (kb::LoadSkin(platform_, skin.fonts, game.settings.options, in,
                   {skin.frame, skin.layout, game.window.lanes, skin.imageSettings},
                   skin.images) != 0) {
    game.stage.stageStatus = kStageLoadFailed;
    game.stage.exitStatus = 1;
    // A load that stopped early leaves the frame as the window was made.
    skin.frame.height = game.window.frameHeight;
  }
  // The frame never claims more rows than its section holds.
  const int rows = static_cast<int>(skin.frame.section.size() / kFrameWidth);
  skin.frame.height = std::min(skin.frame.height, rows);
}

void GameSkin::ReleaseStageSkin(GameState& game) {
  FreeSkin(game.skin.images, 1);
}

void GameSkin::ReleaseSkin(GameState& game) {
  FreeSkin(game.skin.images, 0);
}

}  // namespace kb
