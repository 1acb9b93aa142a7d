// Wave output: every opened device is one voice of a software mixer that feeds a single
// 44100 Hz stereo 16-bit output. Callers see the operations of a classic wave-out service:
// open a device for its own PCM format, prepare buffers, write them (they play in order),
// reset, ask the position, close. Buffers report "done" once each, to the main window's event
// queue or to a callback on the audio thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kb {

class Platform;

// Result codes of the operations (the classic service's values).
constexpr int kWaveOk = 0;
constexpr int kWaveBadDevice = 2;  // handle unset or closed
constexpr int kWaveAllocated = 4;  // no free voice
constexpr int kWaveNoMemory = 7;   // the out-of-memory code callers test for
constexpr int kWaveInvalidParam = 11;
constexpr int kWaveBadFormat = 32;
constexpr int kWaveUnprepared = 34;

constexpr uint16_t kWaveFormatPcm = 1;

struct PcmFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t cbSize = 0;
};

// The buffer record. `user` is the caller's ownership mark; `prepared` is the service's.
struct WaveHeader {
  uint8_t* data = nullptr;
  uint32_t bufferLength = 0;
  uint32_t flags = 0;
  uint32_t loops = 0;
  uint32_t user = 0;
  bool prepared = false;
};

constexpr uint32_t kWaveBeginEndLoop = 12;

// Position record: time format in, the format actually used out.
constexpr uint32_t kTimeMs = 1;
constexpr uint32_t kTimeSamples = 2;
constexpr uint32_t kTimeBytes = 4;
struct WavePosition {
  uint32_t type = kTimeBytes;
  uint32_t value = 0;
};

// 0 is the unset handle.
using WaveHandle = uint32_t;

// How a finished buffer is reported. Callback runs on the audio thread: it must not lock,
// allocate, touch files or log.
enum class WaveNotify { None, Window, Callback };
using WaveDoneCallback = void (*)(void* user);

class WaveOut {
 public:
  virtual ~WaveOut() = default;
  virtual int Open(WaveHandle& handle, const PcmFormat& format, WaveNotify notify,
                   WaveDoneCallback callback = nullptr, void* user = nullptr) = 0;
  virtual int Prepare(WaveHandle handle, WaveHeader& header) = 0;
  // Waits until the mixer holds no reference to the buffer's data (after a reset).
  virtual int Unprepare(WaveHandle handle, WaveHeader& header) = 0;
  // Returns at once; the buffer is queued behind those written before it.
  virtual int Write(WaveHandle handle, WaveHeader& header) = 0;
  // Silences the device and drops its queue without reporting the buffers as done; the
  // position restarts at 0. Never blocks, so a drum hit can reset the next voice.
  virtual int Reset(WaveHandle handle) = 0;
  // Played amount since the last reset, for the sample being heard now; never goes back.
  virtual int GetPosition(WaveHandle handle, WavePosition& position) = 0;
  virtual int Close(WaveHandle handle) = 0;
  // How long a mixed sample waits before it is heard (the device buffer the system granted);
  // positions already count it. 0 when nothing is known.
  virtual uint32_t OutputLatencyUs() const { return 0; }
  // Frames per device callback as the system granted them; 0 when there is no device.
  virtual uint32_t DevicePeriodFrames() const { return 0; }
};

// The mixer shared by every back end. A back end calls Render from its audio thread with the
// monotonic time (microseconds) at which the block's first frame starts to be heard.
class WaveMixer : public WaveOut {
 public:
  static constexpr int kOutputRate = 44100;
  static constexpr int kMaxBlockFrames = 512;
  // The device period asked for: a drum voice written between two callbacks sounds in the
  // next one, so its wait is at most one period (2.9 ms) instead of the 11.6 ms of a block.
  static constexpr int kDevicePeriodFrames = 128;
  static constexpr int kVoices = 96;
  static constexpr int kQueueSize = 16;

  // platform receives PostWaveBufferDone for WaveNotify::Window; may be null.
  explicit WaveMixer(Platform* platform);
  ~WaveMixer() override;

