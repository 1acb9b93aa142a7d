// The course-file reader on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chart/course_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kb::SongEntry entry;
  entry.kind = kb::kEntryCourseFile;
  entry.path = "/nonexistent/fuzz.kbc";
  kb::CourseSongTable table;
  // Every input, even an empty one, must be accepted: a nonzero return counts as a failure here,
  // not as a rejected file.
  if (kb::ReadCourseFileText(entry, "/prog", table, bytes) != 0) std::abort();
  if (table.paths.size() != entry.songCount) std::abort();
  for (const std::string& path : table.paths) {
    // Searching back from position 0 makes this a prefix test: "/prog/a.kba" gives 0 and passes,
    // "/program/a.kba" aborts.
    if (path.rfind("/prog/", 0) != 0) std::abort();
  }
  return 0;
}
