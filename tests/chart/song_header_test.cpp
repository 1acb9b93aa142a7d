// The song list's header scan of charts and course files, and the course-file song table.
#include "chart/song_header.h"

#include <gtest/gtest.h>

#include "chart/course_file.h"
#include "chart_test_util.h"
#include "platform/files.h"

namespace kb::test {
namespace {

// Scans the text from a file in a new folder, so no scan sees files of another. Kind and path are
// filled in first, as the scan starts from them.
SongEntry Scan(std::string_view text, uint16_t kind = kEntryChart,
               std::string_view name = "s.kba") {
  SongEntry entry;
  entry.kind = kind;
  entry.path = WriteFile(MakeTempFolder("scan"), name, text);
  ScanSongHeader(entry);
  return entry;
}

TEST(SongHeader, CourseRecognition) {
  // Courses run from 0 to 5, and -1 says that the value names none, as for empty text or the
  // number 9. Words count in upper or lower case.
  const std::pair<const char*, int> cases[] = {
      {"Hard", 2},  {"HARD", 2}, {"xHy", 2},  // any upper-case H
      {"4", 4},     {"0", 0},    {"Edit", 4}, {"easy", 0},   {"Oni", 3},
      {"tower", 5}, {"9", -1},   {"", -1},    {"normal", 1}, {"3 Easy", 3},  // a number first wins
  };
  for (const auto& [value, course] : cases) EXPECT_EQ(RecognizeCourseValue(value), course) << value;
}

TEST(SongHeader, TitlesLevelsCoursesAndStyles) {
  const SongEntry e = Scan(
      "TITLE:Song\nSUBTITLE:--abc\nLEVEL:7\nCOURSE:Oni\nLEVEL:9.5\n#START\n#END\n"
      "COURSE:Normal\n#START P2\n#END\nCOURSE:9\n#START P1\n#END\n#BRANCHSTART p,1,2\n");
  EXPECT_EQ(e.title, "Song");
  EXPECT_EQ(e.subtitle, "abc");
  // LEVEL:7 stands before any COURSE: and fills all six places; LEVEL:9.5 follows COURSE:Oni and
  // replaces place 3 alone.
  EXPECT_EQ(e.level, (std::array<double, 6>{7, 7, 7, 9.5, 7, 7}));
  // The first course in file order, not the lowest: Oni (3) comes before Normal (1).
  EXPECT_EQ(e.firstCourse, 3u);
  EXPECT_EQ(e.courseMask, (1 << 3) | (1 << 1));
  // Play styles are bits that add up for a course. A bare #START gives 1, while the P1 and P2
  // blocks give 2 and 4 between them, 6 together.
  EXPECT_EQ(e.playStyles[3], 1);
  // COURSE:9 is no course: the current one (Normal) stays.
  EXPECT_EQ(e.playStyles[1], 4 | 2);
  // The branch line counts although it stands after the last #END.
  EXPECT_EQ(e.hasBranches, 1);
  // Only a doubled sign, "--" or "++", is taken off the front; a mixed pair stays part of the
  // subtitle.
  EXPECT_EQ(Scan("SUBTITLE:-+abc\n").subtitle, "-+abc");
  EXPECT_EQ(Scan("SUBTITLE:++abc\n").subtitle, "abc");
}

TEST(SongHeader, DefaultsWithoutCourses) {
  // With no COURSE: line the chart counts as Oni, so the mask is 1 << 3 = 8.
  const SongEntry e = Scan("TITLE:x\n#START\n#END\n");
  EXPECT_EQ(e.firstCourse, 3u);
  EXPECT_EQ(e.courseMask, 8);
  EXPECT_EQ(e.playStyles[3], 1);  // a #START before any COURSE: belongs to Oni
  EXPECT_EQ(e.side, 3);
  EXPECT_EQ(e.songVolume, 100);
  // A value that names no course leaves this default in place too.
  EXPECT_EQ(Scan("COURSE:9\n").firstCourse, 3u);
  // The folder is new, so the file cannot exist. The scan must still leave an entry the list can
  // show, with a title and a course.
  SongEntry missing;
  missing.kind = kEntryChart;
  missing.path = MakeTempFolder("scan") + "/none.kba";
  ScanSongHeader(missing);
  EXPECT_EQ(missing.title, "untitled");
  EXPECT_EQ(missing.firstCourse, 3u);
}

TEST(SongHeader, MusicFileVolumeDemoAndSide) {
  struct Case {
    const char* wave;
    uint16_t kind;
    bool pathSet;
  };
  // The text after the last dot decides the kind, in lower case only. A name without a known
  // extension leaves the path empty as well.
  const Case cases[] = {{"song.ogg", kSongMusicOgg, true},
                        {"song.wav", kSongMusicWav, true},
                        {"a.b.mp3", kSongMusicMp3, true},
                        {"song.OGG", kSongMusicNone, false},
                        {"song", kSongMusicNone, false}};
  for (const Case& c : cases) {
    const SongEntry e = Scan(std::string("WAVE:") + c.wave + "\n");
    EXPECT_EQ(e.musicKind, c.kind) << c.wave;
    EXPECT_EQ(!e.musicPath.empty(), c.pathSet) << c.wave;
    if (c.pathSet) {
      // The name is appended directly, so FolderOf has to keep the closing separator.
      EXPECT_EQ(e.musicPath, FolderOf(e.path) + c.wave);
    }
  }
  // With a kind already set a later line of another extension still names the file.
  const SongEntry kept = Scan("WAVE:a.ogg\nWAVE:b.OGG\n");
  EXPECT_EQ(kept.musicKind, kSongMusicOgg);
  EXPECT_EQ(kept.musicPath, FolderOf(kept.path) + "b.OGG");
  const SongEntry e = Scan("SONGVOL:80\nDEMOSTART:12.3456\n");
  EXPECT_EQ(e.songVolume, 80);
  // Seconds become whole milliseconds with the rest cut off, not rounded: 12.3456 s is 12345.6 ms
  // and gives 12345.
  EXPECT_EQ(e.demoStart, 12345u);
  // A leading number wins over the word after it, so "1 Extra" is 1, and an unknown word gives 3,
  // the same as Both.
  const std::pair<const char*, uint16_t> sides[] = {{"Normal", 1},  {"EX", 2}, {"Extra", 2},
                                                    {"Both", 3},    {"2", 2},  {"normal", 1},
                                                    {"1 Extra", 1}, {"zzz", 3}};
  for (const auto& [value, side] : sides) {
    EXPECT_EQ(Scan(std::string("SIDE:") + value + "\n").side, side) << value;
  }
}

TEST(CourseFile, SongPathsUnderTheProgramDirectory) {
  const std::string folder = MakeTempFolder("kbc");
  SongEntry entry;
  entry.kind = kEntryCourseFile;
  // The three songs differ in what has to be tidied: a CR before the line end, backslashes with
  // trailing blanks, and a name without extension, which is kept as it is.
  entry.path = WriteFile(folder, "c.kbc",
                         "TITLE:Run\nCOURSE:Hard\nSONG:Genre/Song/song.kba\r\n"
                         "SONG:Genre\\Other\\b.kba  \nSONG:noext\n");
  CourseSongTable table;
  ASSERT_EQ(ReadCourseFile(entry, "/prog", table), 0);
  EXPECT_EQ(entry.title, "Run");
  EXPECT_EQ(entry.songCount, 3);
  EXPECT_EQ(entry.firstCourse, 2u);
  // Paths start at the directory passed in, not at the course file's own folder, and keep the
  // order of the SONG: lines.
  EXPECT_EQ(table.paths, (std::vector<std::string>{"/prog/Genre/Song/song.kba",
                                                   "/prog/Genre/Other/b.kba", "/prog/noext"}));
  SongEntry wrong;
  wrong.kind = kEntryCourseFile;
  wrong.path = WriteFile(folder, "c.KBC", "SONG:a.kba\n");
  // The extension must be lower case; otherwise the file is refused even though its content is
  // readable.
  EXPECT_EQ(ReadCourseFile(wrong, "/prog", table), -1);
  // The table still held three paths from the read above, so a refused file must clear it rather
  // than leave old songs behind.
  EXPECT_TRUE(table.paths.empty());
  wrong.path = folder + "/missing.kbc";
  EXPECT_EQ(ReadCourseFile(wrong, "/prog", table), -1);
}

}  // namespace
}  // namespace kb::test
