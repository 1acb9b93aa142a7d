// The game's picture in the window: the play frame once a skin and a chart are there (on the
// render thread), else the black field and the wipe over it; and a black window.
#pragma once

#include "app/services/view_services.h"
#include "platform/platform.h"

namespace kb {

class GameView : public ViewServices {
 public:
  explicit GameView(Platform& platform) : platform_(platform) {}
  void DrawFrame(GameState& game) override;
  void FillWindowBlack(GameState& game) override;

 private:
  Platform& platform_;
};

}  // namespace kb
