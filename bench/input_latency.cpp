// The press-to-frame path of a controller button and of a key on the SDL platform (dummy
// video driver, an SDL virtual joystick): the time one press takes from the device's state to
// the KeyFrame that holds it, and how far the moment the frame gives lies from the press.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/pad_input.h"
#include "platform/sdl/sdl_platform.h"

namespace kb {
namespace {

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + ts.tv_nsec / 1e6;
}

// The game's timer counts whole ms of the same clock, as a 32-bit count.
double Since(uint32_t stampMs, double pressMs) {
  const auto pressWrapped = static_cast<uint32_t>(static_cast<uint64_t>(pressMs));
  return static_cast<int32_t>(stampMs - pressWrapped) - (pressMs - std::floor(pressMs));
}

struct Rig {
  std::unique_ptr<Platform> platform;
  SDL_Joystick* stick = nullptr;
  Rig() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("KORINBO_NO_DIALOGS", "1", 1);
    platform = CreateSdlPlatform();
    WindowSpec spec;
    platform->CreateMainWindow(spec);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DRUM_KIT, 0, 4, 0);
    stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    InputBindings b;
    b.targetKeys = TargetKeys({68, 70, 74, 75, 67, 86, 77, 188});
    platform->SetInputBindings(b);  // the drum plays by its default: button 1 is F
    platform->ConnectedPads();
  }
};

void Report(benchmark::State& state, double sum, double low, double high, int n) {
  state.counters["stamp_minus_press_ms_mean"] = n ? sum / n : 0;
  state.counters["stamp_minus_press_ms_min"] = low;
  state.counters["stamp_minus_press_ms_max"] = high;
}

void BM_ButtonToKeyFrame(benchmark::State& state) {
  Rig rig;
  if (!rig.stick) {
    state.SkipWithError("no virtual joystick");
    return;
  }
  KeyFrame frame;
  double sum = 0, low = 1e9, high = -1e9;
  int n = 0;
  for (auto _ : state) {
    const double pressed = NowMs();
    SDL_JoystickSetVirtualButton(rig.stick, 1, SDL_PRESSED);
    rig.platform->ReadKeyFrame(frame);
    if (frame.DownTimes('F') == 1) {
      const double d = Since(frame.downTimes['F'][0], pressed);
      sum += d;
      low = std::min(low, d);
      high = std::max(high, d);
      ++n;
    }
    SDL_JoystickSetVirtualButton(rig.stick, 1, SDL_RELEASED);
    rig.platform->ReadKeyFrame(frame);
  }
  Report(state, sum, low, high, n);
}
BENCHMARK(BM_ButtonToKeyFrame);

// The yardstick: the same for a key's event, as SDL queues it from the window system.
void BM_KeyToKeyFrame(benchmark::State& state) {
  Rig rig;
  KeyFrame frame;
  double sum = 0, low = 1e9, high = -1e9;
  int n = 0;
  SDL_Event e{};
  e.key.keysym.scancode = SDL_SCANCODE_F;
  for (auto _ : state) {
    const double pressed = NowMs();
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    rig.platform->ReadKeyFrame(frame);
    if (frame.DownTimes('F') == 1) {
      const double d = Since(frame.downTimes['F'][0], pressed);
      sum += d;
      low = std::min(low, d);
      high = std::max(high, d);
      ++n;
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    rig.platform->ReadKeyFrame(frame);
  }
  Report(state, sum, low, high, n);
}
BENCHMARK(BM_KeyToKeyFrame);

}  // namespace
}  // namespace kb
