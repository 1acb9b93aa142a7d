#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace kb {
namespace {

// Runs on SDL's dummy video driver (set by the test runner), so no display is needed.
class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORINBO_NO_DIALOGS", "1", 1);
    platform_ = CreateSdlPlatform();
    WindowSpec spec;
    spec.clientWidth = width_;
    spec.clientHeight = height_;
    spec.titleCp932 = "Korinbo Ver.2.92";
    ASSERT_TRUE(platform_->CreateMainWindow(spec)) << SDL_GetError();
  }
  void Key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  void Drop(std::initializer_list<const char*> files) {
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    SDL_PushEvent(&e);
    for (const char* f : files) {
      e.type = SDL_DROPFILE;
      e.drop.file = SDL_strdup(f);
      SDL_PushEvent(&e);
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    SDL_PushEvent(&e);
  }
  std::vector<WindowEvent> Drain() {
    std::vector<WindowEvent> events;
    WindowEvent e;
    while (platform_->PeekWindowEvent(e)) events.push_back(e);
    return events;
  }

  int width_ = 512, height_ = 48;
  std::unique_ptr<Platform> platform_;
};

TEST_F(SdlPlatformTest, KeyStateReportsShortPressesOnceAndHeldKeys) {
  EXPECT_EQ(platform_->GetAsyncKeyState('F'), 0);
  Key(SDL_SCANCODE_F, true);  // tapped between two polls
  Key(SDL_SCANCODE_F, false);
  EXPECT_EQ(platform_->GetAsyncKeyState('F'), kKeyPressedSince);
  EXPECT_EQ(platform_->GetAsyncKeyState('F'), 0);  // reported once

  Key(SDL_SCANCODE_COMMA, true);
  int16_t held = platform_->GetAsyncKeyState(vk::OemComma);
  EXPECT_TRUE(held & kKeyDownNow);
  EXPECT_TRUE(held & kKeyPressedSince);
  EXPECT_EQ(platform_->GetAsyncKeyState(vk::OemComma), kKeyDownNow);
  Key(SDL_SCANCODE_COMMA, false);
  EXPECT_EQ(platform_->GetAsyncKeyState(vk::OemComma), 0);

  // Either shift key holds the generic code until both are up.
  Key(SDL_SCANCODE_LSHIFT, true);
  Key(SDL_SCANCODE_RSHIFT, true);
  Key(SDL_SCANCODE_LSHIFT, false);
  EXPECT_TRUE(platform_->GetAsyncKeyState(vk::Shift) & kKeyDownNow);
  EXPECT_EQ(platform_->GetAsyncKeyState(vk::LShift), kKeyPressedSince);
  Key(SDL_SCANCODE_RSHIFT, false);
  EXPECT_EQ(platform_->GetAsyncKeyState(vk::Shift) & kKeyDownNow, 0);

  struct Case {
    SDL_Scancode sc;
    int vk;
  } cases[] = {{SDL_SCANCODE_D, 68},      {SDL_SCANCODE_J, 74},        {SDL_SCANCODE_F1, 112},
               {SDL_SCANCODE_F12, 123},   {SDL_SCANCODE_SPACE, 32},    {SDL_SCANCODE_ESCAPE, 27},
               {SDL_SCANCODE_PAGEUP, 33}, {SDL_SCANCODE_PAGEDOWN, 34}, {SDL_SCANCODE_HOME, 36},
               {SDL_SCANCODE_END, 35},    {SDL_SCANCODE_Q, 81},        {SDL_SCANCODE_0, 48}};
  for (const Case& c : cases) {
    Key(c.sc, true);
    EXPECT_TRUE(platform_->GetAsyncKeyState(c.vk) & kKeyDownNow) << c.vk;
    Key(c.sc, false);
    EXPECT_EQ(platform_->GetAsyncKeyState(c.vk), 0) << c.vk;
  }
  EXPECT_EQ(platform_->GetAsyncKeyState(-1), 0);
  EXPECT_EQ(platform_->GetAsyncKeyState(100000), 0);
}

