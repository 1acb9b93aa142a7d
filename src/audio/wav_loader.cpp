/*
 * Turns a WAV file into a playable sound: the file is read whole, its header parsed at fixed
 * offsets, and its samples copied into counted memory, with 24 and 32 bits cut to 16. Play speed
 * is applied by changing the rates in the format, not the samples. ParseWav clamps the data range
 * to the file, and CopyWavSamples depends on that. Scaling works in place on the copied samples,
 * and releaseSound undoes both the device binding and the memory.
 */
#include "audio/wav_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/messages.h"
#include "platform/bytes.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace kb {

namespace {

constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail of the PCM sub-format GUID (after its first two bytes, 01 00).
constexpr uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool Tag(std::span<const uint8_t> f, uint64_t at, const char* tag) {
  return at + 4 <= f.size() && std::memcmp(f.data() + at, tag, 4) == 0;
}

}  // namespace

WavLayout ParseWav(std::span<const uint8_t> file, double factor) {
  WavLayout w;
  if (!Tag(file, 8, "WAVE")) {
    w.code = kWavNotWave;
    return w;
  }
  const uint64_t fmtSize = ReadLe32(file, 16);
  // The format record takes at most the 18 bytes of its classic form from the chunk body.
  auto field = [&](uint64_t off, int bytes) -> uint32_t {
    // A field that does not lie wholly inside the chunk reads as 0: with a 14-byte chunk,
    // bitsPerSample at offset 14 gives 0.
    if (off + bytes > std::min<uint64_t>(fmtSize, 18)) return 0;
    return bytes == 2 ? ReadLe16(file, 20 + off) : ReadLe32(file, 20 + off);
  };
  PcmFormat& f = w.format;
  f.formatTag = static_cast<uint16_t>(field(0, 2));
  f.channels = static_cast<uint16_t>(field(2, 2));
  f.samplesPerSec = field(4, 4);
  f.avgBytesPerSec = field(8, 4);
  f.blockAlign = static_cast<uint16_t>(field(12, 2));
  f.bitsPerSample = static_cast<uint16_t>(field(14, 2));
  // The sub-format GUID starts 24 bytes into the chunk body, so the chunk must be at least 40
  // bytes long to hold it.
  if (f.formatTag == kFormatExtensible && fmtSize >= 40 && ReadLe16(file, 20 + 24) == 1 &&
      20 + 40 <= file.size() && std::memcmp(file.data() + 20 + 26, kPcmGuidTail, 14) == 0) {
    f.formatTag = kWaveFormatPcm;  // extensible with a PCM sub-format
  }
  f.cbSize = 0;
  // The same samples at a changed rate give the speed: 44100 with a factor of 0.5 becomes 88200
  // and plays in half the time.
  f.samplesPerSec = RateForSpeed(f.samplesPerSec, factor);
  f.avgBytesPerSec = RateForSpeed(f.avgBytesPerSec, factor);
  if (f.formatTag != kWaveFormatPcm) {
    w.code = kWavNotPcm;
    return w;
  }
  w.sourceBits = f.bitsPerSample;
  // Describes the samples as CopyWavSamples will write them: 24-bit stereo at 44100 goes from a
  // blockAlign of 6 to 4, and to 176400 bytes per second. The factor is 1.0 because samplesPerSec
  // is already divided.
  if (f.bitsPerSample == 24 || f.bitsPerSample == 32) {
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(f.channels * 2);
    f.avgBytesPerSec = RateForSpeed(static_cast<double>(f.samplesPerSec) * f.blockAlign, 1.0);
  }
  // A 16-byte format chunk puts the data tag at 36 and the samples at 44. Only a "fact" chunk may
  // come between; anything else there is reported as unsupported.
  uint64_t chunk = 20 + fmtSize;
  if (Tag(file, chunk, "fact")) chunk += 8 + uint64_t{ReadLe32(file, chunk + 4)};
  if (!Tag(file, chunk, "data")) {
    w.code = kWavUnsupported;
    return w;
  }
  // Clamping the offset first keeps the subtraction below from wrapping. A header that claims 1000
  // bytes where 600 remain gives a length of 600.
  w.dataOffset = std::min<uint64_t>(chunk + 8, file.size());
  w.dataLength = std::min<uint64_t>(ReadLe32(file, chunk + 4), file.size() - w.dataOffset);
  return w;
}

bool CopyWavSamples(std::span<const uint8_t> file, const WavLayout& layout, uint64_t skip,
                    AudioHeap& heap, std::vector<uint8_t>& out) {
  const uint64_t avail = layout.dataLength - std::min(skip, layout.dataLength);
  const uint8_t* src = file.data() + layout.dataOffset + std::min(skip, layout.dataLength);
  if (layout.sourceBits != 24 && layout.sourceBits != 32) {
    if (!HeapTake(heap, out, avail)) return false;
    if (avail) std::memcpy(out.data(), src, avail);
    return true;
  }
  // Keep the top 16 bits of each sample.
  const uint64_t width = layout.sourceBits / 8;
  // The division drops an incomplete sample at the end.
  const uint64_t samples = avail / width;
  if (!HeapTake(heap, out, samples * 2)) return false;
  for (uint64_t i = 0; i < samples; ++i) {
    // Samples are little-endian, so the top 16 bits are the last two bytes: 0x123456 is stored as
    // 56 34 12, and 34 12 is kept, which is 0x1234.
    out[2 * i] = src[i * width + width - 2];
    out[2 * i + 1] = src[i * width + width - 1];
  }
  return true;
}

