/*
 * Turns a stage's recorded presses into text and saves it as one file per chart name and course.
 * WriteReplay makes the folder first, then passes the results of ReplayPath and ReplayText to a
 * single write.
 */
#include "play/replay.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace kb {
namespace {

// Cuts after the last slash of either kind; a path ending in one gives an empty name, which
// ReplayPath replaces.
std::string_view FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ReplayText(const std::vector<RecordedPress>& presses, std::string_view chartName,
                       int course) {
  std::string text = "# korinbo replay: ";
  text += chartName;
  text += ", course " + std::to_string(course) + "\n# time_ms player slot\n";
  // Four 32-bit numbers of up to 11 characters, the fixed text and the terminator need 58 bytes at
  // most.
  char line[64];
  for (const RecordedPress& p : presses) {
    // The offset goes after the comment sign, which every reader of the lines skips.
    if (p.judged) {
      // Players count from 0 in memory but from 1 here: player 0, slot 2 at 1500 gives "1500 1 2".
      std::snprintf(line, sizeof line, "%d %d %d # offset %+d\n", p.timeMs, p.player + 1, p.slot,
                    p.offsetMs);
    } else {
      std::snprintf(line, sizeof line, "%d %d %d\n", p.timeMs, p.player + 1, p.slot);
    }
    text += line;
  }
  return text;
}

std::string ReplayPath(const std::string& programDirectory, std::string_view chartPath,
                       int course) {
  std::string name(FileNameOf(chartPath));
  if (name.empty() || name == "." || name == "..") name = "chart";
  return programDirectory + "/replays/" + name + "." + std::to_string(course) + ".replay";
}

bool WriteReplay(const std::string& programDirectory, std::string_view chartPath, int course,
                 const std::vector<RecordedPress>& presses) {
  std::error_code error;
  // A folder that already exists is no error, and a failure lands in the code instead of throwing.
  std::filesystem::create_directories(programDirectory + "/replays", error);
  if (error) return false;
  return WriteFileAtomic(ReplayPath(programDirectory, chartPath, course),
                         ReplayText(presses, FileNameOf(chartPath), course));
}

}  // namespace kb
