// The decoded music kept in a cache file ("tmpsng"), so a retry or a moved start point never
// decodes again, and the cut of the music to the chosen start measure. Every function takes
// the cache file's own path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_state.h"

namespace kb {

class Platform;

// "tmpsng" in the folder of the chart; "" without a chart (no chart, no cache of ours).
std::string MusicCachePath(const std::string& chartPath);

// Writes the music buffer's bytes (when there is one) to the cache file. A failure shows its
// message with the application name as caption and changes nothing else.
void SaveMusicCache(Platform& platform, AudioState& audio, const std::string& cachePath,
                    const std::string& appNameCp932);
// Reads the cache file back into the music buffer (when there is one), which takes its size.
void LoadMusicCache(Platform& platform, AudioState& audio, const std::string& cachePath,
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
int TrimMusicToStart(Platform& platform, AudioState& audio, const std::string& cachePath,
                     const std::string& appNameCp932, const TrimRequest& request);

// Deletes the cache file if it exists ("" names none).
void DeleteMusicCache(const std::string& cachePath);

}  // namespace kb
