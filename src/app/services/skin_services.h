// What a stage asks of the skin: the layout and picture settings, the blitters and the frame
// buffer, the pictures and the font, and their release. The defaults load nothing.
#pragma once

#include "app/game_state.h"

namespace kb {

class SkinServices {
 public:
  virtual ~SkinServices() = default;
  virtual void LoadLayoutSettings(GameState&) {}
  virtual void LoadImageSettings(GameState&) {}
  virtual int ScrollFieldHeight(const GameState&) { return 48; }
  virtual void InstallBlitters(GameState&) {}
  virtual void LoadSkin(GameState&) {}
  // The skin loaded beside the song list's scan: started before it, joined after it.
  virtual void StartSkinPreload(GameState&) {}
  virtual void JoinSkinPreload(GameState&) {}
  virtual void SelectSkinFont(GameState&) {}
  virtual void ReleaseTextBitmap(GameState&) {}
  virtual void ReleaseStageSkin(GameState&) {}
  virtual void ReleaseSkin(GameState&) {}
};

}  // namespace kb
