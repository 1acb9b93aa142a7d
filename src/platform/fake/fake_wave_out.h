// A wave output for tests: the real mixer, rendered on the caller's thread as a virtual clock
// advances, so positions, buffer-done reports and the mixed samples are deterministic. Other
// threads may write, reset and ask positions meanwhile, as they would with a real output.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/wave_out.h"

namespace kb {

class FakeWaveOut : public WaveMixer {
 public:
  explicit FakeWaveOut(Platform* platform) : WaveMixer(platform) {}

  // Moves the virtual clock; everything due by then is mixed (into `output` when capturing).
  void AdvanceUs(uint64_t us);
  void Advance(uint32_t ms) { AdvanceUs(uint64_t{ms} * 1000); }
  uint64_t NowUsForTest() const { return NowUs(); }

  bool capture = false;
  std::vector<int16_t> output;        // interleaved stereo at 44100 Hz
  int openLimit = 1 << 30;            // further opens fail with kWaveAllocated
  int openError = 0;                  // when non-zero, every open fails with it
  uint32_t positionTypeOverride = 0;  // when non-zero, GetPosition reports this type
  std::atomic<int> opens{0};          // successful opens, counted from any thread
  // A mixed block is heard this long after its place in time, as behind a device buffer.
  uint64_t latencyUs = 0;

  int Open(WaveHandle& handle, const PcmFormat& format, WaveNotify notify,
           WaveDoneCallback callback = nullptr, void* user = nullptr) override;
  int GetPosition(WaveHandle handle, WavePosition& position) override;
  uint32_t OutputLatencyUs() const override { return static_cast<uint32_t>(latencyUs); }

 protected:
  // Another thread may close a voice while the test's thread renders.
  bool RenderThreadLive() const override { return true; }
  uint64_t NowUs() const override { return kBaseUs + nowUs_.load(std::memory_order_acquire); }

 private:
  static constexpr uint64_t kBaseUs = 1'000'000;  // published times are never 0
  std::atomic<uint64_t> nowUs_{0};                // read by stream threads asking positions
  uint64_t renderedFrames_ = 0;
};

}  // namespace kb
