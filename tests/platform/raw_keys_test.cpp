// Keys pressed while another window holds the focus reach the game through the X server's raw
// key events. Needs an X display (the test runner's Xvfb); skipped without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/sdl/sdl_platform.h"

// Last: Xlib's macros (None, Bool) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace kb {
namespace {

TEST(RawKeys, KeysReachAnInactiveWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("KORINBO_NO_DIALOGS", "1", 1);
  std::unique_ptr<Platform> platform = CreateSdlPlatform();
  WindowSpec spec;
  spec.titleCp932 = "Korinbo raw keys";
  ASSERT_TRUE(platform->CreateMainWindow(spec));
  // Another window of another client takes the keyboard focus.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 600, 0, 100, 100, 0, 0, 0);
  XMapWindow(d, other);
  XSync(d, False);
  usleep(200000);
  XSetInputFocus(d, other, RevertToParent, CurrentTime);
  XSync(d, False);
  usleep(200000);
  EXPECT_EQ(platform->GetAsyncKeyState('J'), 0);  // also opens the raw events
  uint32_t times[8];
  platform->TakeKeyDownTimes('J', times, 8);

  const uint32_t before = platform->TimeGetTime();
  ASSERT_EQ(std::system("xdotool key j"), 0);
  bool seen = false;
  int taken = 0;
  for (int i = 0; i < 200 && !seen; ++i) {
    usleep(10000);
    seen = platform->GetAsyncKeyState('J') != 0;
    taken += std::max(0, platform->TakeKeyDownTimes('J', times, 8));
  }
  EXPECT_TRUE(seen);
  taken += std::max(0, platform->TakeKeyDownTimes('J', times, 8));
  EXPECT_EQ(taken, 1);
  EXPECT_LE(times[0] - before, platform->TimeGetTime() - before);
  XDestroyWindow(d, other);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace kb
