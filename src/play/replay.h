// Replays: the presses of a stage played by hand, written when the stage ends in the format
// the simulator's inputs file takes ("time_ms player slot" per line, chart time).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "play/play_engine.h"

namespace kb {

// The lines of a replay, oldest press first, after a comment naming the chart and course. A
// press that judged a note ends in a comment with its offset ("# offset -12", ms).
std::string ReplayText(const std::vector<RecordedPress>& presses, std::string_view chartName,
                       int course);
// programDirectory/replays/<chart file name>.<course>.replay; only the chart path's last
// component is used, so no chart name reaches outside the replays folder.
std::string ReplayPath(const std::string& programDirectory, std::string_view chartPath, int course);
// Writes the replay beside the program, replacing an older one atomically; false when the
// folder or the file cannot be written.
bool WriteReplay(const std::string& programDirectory, std::string_view chartPath, int course,
                 const std::vector<RecordedPress>& presses);

}  // namespace kb
