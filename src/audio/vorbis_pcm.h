// Decoded Vorbis samples in the format the output plays: mono and stereo as the file holds
// them, more channels mixed down to stereo, since the output mixes at most two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct OggVorbis_File;

namespace kb {

// The channels played for a file of fileChannels: the same up to two, else two.
uint16_t PlayedChannels(int fileChannels);

// Mixes interleaved frames of `channels` (3 or more, in the Vorbis channel order) down to
// interleaved stereo. Each side is scaled by the sum of its weights, so no sum can clip.
void MixDownToStereo(const int16_t* in, size_t frames, int channels, int16_t* out);

// One ov_read of at most `max` bytes of the played format (16-bit little-endian) into `into`.
// Returns the bytes written, or ov_read's own result when it is 0 or an error (OV_HOLE...).
// `scratch` holds the file's frames before a mix-down.
long ReadPlayedPcm(OggVorbis_File* vf, int fileChannels, uint8_t* into, int32_t max,
                   std::vector<int16_t>& scratch);

}  // namespace kb
