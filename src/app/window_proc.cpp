/*
 * Records window events as flags and window state, and pumps them from the platform one at a time.
 * WindowProc starts no stage itself: a close or a drop sets the stage mode and flags for others to
 * act on.
 */
#include "app/window_proc.h"

namespace kb {

void WindowProc(GameState& game, Platform& platform, const WindowEvent& event) {
  WindowState& window = game.window;
  SharedFlags& flags = game.flags;
  switch (event.kind) {
    case WindowEventKind::Destroy:
      flags.quitRequested = 1;
      flags.stageMode = kStageOpenPending;
      window.destroyed = true;
      break;
    case WindowEventKind::SetFocus:
      flags.windowActive = 1;
      if (window.fullScreen) {
        platform.SetFullScreenActive(true);
        platform.SetCursorVisible(false);
      }
      break;
    case WindowEventKind::KillFocus:
      flags.windowActive = 0;
      if (window.fullScreen) {
        platform.SetFullScreenActive(false);
        platform.SetCursorVisible(true);
      }
      break;
    case WindowEventKind::Paint:
      // The platform repaints the last presented frame itself, 1:1 or stretched.
      break;
    case WindowEventKind::MouseMove:
      // An anchor x of -clientWidth stands for no drag, so the window stays put.
      if (!window.fullScreen && event.leftButton && window.dragAnchor[0] != -window.clientWidth)
        platform.MoveWindowBy(event.x - window.dragAnchor[0], event.y - window.dragAnchor[1]);
      break;
    case WindowEventKind::LeftButtonDown:
      // The mask keeps both values within 0 to 65535, so a press cannot produce the negative x
      // that MouseMove ignores.
      window.dragAnchor = {event.x & 0xFFFF, event.y & 0xFFFF};
      break;
    case WindowEventKind::DropFiles:
      platform.BringToForeground();
      if (event.files.size() == 1) {
        // A dropped path is cut to the path buffer, as the drop query does.
        game.stage.pendingChartPath = event.files[0].substr(0, 255);
        flags.nextStagePending = 1;
      } else {
        platform.ShowMessageBox(kDropOneFileText, kDropOneFileCaption);
        flags.nextStagePending = 0;
      }
      // Set for a refused drop too; nextStagePending tells the two cases apart.
      flags.stageMode = kStageOpenPending;
      break;
    case WindowEventKind::WaveBufferDone:
      game.clock.musicFinished = 1;
      break;
  }
}

void PumpOneMessage(GameState& game, Platform& platform) {
  WindowEvent event;
  if (platform.PeekWindowEvent(event)) WindowProc(game, platform, event);
}

void PumpMessagesFor(GameState& game, Platform& platform, uint32_t ms) {
  // The sum may wrap: from 0xFFFFFFF0, 32 ms gives 0x10. The signed difference below still reads
  // -24 at 0xFFFFFFF8 and goes on waiting.
  const uint32_t deadline = platform.TimeGetTime() + ms;
  do {
    PumpOneMessage(game, platform);
    if (ms != 0) platform.Sleep(1);
  } while (static_cast<int32_t>(platform.TimeGetTime() - deadline) < 0);
}

}  // namespace kb
