/*
 * Simulates the platform on a virtual clock. Advance moves the clock, driven by the test, by Sleep
 * or by repeated clock reads, and RunDueActions then fires the scripted actions that have come
 * due. The input and event queries run due actions first, so a key press scripted for this moment
 * is seen by the very query that asks. Window calls are recorded in fields for the test to
 * inspect, and frames pass between threads under a mutex.
 */
#include "platform/fake/fake_platform.h"

#include <chrono>

namespace kb {

void FakePlatform::Advance(uint32_t ms) {
  readsWithoutSleep_ = 0;
  // Step a millisecond at a time so scripted actions fire at their exact times.
  for (uint32_t i = 0; i < ms; ++i) {
    ++now;
    RunDueActions();
  }
  if (ms == 0) RunDueActions();
}

// Actions for the same time run in the order they were added. One given a time already past waits
// for the next check of due actions.
void FakePlatform::At(uint32_t timeMs, std::function<void()> action) {
  actions_.emplace(timeMs, std::move(action));
}

void FakePlatform::RunDueActions() {
  if (std::this_thread::get_id() != mainThread_) return;
  while (!actions_.empty() && static_cast<int32_t>(now.load() - actions_.begin()->first) >= 0) {
    auto action = std::move(actions_.begin()->second);
    // Taken out of the map before it runs, so an action may schedule others or advance the clock
    // without being fired twice.
    actions_.erase(actions_.begin());
    action();
  }
}

// Only the change from up to down counts as a press. Releasing leaves the latch and the recorded
// time in place, which is what lets TapKey be noticed by a later poll.
void FakePlatform::SetKeyDown(int virtualKey, bool down) {
  if (down && !down_[virtualKey]) {
    latched_[virtualKey] = true;
    auto& times = downTimes_[virtualKey];
    times.push_back(now);
    if (times.size() > 64) times.pop_front();
  }
  down_[virtualKey] = down;
}

// Same press rule as SetKeyDown, but stamped with the time the router passes in instead of the
// current clock.
void FakePlatform::PadKeys::KeyDown(int virtualKey, uint32_t time) {
  if (!fake.down_[virtualKey]) {
    fake.latched_[virtualKey] = true;
    auto& times = fake.downTimes_[virtualKey];
    times.push_back(time);
    if (times.size() > 64) times.pop_front();
  }
  fake.down_[virtualKey] = true;
}

bool FakePlatform::TakeRawInput(RawPadPress& press) {
  RunDueActions();
  return pads_.TakeRaw(press);
}

bool FakePlatform::TakeInputNotice(std::string& textUtf8) {
  if (notices.empty()) return false;
  textUtf8 = notices.front();
  notices.pop_front();
  return true;
}

void FakePlatform::TapKey(int virtualKey) {
  SetKeyDown(virtualKey, true);
  SetKeyDown(virtualKey, false);
}

void FakePlatform::PushEvent(WindowEvent event) {
  events_.push_back(std::move(event));
}

std::vector<uint32_t> FakePlatform::LastFrame(int* width, int* height) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  if (width) *width = lastWidth_;
  if (height) *height = lastHeight_;
  return lastFrame_;
}

uint32_t FakePlatform::TimeGetTime() {
  // The thread test comes first, so reads from other threads neither count nor move the clock.
  // With the default of 64, the 64th read in a row advances 1 ms and Advance resets the count.
  if (std::this_thread::get_id() == mainThread_ && ++readsWithoutSleep_ >= readsPerMillisecond)
    Advance(1);
  RunDueActions();
  return now;
}