namespace {

int LoadWavImpl(Platform& platform, AudioHeap& heap, double factor, const std::string& path,
                int64_t skipMs, bool preview, PcmSound& sound) {
  const std::string caption = Utf8ToCp932(path);
  auto fail = [&](int code, std::string_view text) {
    platform.ShowMessageBox(text, caption);
    return code;
  };
  std::optional<std::string> image = ReadWholeFile(path, heap.limitBytes);
  if (!image) {
    // The size tells a file beyond the heap's limit from one that cannot be opened, so each gets
    // its own message.
    if (FileExists(path) && FileSize(path).value_or(0) > heap.limitBytes)
      return fail(kWavNoMemory, audio_text::kNoMemory);
    return fail(kWavCannotOpen, audio_text::kCannotOpenWave);
  }
  std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(image->data()), image->size());
  WavLayout layout = ParseWav(file, factor);
  switch (layout.code) {
    case kWavNotWave:
      return fail(kWavNotWave, audio_text::kNotWave);
    case kWavNotPcm:
      return fail(kWavNotPcm, audio_text::kNotPcm);
    case kWavUnsupported:
      return preview ? fail(kWavUnsupported, audio_text::kUnsupported)
                     : fail(kWavUnsupported, caption + audio_text::kUnsupportedAfterPath);
    default:
      break;
  }
  uint64_t skip = 0;
  if (preview) {
    // An even number of bytes. The skip is song time, so it is taken at the file's own rate.
    double bytes = skipMs / 1000.0 * layout.format.avgBytesPerSec * factor * 0.5;
    // Halving, truncating and doubling gives the even count: 11025 bytes become 5512 pairs, or
    // 11024. The factor above undoes the division already made in ParseWav.
    skip = bytes <= 0 ? 0 : static_cast<uint64_t>(bytes) * 2;
    // The skip so far counts 16-bit output, but CopyWavSamples skips in source bytes: 1000 bytes
    // are 500 samples, or 1500 bytes at 24 bits.
    if (layout.sourceBits == 24 || layout.sourceBits == 32)
      skip = skip / 2 * (layout.sourceBits / 8);
    // A start at or past the end is refused, while a file with no samples passes and loads as an
    // empty sound.
    if (skip >= layout.dataLength && layout.dataLength > 0)
      return fail(kWavUnsupported, audio_text::kUnsupported);
  }
  std::vector<uint8_t> bytes;
  if (!CopyWavSamples(file, layout, skip, heap, bytes))
    return fail(kWavNoMemory, audio_text::kNoMemory);
  // The sound is first touched here, after the last step that can fail, so a failed load leaves it
  // as it was.
  AttachBytes(sound, std::move(bytes), kOwnsDevice);
  sound.format = layout.format;
  return kWavOk;
}

}  // namespace

int loadWav(Platform& platform, AudioHeap& heap, double factor, const std::string& path,
            PcmSound& sound) {
  return LoadWavImpl(platform, heap, factor, path, 0, false, sound);
}

int loadPreviewWav(Platform& platform, AudioHeap& heap, double factor, const std::string& path,
                   int32_t skipMs, PcmSound& sound) {
  return LoadWavImpl(platform, heap, factor, path, skipMs, true, sound);
}

// Applies a gain in percent and, with two players and stereo sound, moves each player to one side
// by quartering the other channel. Player 0 is not panned.
void scaleSamples(uint8_t* data, uint32_t length, const PcmFormat& format, double gain, int player,
                  int playerCount) {
  if (!data) return;
  const double g = gain / 100.0;
  const bool pan = (player == 1 || player == 2) && format.channels == 2 && playerCount == 2;
  // The other side's samples: odd positions for player 1, even ones for player 2.
  const uint32_t otherSide = player == 1 ? 1 : 0;
  // At full volume without panning every sample comes out as it went in: a whole song's worth
  // of multiplies spared.
  if (g == 1.0 && !pan) return;
  // 8-bit samples are unsigned around 128, so gain and panning act on the distance from it: 228 on
  // the quieter side is 100 above, becomes 25, and is stored as 153.
  if (format.bitsPerSample == 8) {
    for (uint32_t i = 0; i < length; ++i) {
      int v = static_cast<int>(g * (data[i] - 128)) + 128;
      v = std::clamp(v, 0, 255);
      if (pan && (i & 1) == otherSide) v = ((v - 128) >> 2) + 128;
      data[i] = static_cast<uint8_t>(v);
    }
    return;
  }
  if (format.bitsPerSample != 16) return;
  for (uint32_t i = 0; i + 1 < length; i += 2) {
    int16_t s = static_cast<int16_t>(data[i] | (data[i + 1] << 8));
    double scaled = g * s;
    // A gain above 100 saturates instead of wrapping: 30000 at 150 percent is 45000 and becomes
    // 32767.
    int v = static_cast<int>(std::clamp(scaled, -32768.0, 32767.0));
    if (pan && ((i / 2) & 1) == otherSide) v >>= 2;
    data[i] = static_cast<uint8_t>(v & 0xFF);
    data[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
}

// The order is reset, unprepare, close, so the device has let go of the buffer before its memory
// is freed. A sharer leaves the device open for its owner to close. A second call finds nothing
// loaded and does not touch the device.
void releaseSound(WaveOut* out, AudioHeap& heap, PcmSound& sound, WaveHandle& device) {
  if (sound.header.user != kReleased && sound.loaded) {
    if (out && device != 0) {
      out->Reset(device);
      out->Unprepare(device, sound.header);
      if (sound.header.user == kOwnsDevice) {
        out->Close(device);
        device = 0;
      }
    }
    sound.header.user = kReleased;
  }
  HeapGive(heap, sound.bytes);
  sound.header.data = nullptr;
  sound.header.bufferLength = 0;
  sound.loaded = false;
}

}  // namespace kb
