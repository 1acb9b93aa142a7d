// One tick's keyboard as data. The loop that owns a tick (the stage, the select screen,
// calibration, a headless run) reads it once, at the tick's start, and hands it to everything
// that acts on keys in that tick, so every reader sees the same keys.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace kb {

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
