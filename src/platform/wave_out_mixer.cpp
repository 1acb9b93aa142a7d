// The software mixer behind every wave device. The controlling thread of a device (writes,
// resets) and the audio thread meet only through atomics: the queue is single-producer /
// single-consumer, a reset bumps a generation the consumer notices at its next block, and
// positions are published per block under a sequence count.
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/platform.h"
#include "platform/wave_out.h"

namespace kb {

namespace {

constexpr uint64_t kFrameMask = (uint64_t{1} << 48) - 1;

// The low 16 bits of the generation sit above 48 bits of frame count, so one compare-exchange
// replaces both together. Generation 0x10002 with 5 frames packs to 0x0002000000000005.
uint64_t PackReported(uint32_t gen, uint64_t frames) {
  return (uint64_t{gen & 0xFFFF} << 48) | (frames & kFrameMask);
}

// Later code relies on these limits without checking again: the rate and blockAlign serve as
// divisors, and blockAlign is also the stride through the samples. For 16-bit stereo it must be 2
// * 16 / 8 = 4.
bool ValidFormat(const PcmFormat& f) {
  if (f.formatTag != kWaveFormatPcm || f.channels < 1 || f.channels > 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec == 0 || f.samplesPerSec > 4 * 192000) return false;
  return f.blockAlign == f.channels * f.bitsPerSample / 8;
}

}  // namespace

WaveMixer::WaveMixer(Platform* platform) : platform_(platform) {}

WaveMixer::~WaveMixer() = default;

uint64_t WaveMixer::NowUs() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int WaveMixer::OpenVoiceCount() const {
  int n = 0;
  for (const Voice& v : voices_) n += v.state.load(std::memory_order_acquire) == 2;
  return n;
}

WaveMixer::Voice* WaveMixer::Find(WaveHandle handle) {
  if (handle == 0 || handle > kVoices) return nullptr;
  Voice& v = voices_[handle - 1];
  return v.state.load(std::memory_order_acquire) == 2 ? &v : nullptr;
}

void WaveMixer::WaitForRelease(Voice&) {
  if (!RenderThreadLive()) return;
  // Sequentially consistent with Render's count and voice reads: either a block in flight is
  // seen here, or that block sees the voice's new state.
  uint32_t s = renderSeq_.load();
  // Render makes the count odd on entry and even on exit. An even count means no block is running;
  // any change from an odd one means that block has ended, even if the next has begun.
  if ((s & 1) == 0) return;
  // A block in flight may still read the old buffers; it ends within one block.
  for (int i = 0; i < 500 && renderSeq_.load() == s; ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

int WaveMixer::Open(WaveHandle& handle, const PcmFormat& format, WaveNotify notify,
                    WaveDoneCallback callback, void* user) {
  handle = 0;
  if (!ValidFormat(format)) return kWaveBadFormat;
  for (int i = 0; i < kVoices; ++i) {
    Voice& v = voices_[i];
    int expected = 0;
    // State 0 is free, 1 is being set up or closed, 2 is open. Moving 0 to 1 claims the slot
    // against other openers, and Render skips it until it reads 2.
    if (!v.state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
    v.format = format;
    v.notify = notify;
    v.callback = callback;
    v.user = user;
    // Source frames per output frame in 32.32 fixed point; a source at half the output rate gives
    // 0x80000000.
    v.step = (uint64_t{format.samplesPerSec} << 32) / kOutputRate;
    uint32_t g = v.gen.load(std::memory_order_relaxed) + 1;
    v.gen.store(g, std::memory_order_relaxed);
    v.curGen = g;
    v.curData.store(nullptr, std::memory_order_relaxed);
    v.curLength = 0;
    v.hasCur = false;
    v.phase = 0;
    v.consumed = 0;
    v.head.store(0, std::memory_order_relaxed);
    v.tail.store(0, std::memory_order_relaxed);
    v.pubTimeUs.store(0, std::memory_order_relaxed);
    v.pubStart.store(0, std::memory_order_relaxed);
    v.pubEnd.store(0, std::memory_order_relaxed);
    v.pubGen.store(g, std::memory_order_relaxed);
    v.lastReported.store(PackReported(g, 0), std::memory_order_relaxed);
    // Must stay last: the release store makes the fields above visible to whoever reads the state
    // as 2.
    v.state.store(2, std::memory_order_release);
    handle = static_cast<WaveHandle>(i + 1);
    return kWaveOk;
  }
  return kWaveAllocated;
}

int WaveMixer::Prepare(WaveHandle handle, WaveHeader& header) {
  if (!Find(handle)) return kWaveBadDevice;
  header.prepared = true;
  return kWaveOk;
}

int WaveMixer::Unprepare(WaveHandle handle, WaveHeader& header) {
  Voice* v = Find(handle);
  if (!v) return kWaveBadDevice;
  // A buffer still queued or playing is silenced first, so its memory can be freed safely.
  uint32_t g = v->gen.load(std::memory_order_acquire);
  // An idle voice has a null curData, so a null header.data must not count as a match.
  bool busy = v->curData.load(std::memory_order_acquire) == header.data && header.data;
  uint32_t t = v->tail.load(std::memory_order_acquire);
  for (uint32_t h = v->head.load(std::memory_order_acquire); h != t && !busy; ++h) {
    const QueueEntry& e = v->queue[h % kQueueSize];
    busy = e.gen.load(std::memory_order_relaxed) == g &&
           e.data.load(std::memory_order_relaxed) == header.data;
  }
  if (busy) Reset(handle);
  WaitForRelease(*v);
  header.prepared = false;
  return kWaveOk;
}

int WaveMixer::Write(WaveHandle handle, WaveHeader& header) {
  Voice* v = Find(handle);
  if (!v) return kWaveBadDevice;
  if (!header.prepared) return kWaveUnprepared;
  uint32_t t = v->tail.load(std::memory_order_relaxed);
  // head and tail are never wrapped to the queue size, and their unsigned difference is the fill
  // level even past overflow: tail 2 and head 0xFFFFFFFE give 4.
  if (t - v->head.load(std::memory_order_acquire) >= kQueueSize) return kWaveNoMemory;
  QueueEntry& e = v->queue[t % kQueueSize];
  e.data.store(header.data, std::memory_order_relaxed);
  e.length.store(header.bufferLength, std::memory_order_relaxed);
  e.gen.store(v->gen.load(std::memory_order_acquire), std::memory_order_relaxed);
  // Published after the entry's fields, so PopNext sees them complete. Only the pointer was
  // queued; the samples must stay in place until played or dropped.
  v->tail.store(t + 1, std::memory_order_release);
  return kWaveOk;
}

int WaveMixer::Reset(WaveHandle handle) {
  Voice* v = Find(handle);
  if (!v) return kWaveBadDevice;
  // The queue is left alone: PopNext discards entries of an older generation and MixVoice forgets
  // the current buffer. Neither reports those buffers as done.
  v->gen.fetch_add(1);
  return kWaveOk;
}

int WaveMixer::Close(WaveHandle handle) {
  Voice* v = Find(handle);
  if (!v) return kWaveBadDevice;
  int expected = 2;
  // State 1 hides the voice from Find and from new blocks at once. It becomes 0 only after the
  // wait, because Open may refill the slot from then on.
  if (!v->state.compare_exchange_strong(expected, 1)) return kWaveBadDevice;
  WaitForRelease(*v);
  v->state.store(0, std::memory_order_release);
  return kWaveOk;
}

uint64_t WaveMixer::HeardFrames(Voice& v) {
  uint32_t gen = v.gen.load(std::memory_order_acquire);
  uint64_t time = 0, start = 0, end = 0;
  uint32_t pubGen = 0;
  for (;;) {
    uint32_t s1 = v.seq.load(std::memory_order_acquire);
    // MixVoice keeps seq odd while it publishes; the four values count only if seq was even and is
    // unchanged after reading them.
    if (s1 & 1) {
      std::this_thread::yield();
      continue;
    }
    time = v.pubTimeUs.load(std::memory_order_relaxed);
    start = v.pubStart.load(std::memory_order_relaxed);
    end = v.pubEnd.load(std::memory_order_relaxed);
    pubGen = v.pubGen.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (v.seq.load(std::memory_order_relaxed) == s1) break;
  }
  uint64_t frames = 0;
  // A reset not yet rendered, or no block so far, reads as position 0.
  if (pubGen == gen && time != 0) {
    // The block's time may still lie ahead, hence the signed difference. At 22050 Hz with start
    // 1000, 10 ms later gives 1220; the end of the rendered block is the limit.
    double elapsedUs = static_cast<double>(static_cast<int64_t>(NowUs() - time));
    double src = static_cast<double>(start) +
                 elapsedUs * kOutputRate / 1e6 * static_cast<double>(v.step) / 4294967296.0;
    frames = src <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(src), end);
  }
  // Never report less than before within one generation.
  uint64_t packed = PackReported(gen, frames);
  uint64_t last = v.lastReported.load(std::memory_order_acquire);
  for (;;) {
    // A count at least as high, already reported in this generation, wins; a failed exchange
    // reloads last and repeats the test.
    if ((last >> 48) == (gen & 0xFFFF) && (last & kFrameMask) >= frames) return last & kFrameMask;
    if (v.lastReported.compare_exchange_weak(last, packed, std::memory_order_acq_rel))
      return frames;
  }
}

int WaveMixer::GetPosition(WaveHandle handle, WavePosition& position) {
  Voice* v = Find(handle);
  if (!v) return kWaveBadDevice;
  uint64_t frames = HeardFrames(*v);
  switch (position.type) {
    case kTimeMs:
      position.value = static_cast<uint32_t>(frames * 1000 / v->format.samplesPerSec);
      break;
    case kTimeSamples:
      position.value = static_cast<uint32_t>(frames);
      break;
    default:
      // A type not handled above is answered in bytes, and the type is changed so that the caller
      // can tell.
      position.type = kTimeBytes;
      position.value = static_cast<uint32_t>(frames * v->format.blockAlign);
      break;
  }
  return kWaveOk;
}

}  // namespace kb
