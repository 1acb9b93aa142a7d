/*
 * Plays an Ogg Vorbis file through two device buffers, decoding into one while the other sounds.
 * openStream sets the format from the file and the speed, seeks to the start and fills both
 * buffers; the first refillStream call queues them, and later calls, made at short intervals,
 * refill the buffer that has played out. Each decoded piece is scaled by the gain, after passing
 * through the stretcher when the song is slowed. The refilling thread, the device callback and the
 * callers that stop the stream share the atomic state, which is mostly moved by
 * compare-and-exchange so that a stop request is not overwritten. closeStream gives everything
 * back and must run when no thread is refilling.
 */
#include "audio/music_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "audio/vorbis_pcm.h"
#include "audio/wav_loader.h"

namespace kb {

namespace {

// Decodes one piece of at most `max` bytes; 0 at the end of the data or on a decoder error. A
// damaged page is a hole the decoder reports once and then reads past: the song goes on.
int32_t DecodePiece(MusicStream& s, uint8_t* into, int32_t max) {
  // Starting at OV_HOLE lets the loop run its first read. After kHolesInARow holes in a row n is
  // still negative, which gives 0, and the callers take that as the end of the data.
  long n = OV_HOLE;
  for (int hole = 0; n == OV_HOLE && hole < kHolesInARow; ++hole)
    n = ReadPlayedPcm(s.vorbisFile, s.fileChannels, into, std::min(max, kDecodePiece),
                      s.mixScratch);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}

// As Fill, through the stretch: a piece is decoded whenever the stretch has nothing to give.
bool FillStretched(MusicStream& s, PcmSound& buffer, int32_t& offset, bool all) {
  const int32_t align = std::max<int32_t>(s.format.blockAlign, 1);
  do {
    int32_t room = std::min<int32_t>(s.bufferBytes - offset, kDecodePiece);
    // Cut to whole frames, so that a frame is not split between two buffers.
    room -= room % align;
    auto* into = reinterpret_cast<int16_t*>(buffer.bytes.data() + offset);
    const size_t frames =
        room > 0 ? s.stretcher->Take(std::span<int16_t>(into, static_cast<size_t>(room) / 2)) : 0;
    if (frames == 0) {
      // Only an empty stretcher that has already been flushed means the end; right after the flush
      // it may still hold a tail to hand out.
      if (s.stretchFlushed) return false;
      const int32_t n = DecodePiece(s, s.decodeBuffer.data(), kDecodePiece);
      if (n == 0) {
        s.stretcher->Flush();
        s.stretchFlushed = true;
      } else {
        s.stretcher->Put(std::span<const int16_t>(
            reinterpret_cast<const int16_t*>(s.decodeBuffer.data()), static_cast<size_t>(n) / 2));
      }
      // In a do-while loop this jumps to the condition: with all set the loop tries again,
      // otherwise the call returns true with one piece decoded and nothing added yet.
      continue;
    }
    const auto n = static_cast<int32_t>(frames) * align;
    // Scales just the bytes added in this round, so no sample gets the gain twice. The gain is a
    // fraction and is passed as a percentage.
    scaleSamples(buffer.bytes.data() + offset, static_cast<uint32_t>(n), s.format, s.gain * 100.0,
                 0, 1);
    offset += n;
  } while (all && offset < s.bufferBytes);
  return true;
}

// Decodes into the buffer from `offset` up to `limit`; one piece only unless `all`. Returns
// false when the data has ended.
bool Fill(MusicStream& s, PcmSound& buffer, int32_t& offset, bool all) {
  if (s.stretcher) return FillStretched(s, buffer, offset, all);
  do {
    int32_t n = DecodePiece(s, s.decodeBuffer.data(),
                            std::min<int32_t>(s.bufferBytes - offset, kDecodePiece));
    // offset keeps what earlier rounds added, so the caller can still queue a last, partly filled
    // buffer.
    if (n == 0) return false;
    std::memcpy(buffer.bytes.data() + offset, s.decodeBuffer.data(), n);
    scaleSamples(buffer.bytes.data() + offset, static_cast<uint32_t>(n), s.format, s.gain * 100.0,
                 0, 1);
    offset += n;
  } while (all && offset < s.bufferBytes);
  return true;
}

}  // namespace

// The caller owns the result; closeStream clears and deletes it. After a failed ov_fopen there is
// nothing to clear, so the structure is just deleted.
OggVorbis_File* OpenVorbisFile(const std::string& path) {
  auto* vf = new OggVorbis_File;
  if (ov_fopen(path.c_str(), vf) != 0) {
    delete vf;
    return nullptr;
  }
  return vf;
}

// Rounds to the nearest byte, computing in double so that the product does not overflow 32 bits.
// At 44100 Hz and 176400 bytes per second, 1500 ms gives 264600 and 22050 samples give 88200.
uint32_t positionToBytes(const WavePosition& p, const PcmFormat& f) {
  switch (p.type) {
    case kTimeMs:
      return static_cast<uint32_t>(p.value / 1000.0 * f.avgBytesPerSec + 0.5);
    case kTimeSamples:
      return f.samplesPerSec == 0
                 ? 0xFFFFFFFFu
                 : static_cast<uint32_t>(
                       static_cast<double>(p.value) / f.samplesPerSec * f.avgBytesPerSec + 0.5);
    case kTimeBytes:
      return p.value;
    default:
      return 0xFFFFFFFFu;
  }
}

namespace {

// The data has ended and every buffer written has finished: the song is over.
void FinishWhenAllPlayed(MusicStream& s) {
  if (s.finishedCount.load() < s.writtenCount.load()) return;
  int32_t expected = kStreamDataEnded;
  // Exchanges only from kStreamDataEnded, so a stop request that arrived meanwhile stays.
  s.state.compare_exchange_strong(expected, kStreamFinished);
}

void WriteBuffer(MusicStream& s, PcmSound& buffer) {
  // Only accepted buffers are counted: a refused one would never be reported finished, and the two
  // counts could not meet.
  if (s.out->Write(s.device, buffer.header) == kWaveOk) s.writtenCount.fetch_add(1);
}

}  // namespace

void StreamBufferDone(void* user) {
  auto* s = static_cast<MusicStream*>(user);
  s->finishedCount.fetch_add(1);
  // Until the data has ended a finished buffer is only counted, because the refill will queue
  // more.
  if (s->state.load() != kStreamDataEnded) return;
  uint16_t d = static_cast<uint16_t>(s->doneCount.fetch_add(1) + 1);
  if (d >= s->bufferCount) {
    int32_t expected = kStreamDataEnded;
    s->state.compare_exchange_strong(expected, kStreamFinished);
    return;
  }
  FinishWhenAllPlayed(*s);
}

// On failure it returns with whatever it had already taken still held in s, for closeStream to
// give back. s must stay at its address while the device is open, since the callback receives a
// pointer to it.
StreamOpenResult openStream(MusicStream& s, WaveOut& out, AudioHeap& heap, double factor,
                            int32_t bytesPerBuffer, int32_t startMs, double tempo) {
  if (tempo <= 0 || tempo > 1) tempo = 1;
  StreamOpenResult result;
  s.out = &out;
  s.heap = &heap;
  vorbis_info* vi = ov_info(s.vorbisFile, -1);
  const int64_t total = std::max<int64_t>(0, ov_pcm_total(s.vorbisFile, -1));
  const int channels = vi ? vi->channels : 0;
  const long rate = vi ? vi->rate : 0;
  PcmFormat& f = s.format;
  f = PcmFormat{};
  f.formatTag = kWaveFormatPcm;
  s.fileChannels = static_cast<uint16_t>(std::max(0, channels));
  f.channels = PlayedChannels(channels);
  f.bitsPerSample = 16;
  f.blockAlign = static_cast<uint16_t>(f.channels * 2);
  // The speed is made by the output rate. With a stage factor of 1 and tempo 0.5, factor arrives
  // as 2, and 44100 * 2 * 0.5 stays 44100.
  f.samplesPerSec = RateForSpeed(rate, factor * tempo);
  f.avgBytesPerSec = RateForSpeed(static_cast<double>(f.samplesPerSec) * f.blockAlign, 1.0);
  s.bufferBytes = bytesPerBuffer;
  s.bufferCount = 2;
  s.current = 0;
  s.queuedBytes = 0;
  s.positionBytes.store(0);
  s.state.store(kStreamNotStarted);
  s.doneCount.store(0);
  s.writtenCount.store(0);
  s.finishedCount.store(0);
  s.fillOffset = 0;
  const double seconds = f.samplesPerSec ? static_cast<double>(total) / f.samplesPerSec : 0;
  // The stretch lengthens the song: 441000 frames at 44100 Hz are 10 seconds, and at tempo 0.5
  // they last 20000 ms.
  s.durationMs = SaturatedMs(seconds * 1000 / tempo);
  s.stretcher.reset();
  s.stretchFlushed = false;
  if (tempo < 1 && f.channels >= 1 && f.channels <= 2)
    s.stretcher = std::make_unique<PcmStretcher>(f.channels, f.samplesPerSec, tempo);
  // Both are divisors further down, so a file without usable channels or rate has to stop here.
  if (f.blockAlign == 0 || rate <= 0) {
    result.code = -1;
    return result;
  }
  if (!HeapTake(heap, s.decodeBuffer, bytesPerBuffer)) {
    result.code = -1;
    result.noMemory = true;
    return result;
  }
  int rc = out.Open(s.device, f, WaveNotify::Callback, &StreamBufferDone, &s);
  if (rc != kWaveOk) {
    result.code = -1;
    result.deviceOutOfMemory = rc == kWaveNoMemory;
    return result;
  }
  // The start in bytes of the file's data (chart milliseconds are song milliseconds); past the
  // end of the song it is the last whole second. The length is the file's claim: only as much
  // of it counts as a 32-bit byte position can reach.
  const int64_t fileBytesPerSec = int64_t{rate} * f.blockAlign;
  const int64_t reachable = std::min<int64_t>(total, INT32_MAX / f.blockAlign);
  int64_t e =
      f.blockAlign * (static_cast<int64_t>(fileBytesPerSec * (startMs / 1000.0)) / f.blockAlign);
  if (e < 0) e = 0;
  // A song of 463050 frames at 44100 Hz (10.5 seconds) starts at frame 441000, which is 10
  // seconds; one shorter than a second starts at 0.
  if (e > reachable * f.blockAlign) e = (reachable / rate) * rate * f.blockAlign;
  if (e > 0) ov_pcm_seek(s.vorbisFile, e / f.blockAlign);
  // Both begin at the same value, so that the start cancels out of the position sum in
  // refillStream.
  s.startBytes = s.queuedBytes = static_cast<int32_t>(e);
  bool ended = false;
  for (int i = 0; i < 2; ++i) {
    PcmSound& b = s.buffers[i];
    std::vector<uint8_t> bytes;
    if (!HeapTake(heap, bytes, bytesPerBuffer)) {
      result.code = -1;
      result.noMemory = true;
      return result;
    }
    // One buffer is marked as the device's owner and the other as sharing it; closeStream releases
    // the owner last.
    AttachBytes(b, std::move(bytes), i == 0 ? kOwnsDevice : kSharesDevice);
    b.format = f;
    int32_t filled = 0;
    if (!ended && !Fill(s, b, filled, true)) {
      ended = true;
      // Gives 1 when the data ran out in the first buffer, as the second then stays empty, and 0
      // when it ran out in the second.
      s.doneCount.store(static_cast<uint16_t>(1 - i));
    }
    b.header.bufferLength = static_cast<uint32_t>(filled);
    out.Prepare(s.device, b.header);
  }
  out.Reset(s.device);
  return result;
}

bool refillStream(MusicStream& s) {
  if (!s.out || s.device == 0) return false;  // no device: nothing will ever play
  WavePosition pos{kTimeSamples, 0};
  s.out->GetPosition(s.device, pos);
  // Stored on every round, even after the data has ended, because the play clock reads it.
  s.positionBytes.store(static_cast<int32_t>(positionToBytes(pos, s.format)),
                        std::memory_order_release);
  int32_t state = s.state.load(std::memory_order_acquire);
  if (state == kStreamNotStarted) {
    WriteBuffer(s, s.buffers[0]);
    WriteBuffer(s, s.buffers[1]);
    int32_t expected = kStreamNotStarted;
    s.state.compare_exchange_strong(expected, kStreamPlaying);
    return true;
  }
  if (state != kStreamPlaying) return state < kStreamFinished;
  PcmSound& cur = s.buffers[s.current];
  // Bytes played past the start of the current buffer. With 256000-byte buffers, no start offset
  // and position 300000, b is 300000: this buffer is done and the other is 44000 bytes in. Once
  // this one is requeued, queuedBytes is 256000 and b for the other is 44000, so the refill waits.
  const int64_t b = int64_t{s.positionBytes.load()} + s.startBytes - s.queuedBytes;
  const int64_t length = cur.header.bufferLength;
  if (b < length) return true;
  // Three quarters of the other buffer have played by then (448000 of 256000-byte buffers), so the
  // rest is decoded in one go instead of one piece per call.
  const bool behind = b >= 1.75 * length;
  const bool more = Fill(s, cur, s.fillOffset, behind);
  // fillOffset carries the partial fill over to the next call.
  if (more && s.fillOffset < s.bufferBytes) return true;
  cur.header.bufferLength = static_cast<uint32_t>(s.fillOffset);
  // Written before the state changes below, so the last buffer is already in writtenCount when the
  // end is checked.
  WriteBuffer(s, cur);
  s.queuedBytes += s.fillOffset;
  s.fillOffset = 0;
  s.current = static_cast<uint16_t>(s.current ^ 1);
  if (!more) {
    int32_t expected = kStreamPlaying;
    // All buffers may have finished while the state was still kStreamPlaying, when the callback
    // only counts them. No further callback would come, so the check is made here too.
    if (s.state.compare_exchange_strong(expected, kStreamDataEnded)) FinishWhenAllPlayed(s);
  }
  return true;
}

void closeStream(MusicStream& s) {
  // Makes the device let go of both buffers before their memory is freed.
  if (s.out && s.device != 0) s.out->Reset(s.device);
  if (s.heap) {
    HeapGive(*s.heap, s.decodeBuffer);
    WaveHandle device = s.device;
    releaseSound(s.out, *s.heap, s.buffers[1], device);
    releaseSound(s.out, *s.heap, s.buffers[0], device);
    // A device whose first buffer was never taken is closed here.
    if (s.out && device != 0) s.out->Close(device);
  }
  // With the handle and the decoder pointer cleared, a second call finds no device or file to
  // close; StopPreview relies on this when the thread has already closed the stream.
  s.device = 0;
  s.stretcher.reset();
  if (s.vorbisFile) {
    ov_clear(s.vorbisFile);
    delete s.vorbisFile;
    s.vorbisFile = nullptr;
  }
}

}  // namespace kb
