/*
 * Runs the assignment screen as a loop that feeds key and raw pad presses to a session and redraws
 * after a change. The settings stay untouched until the loop has ended with a save; then the
 * answers are applied, written and synced to the platform. Raw input capture is on only during the
 * loop, and held keys are waited out on both sides of it.
 */
#include "app/assign_screen.h"

#include "app/assign_view.h"
#include "app/pad_sync.h"
#include "app/window_proc.h"
#include "platform/encoding.h"

namespace kb {
namespace {

constexpr uint32_t kFrameMs = 16;

// The key that went down in this frame, the screen's own keys first; 0 for none. The generic
// Shift, Ctrl and Alt codes come with their side's own and are not taken.
int KeyThatWentDown(const KeyFrame& input) {
  // One key is reported per frame, so if Esc and a drum key go down together, Esc counts and the
  // other is dropped.
  for (int key : {kAssignCancelKey, kAssignSaveKey, kAssignBackKey, kAssignSkipKey})
    if (input.WentDown(key)) return key;
  // The virtual-key codes below 8 include the mouse buttons, which must not become drum keys.
  for (int key = 8; key < kKeyCount; ++key) {
    if (key == vk::Shift || key == vk::Control || key == vk::Menu) continue;
    if (input.WentDown(key)) return key;
  }
  return 0;
}

bool AnyKeyDown(const KeyFrame& input) {
  return input.downNow.any();
}

// Keys still down from the screen before act only once they have been let go.
void WaitForKeysUp(GameState& game, Platform& platform, KeyFrame& input) {
  for (platform.ReadKeyFrame(input); AnyKeyDown(input) && !game.flags.quitRequested;
       platform.ReadKeyFrame(input))
    PumpMessagesFor(game, platform, 1);
}

void Save(GameState& game, Platform& platform, const AssignSession& session) {
  RunSettings& settings = game.settings;
  ApplyAnswers(session, settings.keys, settings.pads);
  const std::string folder = ConfigDirectory(settings);
  // Both results are stored before the test, so a failed first save does not skip the second. The
  // new assignments stay in the settings and are synced even when writing failed.
  const bool keys = SaveKeys(folder, settings.keys);
  const bool pads = SavePadSettings(folder, settings.pads);
  if (!keys || !pads)
    platform.ShowMessageBox(Utf8ToCp932("The assignments could not be written to " + folder),
                            settings.texts.AppName);
  SyncPads(settings, platform);
}

}  // namespace

bool RunAssignScreen(GameState& game, Platform& platform) {
  FontLibrary& library = game.skin.fonts;
  const AssignFonts fonts = MakeAssignFonts(library, game.settings.options.SelectFontName);
  std::vector<uint32_t> frame;
  KeyFrame input;
  AssignSession session;
  WaitForKeysUp(game, platform, input);
  platform.SetRawInputCapture(true);
  // One interval in the past, so the first pass draws at once.
  uint32_t lastFrame = platform.TimeGetTime() - kFrameMs;
  bool dirty = true;
  while (!session.finished && !game.flags.quitRequested) {
    platform.ReadKeyFrame(input);
    if (const int key = KeyThatWentDown(input))
      dirty |= AssignKey(session, key) != AssignEvent::Ignored;
    RawPadPress press;
    while (!session.finished && platform.TakeRawInput(press))
      dirty |= AssignPad(session, press) != AssignEvent::Ignored;
    const uint32_t now = platform.TimeGetTime();
    // A change that comes too early leaves dirty set and is drawn once 16 ms have passed. The
    // unsigned difference survives a wrap of the clock: 5 - 0xFFFFFFF0 is 21.
    if (dirty && now - lastFrame >= kFrameMs) {
      AssignShown shown{session, game.settings.keys, game.settings.pads, {}};
      for (const PadDevice& d : platform.ConnectedPads())
        shown.devices.push_back(d.ordinal > 1 ? d.name + " #" + std::to_string(d.ordinal) : d.name);
      DrawAssignScreen(frame, fonts, shown);
      platform.PresentFrame(frame.data(), kAssignFrameWidth, kAssignFrameHeight);
      lastFrame = now;
      dirty = false;
    }
    PumpMessagesFor(game, platform, 1);
  }
  platform.SetRawInputCapture(false);
  if (session.saved && !game.flags.quitRequested) Save(game, platform, session);
  // Keeps the Enter or Esc that ended the screen from reaching the caller while still held.
  WaitForKeysUp(game, platform, input);
  return session.saved && !game.flags.quitRequested;
}

}  // namespace kb
