/*
 * Drives the real mixer from a virtual clock: AdvanceUs moves the time and renders whole blocks
 * until the current moment is covered, while Open and GetPosition wrap the mixer's own versions to
 * inject failures or a different position type.
 */
#include "platform/fake/fake_wave_out.h"

#include <array>

namespace kb {

void FakeWaveOut::AdvanceUs(uint64_t us) {
  const uint64_t now = nowUs_.load() + us;
  nowUs_.store(now, std::memory_order_release);
  // Mix ahead so the block holding "now" exists; a block starts to be heard when it begins.
  uint64_t due = now * kOutputRate / 1'000'000;
  std::array<int16_t, 2 * kMaxBlockFrames> block{};
  while (renderedFrames_ <= due) {
    // Worked out from the total frame count, not summed block by block, so rounding does not build
    // up: frame 44100 starts exactly 1,000,000 us after kBaseUs.
    uint64_t startUs = kBaseUs + renderedFrames_ * 1'000'000 / kOutputRate;
    Render(block.data(), kMaxBlockFrames, startUs + latencyUs);
    if (capture) output.insert(output.end(), block.begin(), block.end());
    renderedFrames_ += kMaxBlockFrames;
  }
}

int FakeWaveOut::Open(WaveHandle& handle, const PcmFormat& format, WaveNotify notify,
                      WaveDoneCallback callback, void* user) {
  handle = 0;
  if (openError != 0) return openError;
  if (opens >= openLimit) return kWaveAllocated;
  int rc = WaveMixer::Open(handle, format, notify, callback, user);
  if (rc == kWaveOk) ++opens;
  return rc;
}

int FakeWaveOut::GetPosition(WaveHandle handle, WavePosition& position) {
  int rc = WaveMixer::GetPosition(handle, position);
  if (rc == kWaveOk && positionTypeOverride != 0) position.type = positionTypeOverride;
  return rc;
}

}  // namespace kb
