// A scripted platform for tests: a virtual clock that only moves when the game sleeps or the
// test advances it, key states set by the test, a queue of window events, and a record of
// message boxes, titles and presented frames. Whole stages run with it deterministically.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pad_router.h"
#include "platform/platform.h"

namespace kb {

class FakePlatform : public Platform {
 public:
  // Test-side controls.
  void Advance(uint32_t ms);  // moves the clock, firing due scripted actions
  void At(uint32_t timeMs, std::function<void()> action);  // runs once the clock reaches timeMs
  void SetKeyDown(int virtualKey, bool down);  // a press sets the latch as a real one does
  void TapKey(int virtualKey);                 // down and up before the next poll
  void PushEvent(WindowEvent event);
  void SetFullScreenAvailable(bool available) { fullScreenAvailable_ = available; }
  void SetOpenFileResult(std::string path) { openFileResult_ = std::move(path); }
  // The display DisplaySize reports; 0 x 0: unknown. A window wider than maxWindowWidth (0: any)
  // cannot be created.
  int displayWidth = 0, displayHeight = 0;
  int maxWindowWidth = 0;

  // The virtual clock. Scripted actions run only on the thread that made the fake (the game's
  // main thread); the render thread may read the clock.
  std::atomic<uint32_t> now{0};
  // A loop that reads the clock without ever sleeping still sees time pass: after this many
  // reads in a row the clock moves on by 1 ms, as the real one would while the loop works.
  int readsPerMillisecond = 64;
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<std::string> titles;  // every title set, CP932
  WindowSpec windowSpec;
  bool windowCreated = false;
  bool windowDestroyed = false;
  bool cursorVisible = true;
  int fullScreenActive = -1;  // last SetFullScreenActive value, -1 before any
  int movedX = 0, movedY = 0;
  int foregroundCalls = 0;
  int updateCalls = 0;
  int openFileCalls = 0;
  std::atomic<int> framesPresented{0};
  std::vector<uint32_t> LastFrame(int* width = nullptr, int* height = nullptr);
  // Controllers and MIDI through the router the SDL platform uses: attach devices and press
  // their inputs with pads().Button(...) and the like, at the clock's time.
  PadRouter& pads() { return pads_; }
  std::deque<std::string> notices;  // given out by TakeInputNotice

  // Platform.
  uint32_t TimeGetTime() override;
  void Sleep(uint32_t ms) override;
  int16_t GetAsyncKeyState(int virtualKey) override;
  bool DisplaySize(int& width, int& height) override;
  bool TestFullScreenMode(int width, int height) override;
  bool CreateMainWindow(const WindowSpec& spec) override;
  void DestroyMainWindow() override;
  void SetWindowTitle(std::string_view titleCp932) override;
  bool PeekWindowEvent(WindowEvent& event) override;
  void PresentFrame(const uint32_t* pixels, int width, int height) override;
  void UpdateWindow() override;
  void MoveWindowBy(int dx, int dy) override;
  void SetFullScreenActive(bool active) override;
  void SetCursorVisible(bool visible) override;
  void BringToForeground() override;
  void ShowMessageBox(std::string_view textCp932, std::string_view captionCp932) override;
  bool OpenFileDialog(std::string& pathOut) override;
  void PostWaveBufferDone() override;
  int TakeKeyDownTimes(int virtualKey, uint32_t* times, int max) override;
  // As the per-key queries give it, walking only the keys the test ever touched.
  void ReadKeyFrame(KeyFrame& frame) override;
  void SetInputBindings(const InputBindings& bindings) override { pads_.SetBindings(bindings); }
  std::vector<PadDevice> ConnectedPads() override { return pads_.Devices(); }
  void SetRawInputCapture(bool capture) override { pads_.SetCapture(capture); }
  bool TakeRawInput(RawPadPress& press) override;
  bool TakeInputNotice(std::string& textUtf8) override;

 private:
  void RunDueActions();
  struct PadKeys : KeySink {
    explicit PadKeys(FakePlatform& f) : fake(f) {}
    void KeyDown(int virtualKey, uint32_t time) override;
    void KeyUp(int virtualKey) override { fake.down_[virtualKey] = false; }
    FakePlatform& fake;
  };

  std::multimap<uint32_t, std::function<void()>> actions_;
  std::map<int, bool> down_;
  std::map<int, bool> latched_;
  std::map<int, std::deque<uint32_t>> downTimes_;  // per key, since its last TakeKeyDownTimes
  std::deque<WindowEvent> events_;
  std::atomic<int> waveDonePending_{0};
  int readsWithoutSleep_ = 0;
  std::thread::id mainThread_ = std::this_thread::get_id();
  bool fullScreenAvailable_ = true;
  std::string openFileResult_;
  std::mutex frameMutex_;     // the render thread presents while the test reads
  std::vector<uint32_t> lastFrame_;
  PadKeys padKeys_{*this};
  PadRouter pads_{padKeys_};
  int lastWidth_ = 0, lastHeight_ = 0;
};

}  // namespace kb
