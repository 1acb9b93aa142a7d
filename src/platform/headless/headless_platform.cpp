#include "platform/headless/headless_platform.h"

#include <chrono>

namespace kb {

void HeadlessPlatform::Sleep(uint32_t ms) {
  // Other threads really wait; the main thread's sleep is the virtual clock moving on.
  if (std::this_thread::get_id() != mainThread_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  Advance(ms);
}

void HeadlessPlatform::ReadKeyFrame(KeyFrame& frame) {
  frame = nextKeys;
  frame.timesKnown = true;
  nextKeys = KeyFrame{};
}

bool HeadlessPlatform::PeekWindowEvent(WindowEvent& event) {
  if (waveDonePending_.load() <= 0) return false;
  waveDonePending_.fetch_sub(1);
  event = WindowEvent{};
  event.kind = WindowEventKind::WaveBufferDone;
  return true;
}

}  // namespace kb
