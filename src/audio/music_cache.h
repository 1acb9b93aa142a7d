// The decoded music kept in "tmpsng" beside the chart, so a retry or a moved start point never
// decodes again, and the cut of the music to the chosen start measure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_state.h"

namespace kb {

class Platform;

// "tmpsng" in the folder of the chart.
std::string MusicCachePath(const std::string& chartPath);

// Writes the music buffer's bytes (when there is one) to "tmpsng". A failure shows its message
// with the application name as caption and changes nothing else.
void SaveMusicCache(Platform& platform, AudioState& audio, const std::string& chartPath,
                    const std::string& appNameCp932);
// Reads "tmpsng" back into the music buffer (when there is one), which takes the file's size.
void LoadMusicCache(Platform& platform, AudioState& audio, const std::string& chartPath,
                    const std::string& appNameCp932);

struct TrimRequest {
  int32_t startMeasure = -1;
  const std::vector<int32_t>* measureStartTimes = nullptr;
  int32_t musicOffset = 0;
  int32_t timingAdjust = 0;
  double factor = 1.0;
};
// LoadMusicCache, then cuts the music before the start measure's time. -1 (music untrimmed)
// when the cut would pass the end or the measure is not in the table.
int TrimMusicToStart(Platform& platform, AudioState& audio, const std::string& chartPath,
                     const std::string& appNameCp932, const TrimRequest& request);

// Deletes "tmpsng" beside the chart if it exists.
void DeleteMusicCache(const std::string& chartPath);

}  // namespace kb
