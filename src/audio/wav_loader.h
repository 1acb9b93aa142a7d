// Reading PCM WAV files into sounds, and the volume and panning applied to loaded samples.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio/pcm_sound.h"

namespace kb {

class Platform;

// Results of the readers.
constexpr int kWavOk = 0;
constexpr int kWavCannotOpen = -1;
constexpr int kWavNotWave = -2;
constexpr int kWavNotPcm = -3;
constexpr int kWavUnsupported = -4;
constexpr int kWavNoMemory = -5;

// Where the samples lie in a file image; the format already divided by the play-speed factor.
struct WavLayout {
  int code = kWavOk;
  PcmFormat format;         // as played (24- and 32-bit data become 16-bit)
  uint64_t dataOffset = 0;  // in the file image
  uint64_t dataLength = 0;  // bytes of the file's own samples, cut at the file's end
  uint16_t sourceBits = 0;  // bits per sample in the file
};

// Reads the header of a file image; never reads outside `file`.
WavLayout ParseWav(std::span<const uint8_t> file, double factor);

// Copies (converting 24/32-bit to 16-bit) `length` bytes of file samples starting `skip`
// bytes into the data; false when the heap cannot give the buffer.
bool CopyWavSamples(std::span<const uint8_t> file, const WavLayout& layout, uint64_t skip,
                    AudioHeap& heap, std::vector<uint8_t>& out);

// Loads a whole file; shows the message of a failure with the path as caption.
int loadWav(Platform& platform, AudioHeap& heap, double factor, const std::string& path,
            PcmSound& sound);
// As loadWav, leaving out the first skipMs of the song (an even number of bytes). A skip at or
// beyond the end of the data is refused as unsupported.
int loadPreviewWav(Platform& platform, AudioHeap& heap, double factor, const std::string& path,
                   int32_t skipMs, PcmSound& sound);

// gain in percent; player 1 or 2 leans the sound to its side when two players play in stereo.
void scaleSamples(uint8_t* data, uint32_t length, const PcmFormat& format, double gain, int player,
                  int playerCount);
inline void scaleSamples(PcmSound& sound, double gain, int player, int playerCount) {
  scaleSamples(sound.header.data, sound.header.bufferLength, sound.format, gain, player,
               playerCount);
}

// Stops and unbinds the sound (closing its device when it owns it), then frees its data.
void releaseSound(WaveOut* out, AudioHeap& heap, PcmSound& sound, WaveHandle& device);

}  // namespace kb
