// latency.ini: the player's own audio and video offsets, for the sound system's latency the
// program cannot see and for a slow display. config.ini is left as it is.
#pragma once

#include <cstdint>
#include <string>

namespace kb {

constexpr int32_t kLatencyOffsetLimit = 300;  // ms either way

// Lifetime: the run. Milliseconds, -300..300.
struct LatencyOffsets {
  // The player hears, and hits, this much late: presses are judged at their time minus it and
  // notes are drawn that much later. Hit sounds are never delayed.
  int32_t AudioOffset = 0;
  // The display shows each frame this much late: notes are drawn this much ahead so they meet
  // the mark with the music; judgement unchanged.
  int32_t VideoOffset = 0;
  // 1 shows the hit-error bar under the lane (H on the ready screen); a reader that does not
  // know the key skips it.
  int32_t HitErrorBar = 0;
};

// Reads latency.ini in programDirectory (values outside the limits are cut to them, anything
// that is not a number reads 0) and writes the file back complete and atomically. A file that
// can't be written is left alone.
void LoadLatency(const std::string& programDirectory, LatencyOffsets& offsets);

// Writes the whole file (after a calibration, the result's offer or the hit-error bar's key);
// false when it can't be written.
bool WriteLatency(const std::string& programDirectory, const LatencyOffsets& offsets);

}  // namespace kb
