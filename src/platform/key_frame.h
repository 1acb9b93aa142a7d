// One tick's keyboard as data. The loop that owns a tick (the stage, the select screen,
// calibration, a headless run) reads it once, at the tick's start, and hands it to everything
// that acts on keys in that tick, so every reader sees the same keys.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace kb {

// Windows virtual-key codes: the KeyAssignment values and the game's fixed keys use them.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12;
constexpr int Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr int Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E;
constexpr int F1 = 0x70, F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75;
constexpr int F7 = 0x76, F8 = 0x77, F9 = 0x78, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;
constexpr int LShift = 0xA0, RShift = 0xA1;
constexpr int Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE;
constexpr int Oem2 = 0xBF, Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE;
constexpr int Oem102 = 0xE2;
// Letters and digits are their ASCII upper-case codes: 'A' = 0x41, '0' = 0x30.
}  // namespace vk

constexpr int kKeyCount = 256;       // virtual-key codes 0..255
constexpr int kMaxKeyDownTimes = 8;  // the newest key-down moments kept per key and frame

struct KeyFrame {
  std::bitset<kKeyCount> downNow;   // down when the frame was read
  std::bitset<kKeyCount> wentDown;  // went down since the previous frame (a tap included)
  // The moments (timer values) each key went down since the previous frame, oldest first, at
  // most kMaxKeyDownTimes of the newest. Without them (timesKnown false) the platform cannot
  // tell when a key went down, and readers go by the tick's time.
  bool timesKnown = false;
  std::array<uint8_t, kKeyCount> downCount{};
  std::array<std::array<uint32_t, kMaxKeyDownTimes>, kKeyCount> downTimes{};

  // Down now, or tapped since the previous frame: a tap between two ticks is seen once.
  bool Down(int key) const {
    return key >= 0 && key < kKeyCount && (downNow[key] || wentDown[key]);
  }
  bool WentDown(int key) const { return key >= 0 && key < kKeyCount && wentDown[key]; }
  bool DownNow(int key) const { return key >= 0 && key < kKeyCount && downNow[key]; }
  int DownTimes(int key) const { return key >= 0 && key < kKeyCount ? downCount[key] : 0; }
};

}  // namespace kb
