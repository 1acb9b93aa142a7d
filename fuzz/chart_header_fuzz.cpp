// The song list's header scan on arbitrary bytes, as a chart and as a course file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chart/song_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (uint16_t kind : {kb::kEntryChart, kb::kEntryCourseFile}) {
    kb::SongEntry entry;
    entry.kind = kind;
    entry.path = "/nonexistent/fuzz.kba";
    kb::ScanSongHeaderText(entry, bytes);
    if (entry.firstCourse > 5 || entry.courseMask == 0 || entry.title.size() > 255 ||
        entry.subtitle.size() > 255) {
      std::abort();
    }
  }
  return 0;
}
