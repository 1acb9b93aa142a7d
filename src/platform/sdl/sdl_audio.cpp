// The system wave output: the mixer on one SDL audio device, or, when none opens, a silent
// output whose thread consumes the buffers at the monotonic clock's pace.
#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/wave_out.h"

namespace kb {

namespace {

// Microseconds on the monotonic clock, the time base of the play times both outputs hand to
// Render.
uint64_t SteadyUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Plays the mixer through an SDL device. Start opens the device and lets it run; from then on SDL
// calls Callback on its audio thread, which has WaveMixer render into SDL's buffer.
class SdlWaveOut : public WaveMixer {
 public:
  explicit SdlWaveOut(Platform* platform) : WaveMixer(platform) {}
  ~SdlWaveOut() override {
    // Closing the device ends the callbacks, which use this object, before its members go.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Start(uint32_t periodFrames) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // A period of 0 asks for the driver's default. The driver's name is known only once the audio
    // subsystem is up, so this cannot move before the initialisation.
    want.samples = static_cast<Uint16>(
        periodFrames ? periodFrames : DevicePeriodFor(SDL_GetCurrentAudioDriver()));
    want.callback = &SdlWaveOut::Callback;
    want.userdata = this;
    // The driver may grant another period; the callback mixes whatever it asks for in blocks.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // The granted period counts here, not the wanted one. SDL opens a device paused, so period,
    // latency and live_ are all set before the first callback reads them.
    periodFrames_ = have.samples;
    latencyUs_ = DriverLatencyUs(SDL_GetCurrentAudioDriver(), have.samples);
    live_.store(true, std::memory_order_release);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 protected:
  bool RenderThreadLive() const override { return live_.load(std::memory_order_acquire); }
  uint32_t OutputLatencyUs() const override { return static_cast<uint32_t>(latencyUs_); }
  uint32_t DevicePeriodFrames() const override { return periodFrames_; }

 private:
  static void Callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlWaveOut*>(userdata);
    auto* out = reinterpret_cast<int16_t*>(stream);
    // A frame is four bytes: two channels of 16 bits.
    int frames = len / 4;
    // The first frame of this buffer is heard one driver latency from now.
    uint64_t at = SteadyUs() + self->latencyUs_;
    while (frames > 0) {
      int n = frames < kMaxBlockFrames ? frames : kMaxBlockFrames;
      self->Render(out, n, at);
      out += 2 * n;
      frames -= n;
      // Each further block is stamped later by the playing time of the block before it. The 64-bit
      // product keeps the multiplication from overflowing.
      at += uint64_t(n) * 1'000'000 / kOutputRate;
    }
  }

  SDL_AudioDeviceID device_ = 0;
  uint64_t latencyUs_ = 0;
  uint32_t periodFrames_ = 0;
  std::atomic<bool> live_{false};
};

// Stands in when no device opens: its own thread renders into a scratch buffer that is thrown
// away, so buffers are still used up in time.
class NullWaveOut : public WaveMixer {
 public:
  explicit NullWaveOut(Platform* platform) : WaveMixer(platform) {
    thread_ = std::thread([this] { Run(); });
  }
  ~NullWaveOut() override {
    // The thread must be told to stop and joined here, since destroying a joinable std::thread
    // ends the program. The join may wait out the sleep for one block.
    stop_.store(true, std::memory_order_release);
    thread_.join();
  }

 protected:
  bool RenderThreadLive() const override { return true; }

 private:
  void Run() {
    std::array<int16_t, 2 * kMaxBlockFrames> scratch{};
    const uint64_t start = SteadyUs();
    for (uint64_t block = 0; !stop_.load(std::memory_order_acquire); ++block) {
      // Computed from the start rather than added up, so rounding does not build up. After a late
      // wake-up the next blocks follow without sleep until the clock is caught up.
      uint64_t at = start + block * kMaxBlockFrames * 1'000'000 / kOutputRate;
      uint64_t now = SteadyUs();
      if (at > now) std::this_thread::sleep_for(std::chrono::microseconds(at - now));
      Render(scratch.data(), kMaxBlockFrames, at);
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

uint32_t DevicePeriodFor(const char* driverName) {
  // A null driver name is treated like an unlisted driver.
  const std::string_view name = driverName ? driverName : "";
  // SDL's file and dummy drivers wait whole milliseconds per period: 2 ms for the 2.9 ms of a
  // short period would run them 45 % fast, so they keep the block they always had.
  if (name == "disk" || name == "dummy") return WaveMixer::kMaxBlockFrames;
  return WaveMixer::kDevicePeriodFrames;
}

uint32_t DriverLatencyUs(const char* driverName, uint32_t bufferFrames) {
  const std::string_view name = driverName ? driverName : "";
  if (name == "disk" || name == "dummy") return 0;
  // The latency is taken as the playing time of one device buffer.
  return static_cast<uint32_t>(uint64_t{bufferFrames} * 1'000'000 / WaveMixer::kOutputRate);
}

std::unique_ptr<WaveOut> OpenSystemWaveOut(Platform* platform, uint32_t periodFrames) {
  auto sdl = std::make_unique<SdlWaveOut>(platform);
  if (sdl->Start(periodFrames)) return sdl;
  // A failed start is replaced by the silent output, so the caller gets a working object either
  // way.
  return std::make_unique<NullWaveOut>(platform);
}

}  // namespace kb
