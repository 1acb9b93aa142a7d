#include "platform/key_frame.h"

#include "platform/platform.h"

namespace kb {

void Platform::ReadKeyFrame(KeyFrame& frame) {
  frame.timesKnown = false;
  for (int key = 0; key < kKeyCount; ++key) {
    // The moments first: a tap that went down and up since the last frame is in both.
    const int n = TakeKeyDownTimes(key, frame.downTimes[key].data(), kMaxKeyDownTimes);
    frame.timesKnown = frame.timesKnown || n >= 0;
    frame.downCount[key] = static_cast<uint8_t>(n > 0 ? n : 0);
    const int16_t state = GetAsyncKeyState(key);
    frame.downNow[key] = (state & kKeyDownNow) != 0;
    frame.wentDown[key] = (state & kKeyPressedSince) != 0;
  }
}

}  // namespace kb