void FakePlatform::Sleep(uint32_t ms) {
  // Other threads (the render thread) really wait; only the main thread moves the clock.
  if (std::this_thread::get_id() != mainThread_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  Advance(ms);
}

// Reading uses up the latch: a held key gives both bits on the first poll and then just
// kKeyDownNow, while a tap gives kKeyPressedSince once.
int16_t FakePlatform::GetAsyncKeyState(int virtualKey) {
  RunDueActions();
  bool down = down_[virtualKey];
  bool latched = latched_[virtualKey];
  latched_[virtualKey] = false;
  if (down) return kKeyDownNow | (latched ? kKeyPressedSince : 0);
  return latched ? kKeyPressedSince : 0;
}

// Keeps the newest max times, written oldest first. The queue is emptied, so older presses that
// did not fit are gone.
int FakePlatform::TakeKeyDownTimes(int virtualKey, uint32_t* times, int max) {
  RunDueActions();
  auto& queue = downTimes_[virtualKey];
  while (static_cast<int>(queue.size()) > max) queue.pop_front();
  int n = 0;
  for (uint32_t t : queue) times[n++] = t;
  queue.clear();
  return n;
}

void FakePlatform::ReadKeyFrame(KeyFrame& frame) {
  RunDueActions();
  frame.timesKnown = true;
  frame.downNow.reset();
  frame.wentDown.reset();
  frame.downCount.fill(0);
  for (const auto& [key, down] : down_)
    if (key >= 0 && key < kKeyCount) frame.downNow[key] = down;
  // Latches and press times are used up for keys outside the frame's range as well, though those
  // are not reported.
  for (auto& [key, latched] : latched_) {
    if (key >= 0 && key < kKeyCount) frame.wentDown[key] = latched;
    latched = false;
  }
  for (auto& [key, queue] : downTimes_) {
    while (static_cast<int>(queue.size()) > kMaxKeyDownTimes) queue.pop_front();
    if (key >= 0 && key < kKeyCount) {
      int n = 0;
      for (uint32_t t : queue) frame.downTimes[key][n++] = t;
      frame.downCount[key] = static_cast<uint8_t>(n);
    }
    queue.clear();
  }
}

bool FakePlatform::TestFullScreenMode(int, int) {
  return fullScreenAvailable_;
}

bool FakePlatform::DisplaySize(int& width, int& height) {
  if (displayWidth <= 0 || displayHeight <= 0) return false;
  width = displayWidth;
  height = displayHeight;
  return true;
}

bool FakePlatform::CreateMainWindow(const WindowSpec& spec) {
  if (maxWindowWidth > 0 && spec.clientWidth > maxWindowWidth) return false;
  windowSpec = spec;
  windowCreated = true;
  titles.push_back(spec.titleCp932);
  return true;
}

void FakePlatform::DestroyMainWindow() {
  windowDestroyed = true;
}

void FakePlatform::SetWindowTitle(std::string_view titleCp932) {
  titles.emplace_back(titleCp932);
}

bool FakePlatform::PeekWindowEvent(WindowEvent& event) {
  RunDueActions();
  // Finished wave buffers go ahead of queued window events. They are a counter, not queue entries,
  // because other threads may post them while events_ has no lock.
  if (waveDonePending_.load() > 0) {
    waveDonePending_.fetch_sub(1);
    event = WindowEvent{};
    event.kind = WindowEventKind::WaveBufferDone;
    return true;
  }
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void FakePlatform::PresentFrame(const uint32_t* pixels, int width, int height) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  lastFrame_.assign(pixels, pixels + static_cast<size_t>(width) * height);
  lastWidth_ = width;
  lastHeight_ = height;
  // Counted after the pixels are stored, so whoever sees the new count can fetch that frame or a
  // later one.
  framesPresented.fetch_add(1);
}

void FakePlatform::UpdateWindow() {
  ++updateCalls;
}

void FakePlatform::MoveWindowBy(int dx, int dy) {
  movedX += dx;
  movedY += dy;
}

void FakePlatform::SetFullScreenActive(bool active) {
  fullScreenActive = active ? 1 : 0;
}

void FakePlatform::SetCursorVisible(bool visible) {
  cursorVisible = visible;
}

void FakePlatform::BringToForeground() {
  ++foregroundCalls;
}

void FakePlatform::ShowMessageBox(std::string_view textCp932, std::string_view captionCp932) {
  messageBoxes.push_back({std::string(textCp932), std::string(captionCp932)});
}

bool FakePlatform::OpenFileDialog(std::string& pathOut) {
  ++openFileCalls;
  // An empty result plays the cancelled dialog: pathOut stays untouched, but the call is still
  // counted.
  if (openFileResult_.empty()) return false;
  pathOut = openFileResult_;
  return true;
}

void FakePlatform::PostWaveBufferDone() {
  waveDonePending_.fetch_add(1);
}

}  // namespace kb
