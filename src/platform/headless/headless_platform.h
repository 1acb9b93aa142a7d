// The platform of the headless commands (--dump-chart, --simulate, --list-songs, --snapshot):
// no window, no keyboard of its own, no sound. Its clock moves only when the caller advances it
// (or the game sleeps on the main thread), message boxes are kept for the caller to print, and
// the keys of each tick are the ones the caller puts in the next frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace kb {

class HeadlessPlatform : public Platform {
 public:
  std::atomic<uint32_t> now{0};
  std::vector<MessageBoxRecord> messageBoxes;
  // Handed out by the next ReadKeyFrame, then emptied: presses given for one tick only.
  KeyFrame nextKeys;

  void Advance(uint32_t ms) { now += ms; }

  uint32_t TimeGetTime() override { return now; }
  void Sleep(uint32_t ms) override;
  int16_t GetAsyncKeyState(int) override { return 0; }
  void ReadKeyFrame(KeyFrame& frame) override;
  bool DisplaySize(int&, int&) override { return false; }
  bool TestFullScreenMode(int, int) override { return false; }
  bool CreateMainWindow(const WindowSpec&) override { return true; }
  void DestroyMainWindow() override {}
  void SetWindowTitle(std::string_view) override {}
  bool PeekWindowEvent(WindowEvent& event) override;
  void PresentFrame(const uint32_t*, int, int) override {}
  void UpdateWindow() override {}
  void MoveWindowBy(int, int) override {}
  void SetFullScreenActive(bool) override {}
  void SetCursorVisible(bool) override {}
  void BringToForeground() override {}
  void ShowMessageBox(std::string_view textCp932, std::string_view captionCp932) override {
    messageBoxes.push_back({std::string(textCp932), std::string(captionCp932)});
  }
  bool OpenFileDialog(std::string&) override { return false; }
  void PostWaveBufferDone() override { waveDonePending_.fetch_add(1); }

 private:
  std::atomic<int> waveDonePending_{0};
  std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace kb
