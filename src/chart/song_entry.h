// One record of the song list: a folder, genre, chart or course file, with what the select
// screen shows about it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kb {

enum SongEntryKind : uint16_t {
  kEntryRoot = 0,
  kEntryFolder = 1,
  kEntryChart = 2,
  kEntryGenre = 3,
  kEntryCourseFile = 4,
};

// firstCourse before the scan has seen a COURSE: line.
constexpr uint32_t kNoCourseSeen = 255;

enum SongMusicKind : uint16_t {
  kSongMusicNone = 0,
  kSongMusicWav = 1,
  kSongMusicOgg = 2,
  kSongMusicMp3 = 3,
};

// Lifetime: the whole run (the song list), or one stage (the stage's song record). Texts are
// CP932 cut to 255 bytes; paths are filesystem bytes with '/'. The links are non-owning:
// the list that holds the entries owns them.
struct SongEntry {
  uint16_t kind = kEntryRoot;
  std::string path;
  // The high-score file when it may not be written beside the chart (a read-only folder, the
  // installed program's songs); empty: beside it, the path with ".dat".
  std::string recordsPath;
  std::string title;              // "untitled" when the file cannot be opened
  std::string subtitle;           // without its "--" / "++" marker
  std::array<double, 6> level{};  // per course index 0..5
  uint16_t musicKind = kSongMusicNone;
  std::string musicPath;  // the chart's folder + WAVE:
  uint16_t songVolume = 100;
  uint32_t demoStart = 0;               // ms
  uint16_t songCount = 0;               // course files: SONG: lines
  std::vector<SongEntry*> courseSongs;  // course files: the entry of each song, in file order
  std::array<uint32_t, 6> highScore{};
  std::array<std::array<uint16_t, 4>, 6> highScoreCounts{};  // Great, Good, Bad, roll hits
  std::array<uint16_t, 6> highScoreMark{};
  uint32_t firstCourse = kNoCourseSeen;  // 3 after a scan that found no COURSE:
  int32_t hasBranches = 0;
  uint16_t depth = 0;
  int32_t genreEntryCount = 0;
  uint16_t courseMask = 0;               // bit c: course c occurs; 8 when none does
  std::array<uint16_t, 6> playStyles{};  // bit 0 plain #START, bit 1 P1, bit 2 P2
  uint16_t side = 3;                     // 1 normal, 2 extra, 3 both; 0 broken course file
  uint16_t genreIndex = 0;               // 1-based; 0 outside every genre
  int32_t open = 0;
  uint32_t genreColor = 0;  // red in the low byte, blue in the third
  uint32_t fontColor = 0;
  SongEntry* owner = nullptr;
  SongEntry* next = nullptr;
  SongEntry* displayPrevious = nullptr;
  SongEntry* displayNext = nullptr;
  SongEntry* parent = nullptr;
  SongEntry* genreHead = nullptr;
  int32_t listIndex = 0;
};

}  // namespace kb
