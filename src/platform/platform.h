// The services the game takes from its host: time, keys, the main window and its events,
// message boxes, the open-file dialog and presenting a frame. The SDL implementation drives a
// real window; the headless one (headless/) serves the commands without a window; the fake one
// (fake/fake_platform.h, a library of its own the program never links) is scripted by tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_frame.h"
#include "platform/pad_input.h"

namespace kb {

// Returned by GetAsyncKeyState when the key is down now.
constexpr int16_t kKeyDownNow = static_cast<int16_t>(0x8000);
// Returned (alone) when the key is up but was pressed since the last query of it.
constexpr int16_t kKeyPressedSince = 0x0001;

enum class WindowEventKind {
  Destroy,
  SetFocus,
  KillFocus,
  Paint,
  MouseMove,
  LeftButtonDown,
  DropFiles,
  WaveBufferDone,  // a wave-output buffer finished playing
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Paint;
  int x = 0, y = 0;                // client coordinates for mouse events
  bool leftButton = false;         // mouse move: left button held
  std::vector<std::string> files;  // dropped files, filesystem bytes
};

// A message box as shown: what the headless and scripted platforms keep of one.
struct MessageBoxRecord {
  std::string text;     // CP932
  std::string caption;  // CP932
};

struct WindowSpec {
  int clientWidth = 512;
  int clientHeight = 48;
  bool popup = false;       // border-less pop-up (Windowmode 1 or full screen)
  bool fullScreen = false;  // shown full screen, the 640 x 480 picture scaled to the display
  std::string titleCp932;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Milliseconds from a monotonic clock as an unsigned 32-bit count; it wraps, so only
  // differences mean anything.
  virtual uint32_t TimeGetTime() = 0;
  virtual void Sleep(uint32_t ms) = 0;

  // Non-zero when the key is down now (kKeyDownNow bit set) or was pressed since the last
  // query of this key, so a press and release between two polls is reported once.
  virtual int16_t GetAsyncKeyState(int virtualKey) = 0;

  // The usable area of the display the window opens on (without task bars); false when
  // unknown (no display, or a driver that does not say).
  virtual bool DisplaySize(int& width, int& height) = 0;
  // True when a full-screen picture of this size can be shown; nothing is switched.
  virtual bool TestFullScreenMode(int width, int height) = 0;
  virtual bool CreateMainWindow(const WindowSpec& spec) = 0;
  virtual void DestroyMainWindow() = 0;
  virtual void SetWindowTitle(std::string_view titleCp932) = 0;
  // Takes at most one waiting window event; false at once when none waits.
  virtual bool PeekWindowEvent(WindowEvent& event) = 0;
  // Shows a 0x00RRGGBB frame (rows of width pixels, top-down): 1:1 when it has the client's
  // height, otherwise stretched over the client area. Callable from the render thread.
  virtual void PresentFrame(const uint32_t* pixels, int width, int height) = 0;
  // Makes sure the last presented frame is on screen before returning (UpdateWindow).
  virtual void UpdateWindow() = 0;
  virtual void MoveWindowBy(int dx, int dy) = 0;
  // Full screen only: true on focus gain (switch in), false on focus loss (restore, minimise).
  virtual void SetFullScreenActive(bool active) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual void BringToForeground() = 0;

  // Modal, OK button. Texts are CP932 bytes.
  virtual void ShowMessageBox(std::string_view textCp932, std::string_view captionCp932) = 0;
  // Asks the user for a chart or course file; false when cancelled or unavailable.
  virtual bool OpenFileDialog(std::string& pathOut) = 0;

  // Safe from any thread, the audio callback included: no lock, no allocation. The next
  // PeekWindowEvent reports one WaveBufferDone per call.
  virtual void PostWaveBufferDone() = 0;

  // Timer values (as TimeGetTime) of the key's down transitions since the last call for this
  // key, oldest first; at most `max` of the newest are given. -1 when the platform cannot tell
  // when a key went down (the caller then polls GetAsyncKeyState alone).
  virtual int TakeKeyDownTimes(int /*virtualKey*/, uint32_t* /*times*/, int /*max*/) { return -1; }

  // Every key's state and key-down moments since the previous frame, as the per-key queries
  // above give them; the one read of the keyboard per tick.
  virtual void ReadKeyFrame(KeyFrame& frame);

  // Controllers and MIDI drums. Presses of bound inputs come as presses of their targets' keys
  // in the key queries and frames above; a platform without them ignores the bindings.
  virtual void SetInputBindings(const InputBindings& /*bindings*/) {}
  // The controllers connected now, numbered as their bindings name them.
  virtual std::vector<PadDevice> ConnectedPads() { return {}; }
  // While on, presses of controllers and MIDI are kept for TakeRawInput and press no key.
  virtual void SetRawInputCapture(bool /*capture*/) {}
  virtual bool TakeRawInput(RawPadPress& /*press*/) { return false; }
  // What the player should be told about the controllers (one disconnected), once each.
  virtual bool TakeInputNotice(std::string& /*textUtf8*/) { return false; }
};

}  // namespace kb
