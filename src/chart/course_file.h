// Course files (.kbc): songs played in a row with one life gauge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chart/song_entry.h"

namespace kb {

// Lifetime: one course file at a time (held for the run).
struct CourseSongTable {
  std::vector<std::string> paths;  // program directory + "/" + SONG: value, in play order
};

// For an entry whose path ends in ".kbc": scans its header, then fills the table with its
// SONG: paths. 0, or -1 when the extension is wrong or the file cannot be opened (the table
// is then left empty).
int ReadCourseFile(SongEntry& entry, const std::string& programDirectory, CourseSongTable& table);
// The same over file bytes already read.
int ReadCourseFileText(SongEntry& entry, const std::string& programDirectory,
                       CourseSongTable& table, std::string_view fileBytes);

}  // namespace kb
