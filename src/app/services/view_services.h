// What a stage asks of the window's picture: the play frame (drawn on the render thread) and a
// black window. The defaults draw nothing.
#pragma once

#include "app/game_state.h"

namespace kb {

class ViewServices {
 public:
  virtual ~ViewServices() = default;
  virtual void DrawFrame(GameState&) {}  // on the render thread
  virtual void FillWindowBlack(GameState&) {}
};

}  // namespace kb
