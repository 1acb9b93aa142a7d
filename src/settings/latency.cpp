/*
 * Keeps the player's offsets in latency.ini. Loading reads each key, brings it into range and at
 * once writes the file back, so a missing file appears with zeros and an out-of-range value is
 * replaced on disk too.
 */
#include "settings/latency.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/ini.h"

namespace kb {
namespace {

constexpr char kSection[] = "latency";

std::string LatencyPath(const std::string& programDirectory) {
  return programDirectory + "/latency.ini";
}

// Applied on reading and again on writing, so 450 set in memory is still saved as 300, and -450 as
// -300.
int32_t Limited(int value) {
  return std::clamp<int32_t>(value, -kLatencyOffsetLimit, kLatencyOffsetLimit);
}

}  // namespace

void LoadLatency(const std::string& programDirectory, LatencyOffsets& offsets) {
  const std::string path = LatencyPath(programDirectory);
  offsets.AudioOffset = Limited(GetPrivateProfileInt(kSection, "AudioOffset", 0, path));
  offsets.VideoOffset = Limited(GetPrivateProfileInt(kSection, "VideoOffset", 0, path));
  // Any nonzero number counts as on: 7 and -1 both become 1.
  offsets.HitErrorBar = GetPrivateProfileInt(kSection, "HitErrorBar", 0, path) != 0 ? 1 : 0;
  // The result is ignored on purpose: the offsets just read stay in use even when the file can't
  // be written.
  WriteLatency(programDirectory, offsets);
}

bool WriteLatency(const std::string& programDirectory, const LatencyOffsets& offsets) {
  // The section name must match kSection, or the saved values would read back as 0.
  std::string text = "[latency]\r\n";
  text += FormatIniValue("AudioOffset=%d\r\n", static_cast<int>(Limited(offsets.AudioOffset)));
  text += FormatIniValue("VideoOffset=%d\r\n", static_cast<int>(Limited(offsets.VideoOffset)));
  text += FormatIniValue("HitErrorBar=%d\r\n", offsets.HitErrorBar != 0 ? 1 : 0);
  text +=
      "\r\n"
      ";AudioOffset: milliseconds by which you hear (and hit) the music late; presses are\r\n"
      ";judged that much earlier and notes drawn that much later. korinbo --calibrate\r\n"
      ";measures it. VideoOffset: milliseconds by which your display shows frames late; notes\r\n"
      ";are drawn that much ahead, nothing else moves. Both -300..300. HitErrorBar: 1 shows\r\n"
      ";a tick per hit at its offset under the lane (H on the ready screen toggles it).\r\n";
  return WriteFileIfChanged(LatencyPath(programDirectory), text);
}

}  // namespace kb