  int Open(WaveHandle& handle, const PcmFormat& format, WaveNotify notify,
           WaveDoneCallback callback = nullptr, void* user = nullptr) override;
  int Prepare(WaveHandle handle, WaveHeader& header) override;
  int Unprepare(WaveHandle handle, WaveHeader& header) override;
  int Write(WaveHandle handle, WaveHeader& header) override;
  int Reset(WaveHandle handle) override;
  int GetPosition(WaveHandle handle, WavePosition& position) override;
  int Close(WaveHandle handle) override;

  // Audio thread: mixes `frames` (<= kMaxBlockFrames) stereo frames into out.
  void Render(int16_t* out, int frames, uint64_t heardAtUs);
  // Number of voices currently open (for tests and the warning path).
  int OpenVoiceCount() const;

 protected:
  // The monotonic clock the positions are interpolated with.
  virtual uint64_t NowUs() const;
  // True while a thread runs Render; Unprepare and Close then wait for it to let go.
  virtual bool RenderThreadLive() const { return false; }

 private:
  struct QueueEntry {
    std::atomic<const uint8_t*> data{nullptr};
    std::atomic<uint32_t> length{0};
    std::atomic<uint32_t> gen{0};
  };
  struct Voice {
    std::atomic<int> state{0};  // 0 free, 1 being opened or closed, 2 open
    PcmFormat format{};
    WaveNotify notify = WaveNotify::None;
    WaveDoneCallback callback = nullptr;
    void* user = nullptr;
    uint64_t step = 0;  // source frames per output frame, 32.32 fixed point
    std::array<QueueEntry, kQueueSize> queue;
    std::atomic<uint32_t> head{0};  // consumer
    std::atomic<uint32_t> tail{0};  // producer
    std::atomic<uint32_t> gen{0};   // bumped by Reset
    // Consumer-only state.
    uint32_t curGen = 0;
    std::atomic<const uint8_t*> curData{nullptr};  // read by Unprepare
    uint32_t curLength = 0;
    bool hasCur = false;
    uint64_t phase = 0;     // position in the current buffer, 32.32 fixed point frames
    uint64_t consumed = 0;  // whole frames finished before the current buffer
    // Published per block under a sequence count (odd while writing).
    std::atomic<uint32_t> seq{0};
    std::atomic<uint64_t> pubTimeUs{0};
    std::atomic<uint64_t> pubStart{0};  // source frames at the block's first frame
    std::atomic<uint64_t> pubEnd{0};    // source frames at its end
    std::atomic<uint32_t> pubGen{0};
    std::atomic<uint64_t> lastReported{0};  // generation (16 bits) and frames: never goes back
  };

  Voice* Find(WaveHandle handle);
  void MixVoice(Voice& v, int32_t* acc, int frames, uint64_t heardAtUs);
  void Finished(Voice& v);
  bool PopNext(Voice& v, uint32_t gen);
  static uint64_t Played(const Voice& v);
  void WaitForRelease(Voice& v);
  uint64_t HeardFrames(Voice& v);

  Platform* platform_;
  std::atomic<uint32_t> renderSeq_{0};  // odd while Render runs
  std::array<Voice, kVoices> voices_;
  std::array<int32_t, 2 * kMaxBlockFrames> acc_{};
};

// The wait of a block handed to an SDL audio driver with a device buffer of that many frames:
// a real device plays the block after the one it holds; the file and dummy drivers take the
// block the moment it is mixed.
uint32_t DriverLatencyUs(const char* driverName, uint32_t bufferFrames);

// The device period asked of an SDL audio driver: kDevicePeriodFrames, or for the drivers that
// pace themselves in whole milliseconds the longer block that keeps them near real time.
uint32_t DevicePeriodFor(const char* driverName);

// Opens the system's audio output (SDL), or a silent output whose positions follow the
// monotonic clock when no device can be opened. periodFrames 0 asks DevicePeriodFor's period.
std::unique_ptr<WaveOut> OpenSystemWaveOut(Platform* platform, uint32_t periodFrames = 0);

}  // namespace kb
