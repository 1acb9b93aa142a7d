// The game's skin: the layout and picture settings, the blitters and the frame buffer, and the
// pictures from the course's, the chart's and the program's img folders.
#pragma once

#include "app/services/skin_services.h"
#include "platform/platform.h"

namespace kb {

class GameSkin : public SkinServices {
 public:
  explicit GameSkin(Platform& platform) : platform_(platform) {}
  void LoadLayoutSettings(GameState& game) override;
  void LoadImageSettings(GameState& game) override;
  int ScrollFieldHeight(const GameState& game) override;
  void InstallBlitters(GameState& game) override;
  void LoadSkin(GameState& game) override;
  void StartSkinPreload(GameState& game) override;
  void JoinSkinPreload(GameState& game) override;
  void ReleaseStageSkin(GameState& game) override;
  void ReleaseSkin(GameState& game) override;

 private:
  // The preload's result applied as a load's own would be; false when it was made for other
  // inputs (or none is ready).
  bool TakePreload(GameState& game, const SkinInputs& in);
  void ApplyResult(GameState& game, int result);

  Platform& platform_;
};

}  // namespace kb
