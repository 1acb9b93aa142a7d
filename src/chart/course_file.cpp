/*
 * Turns a course file into the ordered list of song paths it names. The path-based entry point
 * reads the bytes and hands them to the text-based one, which has the song header scan fill the
 * entry and then walks the split lines for SONG: values. Both empty the table before checking the
 * extension, so a refused entry leaves no paths from an earlier course.
 */
#include "chart/course_file.h"

#include <algorithm>

#include "chart/chart_text.h"
#include "chart/song_header.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace kb {

int ReadCourseFile(SongEntry& entry, const std::string& programDirectory, CourseSongTable& table) {
  table.paths.clear();
  const std::string& path = entry.path;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".kbc") != 0) return -1;
  const auto bytes = ReadWholeFile(path, 64ull << 20);
  if (!bytes) return -1;
  return ReadCourseFileText(entry, programDirectory, table, *bytes);
}

int ReadCourseFileText(SongEntry& entry, const std::string& programDirectory,
                       CourseSongTable& table, std::string_view fileBytes) {
  table.paths.clear();
  const std::string& path = entry.path;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".kbc") != 0) return -1;
  ScanSongHeaderText(entry, fileBytes);
  const ChartText text = SplitChartLines(fileBytes, 511);
  for (const ChartLine& line : text.lines) {
    if (line.text.substr(0, 5) != "SONG:") continue;
    std::string value =
        text.utf8 ? std::string(line.original.substr(std::min<size_t>(5, line.original.size())))
                  : Cp932ToUtf8(line.text.substr(5));
    // Done after the conversion to UTF-8, because a CP932 trail byte can itself be 0x5C, the
    // backslash.
    std::replace(value.begin(), value.end(), '\\', '/');
    // The name ends three characters after its last '.', which also drops trailing blanks.
    const size_t dot = value.rfind('.');
    if (dot != std::string::npos) {
      // "a.kbf  " has its dot at 1 and is cut to 5 characters; the min keeps a shorter ending from
      // being padded with NULs.
      value.resize(std::min(value.size(), dot + 4));
    } else {
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    table.paths.push_back(programDirectory + "/" + value);
  }
  return 0;
}

}  // namespace kb