TEST_F(SdlPlatformTest, KeyDownTimesAreKeptPerPressOnTheGameTimer) {
  uint32_t times[8] = {};
  EXPECT_EQ(platform_->TakeKeyDownTimes('J', times, 8), 0);
  const uint32_t before = platform_->TimeGetTime();
  Key(SDL_SCANCODE_J, true);  // two taps between two looks
  Key(SDL_SCANCODE_J, false);
  Key(SDL_SCANCODE_J, true);
  Key(SDL_SCANCODE_J, false);
  Key(SDL_SCANCODE_K, true);  // held: one down time only
  const uint32_t after = platform_->TimeGetTime();
  ASSERT_EQ(platform_->TakeKeyDownTimes('J', times, 8), 2);
  // The event clock and the game's timer round their milliseconds apart: either end may be
  // off by one.
  for (int i = 0; i < 2; ++i) {
    const auto since = static_cast<int32_t>(times[i] - before);
    EXPECT_GE(since, -1) << i;
    EXPECT_LE(since, static_cast<int32_t>(after - before) + 1) << i;
  }
  EXPECT_EQ(platform_->TakeKeyDownTimes('J', times, 8), 0);  // taken once
  EXPECT_EQ(platform_->TakeKeyDownTimes('K', times, 8), 1);
  EXPECT_EQ(platform_->TakeKeyDownTimes('K', times, 8), 0);
  Key(SDL_SCANCODE_K, false);
  EXPECT_EQ(platform_->TakeKeyDownTimes(-1, times, 8), -1);
}

// A frame reads every key at once, as the per-key queries would, and takes what it read: the
// next frame holds only what happened after it.
TEST_F(SdlPlatformTest, AKeyFrameHoldsEveryKeyOnceAndTakesItsPresses) {
  KeyFrame frame;
  const uint32_t before = platform_->TimeGetTime();
  Key(SDL_SCANCODE_F, true);  // tapped between two frames
  Key(SDL_SCANCODE_F, false);
  Key(SDL_SCANCODE_J, true);      // held
  for (int i = 0; i < 10; ++i) {  // more taps than a frame keeps times of
    Key(SDL_SCANCODE_K, true);
    Key(SDL_SCANCODE_K, false);
  }
  platform_->ReadKeyFrame(frame);
  EXPECT_TRUE(frame.timesKnown);
  EXPECT_TRUE(frame.Down('F') && frame.WentDown('F') && !frame.DownNow('F'));
  EXPECT_TRUE(frame.DownNow('J') && frame.WentDown('J'));
  EXPECT_EQ(frame.DownTimes('F'), 1);
  EXPECT_EQ(frame.DownTimes('K'), kMaxKeyDownTimes);
  // The press lies between the start and now; the event clock and the game's timer round their
  // milliseconds apart, so either end may be off by one.
  const auto since = static_cast<int32_t>(frame.downTimes['F'][0] - before);
  EXPECT_GE(since, -1);
  EXPECT_LE(since, static_cast<int32_t>(platform_->TimeGetTime() - before) + 1);
  EXPECT_FALSE(frame.Down('D'));

  platform_->ReadKeyFrame(frame);
  EXPECT_FALSE(frame.Down('F')) << "a tap is in one frame only";
  EXPECT_TRUE(frame.DownNow('J') && !frame.WentDown('J'));
  EXPECT_EQ(frame.DownTimes('J'), 0);
  EXPECT_EQ(frame.DownTimes('K'), 0);
  EXPECT_EQ(platform_->GetAsyncKeyState('F'), 0) << "the frame took the latch";
  Key(SDL_SCANCODE_J, false);
  platform_->ReadKeyFrame(frame);
  EXPECT_FALSE(frame.Down('J'));
  EXPECT_FALSE(frame.Down(-1));
  EXPECT_FALSE(frame.Down(kKeyCount));
}

