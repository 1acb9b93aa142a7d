#include "app/services/game_skin.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/services/game_inputs.h"
#include "gfx/blitters.h"
#include "skin/image_settings.h"
#include "skin/layout.h"
#include "skin/skin.h"

namespace kb {
namespace {

// The platform as the skin load sees it off the main thread: message boxes are kept for the
// main thread to show in their order; the rest is the platform's own (the load asks for
// nothing else).
class MessageKeepingPlatform : public Platform {
 public:
  MessageKeepingPlatform(Platform& real, std::vector<std::pair<std::string, std::string>>& kept)
      : real_(real), kept_(kept) {}
  uint32_t TimeGetTime() override { return real_.TimeGetTime(); }
  void Sleep(uint32_t ms) override { real_.Sleep(ms); }
  int16_t GetAsyncKeyState(int key) override { return real_.GetAsyncKeyState(key); }
  bool DisplaySize(int& w, int& h) override { return real_.DisplaySize(w, h); }
  bool TestFullScreenMode(int w, int h) override { return real_.TestFullScreenMode(w, h); }
  bool CreateMainWindow(const WindowSpec& spec) override { return real_.CreateMainWindow(spec); }
  void DestroyMainWindow() override { real_.DestroyMainWindow(); }
  void SetWindowTitle(std::string_view title) override { real_.SetWindowTitle(title); }
  bool PeekWindowEvent(WindowEvent& event) override { return real_.PeekWindowEvent(event); }
  void PresentFrame(const uint32_t* pixels, int width, int height) override {
    real_.PresentFrame(pixels, width, height);
  }
  void UpdateWindow() override { real_.UpdateWindow(); }
  void MoveWindowBy(int dx, int dy) override { real_.MoveWindowBy(dx, dy); }
  void SetFullScreenActive(bool active) override { real_.SetFullScreenActive(active); }
  void SetCursorVisible(bool visible) override { real_.SetCursorVisible(visible); }
  void BringToForeground() override { real_.BringToForeground(); }
  void ShowMessageBox(std::string_view text, std::string_view caption) override {
    kept_.emplace_back(std::string(text), std::string(caption));
  }
  bool OpenFileDialog(std::string& path) override { return real_.OpenFileDialog(path); }
  void PostWaveBufferDone() override { real_.PostWaveBufferDone(); }
  int TakeKeyDownTimes(int key, uint32_t* times, int max) override {
    return real_.TakeKeyDownTimes(key, times, max);
  }

 private:
  Platform& real_;
  std::vector<std::pair<std::string, std::string>>& kept_;
};

SkinTarget TargetsOf(GameState& game) {
  SkinState& skin = game.skin;
  return {skin.frame, skin.layout, game.window.lanes, skin.imageSettings};
}

}  // namespace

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
  if (TakePreload(game, in)) return;
  ApplyResult(game, kb::LoadSkin(platform_, skin.fonts, game.settings.options, in,
                                 TargetsOf(game), skin.images));
}

void GameSkin::ApplyResult(GameState& game, int result) {
  SkinState& skin = game.skin;
  if (result != 0) {
    game.stage.stageStatus = kStageLoadFailed;
    game.stage.exitStatus = 1;
    // A load that stopped early leaves the frame as the window was made.
    skin.frame.height = game.window.frameHeight;
  }
  // The frame never claims more rows than its section holds.
  const int rows = static_cast<int>(skin.frame.section.size() / kFrameWidth);
  skin.frame.height = std::min(skin.frame.height, rows);
}

void GameSkin::StartSkinPreload(GameState& game) {
  SkinPreload& pre = game.skin.preload;
  if (pre.thread.joinable() || pre.ready) return;
  // The blitters and the frame buffer as the stage installs them before its first load.
  InstallBlitters(game);
  pre.inputs = SkinInputsOf(game);
  pre.songSelect = game.settings.options.SongSelect;
  pre.messages.clear();
  // The load reads its own copy of the options: the scan may change SongSelect meanwhile.
  pre.thread = std::thread([this, &game, options = game.settings.options] {
    SkinPreload& p = game.skin.preload;
    MessageKeepingPlatform keeping(platform_, p.messages);
    p.result =
        kb::LoadSkin(keeping, game.skin.fonts, options, p.inputs, TargetsOf(game), game.skin.images);
  });
}

void GameSkin::JoinSkinPreload(GameState& game) {
  SkinPreload& pre = game.skin.preload;
  if (!pre.thread.joinable()) return;
  pre.thread.join();
  pre.ready = true;
}

bool GameSkin::TakePreload(GameState& game, const SkinInputs& in) {
  SkinPreload& pre = game.skin.preload;
  JoinSkinPreload(game);
  if (!pre.ready) return false;
  pre.ready = false;
  if (!(pre.inputs == in) || pre.songSelect != game.settings.options.SongSelect) return false;
  for (const auto& [text, caption] : pre.messages) platform_.ShowMessageBox(text, caption);
  pre.messages.clear();
  ApplyResult(game, pre.result);
  return true;
}

void GameSkin::ReleaseStageSkin(GameState& game) {
  game.skin.preload.ready = false;
  FreeSkin(game.skin.images, 1);
}

void GameSkin::ReleaseSkin(GameState& game) {
  game.skin.preload.ready = false;
  FreeSkin(game.skin.images, 0);
}

}  // namespace kb
