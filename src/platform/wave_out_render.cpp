// The audio thread's side of the mixer: no lock, no allocation, no file access, no logging.
#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "platform/wave_out.h"

namespace kb {

namespace {

// One source frame as a stereo pair of 16-bit-range values.
inline void ReadFrame(const uint8_t* p, const PcmFormat& f, int32_t& l, int32_t& r) {
  if (f.bitsPerSample == 16) {
    l = static_cast<int16_t>(p[0] | (p[1] << 8));
    r = f.channels == 2 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : l;
  } else {
    l = (static_cast<int32_t>(p[0]) - 128) << 8;
    r = f.channels == 2 ? (static_cast<int32_t>(p[1]) - 128) << 8 : l;
  }
}

// The voices' sum passes unchanged up to the knee (-2.5 dBFS); above it a curve with the same
// slope at the knee bends it toward the ceiling (-0.2 dBFS), which it never reaches. Loud
// coincidences (a big note's two sounds on a peak of the music) round off instead of clipping
// flat at full scale. Stateless, so it adds no latency and no state shared with other threads.
constexpr int32_t kLimiterKnee = 24576;
constexpr int32_t kLimiterCeiling = 32000;

inline int16_t Limited(int32_t sum) {
  const int32_t magnitude = sum < 0 ? -sum : sum;
  if (magnitude <= kLimiterKnee) return static_cast<int16_t>(sum);
  const double room = kLimiterCeiling - kLimiterKnee;
  const double bent = kLimiterKnee + room * std::tanh((magnitude - kLimiterKnee) / room);
  const int32_t v = std::min(static_cast<int32_t>(bent), kLimiterCeiling - 1);
  return static_cast<int16_t>(sum < 0 ? -v : v);
}

}  // namespace

uint64_t WaveMixer::Played(const Voice& v) {
  if (!v.hasCur) return v.consumed;
  uint64_t count = v.curLength / v.format.blockAlign;
  return v.consumed + std::min<uint64_t>(v.phase >> 32, count);
}

void WaveMixer::Finished(Voice& v) {
  if (v.notify == WaveNotify::Window && platform_) {
    platform_->PostWaveBufferDone();
  } else if (v.notify == WaveNotify::Callback && v.callback) {
    v.callback(v.user);
  }
}

bool WaveMixer::PopNext(Voice& v, uint32_t gen) {
  uint32_t h = v.head.load(std::memory_order_relaxed);
  uint32_t t = v.tail.load(std::memory_order_acquire);
  bool found = false;
  while (h != t) {
    QueueEntry& e = v.queue[h % kQueueSize];
    uint32_t eg = e.gen.load(std::memory_order_relaxed);
    if (static_cast<int32_t>(eg - gen) < 0) {  // written before a reset: dropped unplayed
      ++h;
      continue;
    }
    if (eg != gen) break;  // written after a reset this block has not seen yet
    v.curData.store(e.data.load(std::memory_order_relaxed), std::memory_order_release);
    v.curLength = e.length.load(std::memory_order_relaxed);
    v.hasCur = true;
    ++h;
    found = true;
    break;
  }
  v.head.store(h, std::memory_order_release);
  return found;
}

void WaveMixer::MixVoice(Voice& v, int32_t* acc, int frames, uint64_t heardAtUs) {
  uint32_t g = v.gen.load();
  if (g != v.curGen) {  // reset: forget the current buffer without touching its memory
    v.curGen = g;
    v.curData.store(nullptr, std::memory_order_release);
    v.hasCur = false;
    v.curLength = 0;
    v.phase = 0;
    v.consumed = 0;
  }
  const uint64_t startFrames = Played(v);
  const PcmFormat& f = v.format;
  const uint32_t ba = f.blockAlign;
  int i = 0;
  while (i < frames) {
    if (!v.hasCur && !PopNext(v, g)) break;
    const uint8_t* data = v.curData.load(std::memory_order_relaxed);
    const uint64_t count = v.curLength / ba;
    while (i < frames && (v.phase >> 32) < count) {
      uint64_t pos = v.phase >> 32;
      int32_t l, r;
      ReadFrame(data + pos * ba, f, l, r);
      uint32_t frac = static_cast<uint32_t>(v.phase);
      if (frac != 0 && pos + 1 < count) {
        int32_t l1, r1;
        ReadFrame(data + (pos + 1) * ba, f, l1, r1);
        l += static_cast<int32_t>((static_cast<int64_t>(l1 - l) * frac) >> 32);
        r += static_cast<int32_t>((static_cast<int64_t>(r1 - r) * frac) >> 32);
      }
      acc[2 * i] += l;
      acc[2 * i + 1] += r;
      v.phase += v.step;
      ++i;
    }
    if ((v.phase >> 32) >= count) {
      v.phase -= count << 32;
      v.consumed += count;
      v.hasCur = false;
      v.curData.store(nullptr, std::memory_order_release);
      Finished(v);
    }
  }
  uint32_t s = v.seq.load(std::memory_order_relaxed);
  v.seq.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  v.pubTimeUs.store(heardAtUs, std::memory_order_relaxed);
  v.pubStart.store(startFrames, std::memory_order_relaxed);
  v.pubEnd.store(Played(v), std::memory_order_relaxed);
  v.pubGen.store(g, std::memory_order_relaxed);
  v.seq.store(s + 2, std::memory_order_release);
}

void WaveMixer::Render(int16_t* out, int frames, uint64_t heardAtUs) {
  frames = std::clamp(frames, 0, kMaxBlockFrames);
  renderSeq_.fetch_add(1);
  std::fill(acc_.begin(), acc_.begin() + 2 * frames, 0);
  for (Voice& v : voices_) {
    if (v.state.load() == 2) MixVoice(v, acc_.data(), frames, heardAtUs);
  }
  for (int i = 0; i < 2 * frames; ++i) out[i] = Limited(acc_[i]);
  renderSeq_.fetch_add(1, std::memory_order_release);
}

}  // namespace kb
