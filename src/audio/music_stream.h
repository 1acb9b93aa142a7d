// The double-buffered Ogg Vorbis stream: two buffers refilled in small decoded pieces while the
// other plays, and the end detected by counting finished buffers after the data ran out.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/pcm_sound.h"
#include "platform/time_stretch.h"
#include "platform/wave_out.h"

struct OggVorbis_File;

namespace kb {

// Stream states.
constexpr int32_t kStreamNotStarted = 0;
constexpr int32_t kStreamPlaying = 1;
constexpr int32_t kStreamDataEnded = 2;
constexpr int32_t kStreamFinished = 3;
constexpr int32_t kStreamAskEnd = 4;
constexpr int32_t kStreamEnded = 5;

constexpr int32_t kDecodePiece = 4096;
// Damaged pages read past in a row before the decoder is taken to have failed there.
constexpr int kHolesInARow = 64;

struct MusicStream {
  int32_t bufferBytes = 0;
  uint16_t bufferCount = 2;
  uint16_t current = 0;
  int32_t queuedBytes = 0;
  std::atomic<int32_t> positionBytes{0};  // read by the play clock
  int32_t startBytes = 0;
  int32_t durationMs = 0;
  int32_t fillOffset = 0;
  double gain = 1.0;
  std::atomic<uint16_t> doneCount{0};  // written by the output's callback
  std::vector<uint8_t> decodeBuffer;
  std::atomic<int32_t> state{kStreamNotStarted};
  OggVorbis_File* vorbisFile = nullptr;  // owned while open

  // Beside the record proper. Every buffer handed to the device and every one it finished:
  // once the data has ended, all written having finished is the song's end, also when some
  // finished before the end was read (an output that ran dry, an empty second buffer).
  std::atomic<uint32_t> writtenCount{0};
  std::atomic<uint32_t> finishedCount{0};
  // Rounds of the thread that refills, for a fake clock to keep to its pace.
  std::atomic<uint32_t> refillRounds{0};
  std::array<PcmSound, 2> buffers;
  PcmFormat format;
  WaveHandle device = 0;
  WaveOut* out = nullptr;
  AudioHeap* heap = nullptr;
  // The file's own channel count: more than two are mixed down to the stereo `format`.
  uint16_t fileChannels = 0;
  std::vector<int16_t> mixScratch;
  // A slowed practice play: the decoded pieces go through the stretch (none at the song's own
  // speed); flushed once the file's data has ended.
  std::unique_ptr<PcmStretcher> stretcher;
  bool stretchFlushed = false;
};

// Opens an Ogg Vorbis file for openStream; nullptr when the decoder refuses it.
OggVorbis_File* OpenVorbisFile(const std::string& path);

// Converts a device position to bytes of `format`; 0xFFFFFFFF for an unknown type.
uint32_t positionToBytes(const WavePosition& position, const PcmFormat& format);

// `stream.vorbisFile` must be open. Returns 0, or -1 when no memory / no device (the stream
// is then unusable and closeStream cleans up). Message boxes go through `showNoMemory`.
struct StreamOpenResult {
  int code = 0;
  bool deviceOutOfMemory = false;  // the caller shows its message
  bool noMemory = false;           // the heap could not give a buffer; the caller's message
};
// tempo below 1 stretches the song that much slower at its own pitch; factor is then the
// stage's play-speed factor divided by it (the clock's), and the stream keeps the stage's rate.
StreamOpenResult openStream(MusicStream& stream, WaveOut& out, AudioHeap& heap, double factor,
                            int32_t bytesPerBuffer, int32_t startMs, double tempo = 1.0);
// One refill step; false once the stream is finished or stopped (state 3 or above), or when it
// has no device.
bool refillStream(MusicStream& stream);
void closeStream(MusicStream& stream);
// The output's callback for the stream device.
void StreamBufferDone(void* stream);

}  // namespace kb
