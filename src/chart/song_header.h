// The light header scan the song list runs on every chart and course file, and the course
// recognition it shares with the chart reader.
#pragma once

#include <string_view>

#include "chart/chart_text.h"
#include "chart/song_entry.h"

namespace kb {

// Fills title, subtitle, levels, music kind and path, song volume, demo start, song count,
// first course, has branches, course mask, play styles and side from the entry's file
// (entry.kind chooses chart or course-file keys). A file that cannot be opened leaves the
// defaults and the title "untitled".
void ScanSongHeader(SongEntry& entry);
// The same scan over file bytes already read (entry.path still names the folder).
void ScanSongHeaderText(SongEntry& entry, std::string_view fileBytes);
// The same over lines already split.
void ScanSongHeaderLines(SongEntry& entry, const ChartText& text);

// The course a COURSE: value names, or -1 when it names none (no word and no number 0..5).
int RecognizeCourseValue(std::string_view value);

}  // namespace kb
