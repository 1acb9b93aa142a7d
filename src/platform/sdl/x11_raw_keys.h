// Key presses of the whole X display through the X Input extension's raw events, which come
// whatever window has the focus: what keys need when they act on an inactive window.
#pragma once

#include <cstdint>

namespace kb {

class X11RawKeys {
 public:
  X11RawKeys() = default;
  X11RawKeys(const X11RawKeys&) = delete;
  X11RawKeys& operator=(const X11RawKeys&) = delete;
  ~X11RawKeys();

  // Connects to the display and asks for raw key events; false when there is no X display or
  // it lacks XInput 2.
  bool Open();
  bool IsOpen() const { return display_ != nullptr; }

  struct Event {
    int virtualKeys[2];  // the generic and the side-specific code for Shift
    int count;           // 0 when the key has no virtual-key code here
    bool down;
  };
  // The next waiting raw key event; false when none waits.
  bool Next(Event& event);

 private:
  void* display_ = nullptr;  // Display*
  int opcode_ = 0;
};

}  // namespace kb