TEST_F(SdlPlatformTest, WindowEventsAreTranslatedOneAtATime) {
  Drain();
  Drop({"/songs/a.kba"});
  Drop({"/songs/a.kba", "/songs/b.kba"});
  platform_->PostWaveBufferDone();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 20;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);

  WindowEvent ev;
  ASSERT_TRUE(platform_->PeekWindowEvent(ev));
  EXPECT_EQ(ev.kind, WindowEventKind::WaveBufferDone);
  std::vector<WindowEvent> events = Drain();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, WindowEventKind::DropFiles);
  EXPECT_EQ(events[0].files, std::vector<std::string>{"/songs/a.kba"});
  EXPECT_EQ(events[1].files.size(), 2u);
  EXPECT_EQ(events[2].kind, WindowEventKind::LeftButtonDown);
  EXPECT_EQ(events[2].x, 10);
  EXPECT_EQ(events[2].y, 20);
  EXPECT_EQ(events[3].kind, WindowEventKind::Destroy);
  EXPECT_FALSE(platform_->PeekWindowEvent(ev));
}

TEST_F(SdlPlatformTest, FramesArePresentedOneToOneAndFromOtherThreads) {
  std::vector<uint32_t> frame(512 * 48, 0x000000);
  frame[0] = 0x00FF0000;
  frame[511 + 47 * 512] = 0x0000FF00;
  platform_->PresentFrame(frame.data(), 512, 48);
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadWindowPixels(*platform_, shown, w, h));
  ASSERT_EQ(w, 512);
  ASSERT_EQ(h, 48);
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown[511 + 47 * 512] & 0xFFFFFF, 0x00FF00u);

  // From another thread the frame waits for the main thread's next pump.
  frame[0] = 0x000000FF;
  std::thread([&] { platform_->PresentFrame(frame.data(), 512, 48); }).join();
  ReadWindowPixels(*platform_, shown, w, h);
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0xFF0000u);
  Drain();
  ReadWindowPixels(*platform_, shown, w, h);
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0x0000FFu);
}

class SdlStretchTest : public SdlPlatformTest {
 protected:
  SdlStretchTest() {
    width_ = 1024;
    height_ = 96;
  }
};

TEST_F(SdlStretchTest, SmallerFramesAreStretchedOverTheClientArea) {
  std::vector<uint32_t> frame(512 * 48, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 256; x < 512; ++x) frame[y * 512 + x] = 0x00FFFFFF;  // right half white
  platform_->PresentFrame(frame.data(), 512, 48);
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadWindowPixels(*platform_, shown, w, h));
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 96);
  EXPECT_EQ(shown[10 * 1024 + 500] & 0xFFFFFF, 0u);
  EXPECT_EQ(shown[10 * 1024 + 530] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shown[95 * 1024 + 1023] & 0xFFFFFF, 0xFFFFFFu);
}

// A client a few pixels wider than the frame but of the frame's height (WindowWidth 520 gives
// 520 x 48) shows the frame 1:1, with the rest of the client left black.
class SdlSameHeightTest : public SdlPlatformTest {
 protected:
  SdlSameHeightTest() {
    width_ = 520;
    height_ = 48;
  }
};

TEST_F(SdlSameHeightTest, FrameOfTheClientHeightIsCopiedOneToOne) {
  std::vector<uint32_t> frame(512 * 48, 0x00FFFFFF);
  frame[300] = 0x00FF0000;
  platform_->PresentFrame(frame.data(), 512, 48);
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadWindowPixels(*platform_, shown, w, h));
  ASSERT_EQ(w, 520);
  ASSERT_EQ(h, 48);
  EXPECT_EQ(shown[300] & 0xFFFFFF, 0xFF0000u);  // not moved by a stretch
  EXPECT_EQ(shown[47 * 520 + 511] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shown[47 * 520 + 515] & 0xFFFFFF, 0u);
}

TEST(SdlPlatformTimeTest, ClockIsMonotonicMilliseconds) {
  auto platform = CreateSdlPlatform();
  uint32_t a = platform->TimeGetTime();
  platform->Sleep(20);
  uint32_t b = platform->TimeGetTime();
  EXPECT_GE(b - a, 19u);  // unsigned difference: correct across a wrap
  EXPECT_LT(b - a, 5000u);
}

}  // namespace
}  // namespace kb
