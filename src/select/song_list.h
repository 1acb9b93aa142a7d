// The song list: every folder, genre, chart and course file found below the program directory,
// in scan order, with the display chain the select screen walks and the genre tables it draws
// genre bars with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/song_entry.h"
#include "platform/gdi.h"
#include "platform/program_paths.h"

namespace kb {

class Platform;

// "ファイルリストの作成に失敗しました"
inline constexpr char kSongListFailedText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x8a\x83\x58\x83\x67\x82\xcc\x8d\xec\x90\xac\x82\xc9"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// "ファイルリストを作成できませんでした（メモリ確保に失敗）"
inline constexpr char kSongListNoMemoryText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x8a\x83\x58\x83\x67\x82\xf0\x8d\xec\x90\xac\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x69\x83\x81\x83\x82\x83\x8a"
    "\x8a\x6d\x95\xdb\x82\xc9\x8e\xb8\x94\x73\x81\x6a";
inline constexpr char kNotFoundSuffix[] = "\" is not found";

// Per genre (index genreIndex - 1), made after the scan.
struct GenreTables {
  std::vector<uint32_t> genreColor;  // red in the low byte, as the entries hold it
  std::vector<uint32_t> fontColor;
  std::vector<Brush> brushes;  // solid, the genre colour
  std::vector<Pen> pens;       // width 1, the font colour's channels x 0.4
};

// Lifetime: the run. The list owns its entries; every link between them points into it.
struct SongList {
  SongEntry root;
  std::vector<std::unique_ptr<SongEntry>> entries;  // scan order, root excluded
  int genreCount = 0;
  GenreTables genres;
  uint16_t sortMode = 0;  // 0 path, 1 level, 2 title
  bool allocationFailed = false;
  std::vector<std::string> scanStack;  // real paths of the folders being scanned
  // Tests set this to see what a failed allocation does; the list never grows past it.
  size_t entryLimit = SIZE_MAX;
};

struct SongListInputs {
  std::string programDirectory;  // without a trailing '/'
  // More collections, scanned after the program directory with the same rules, into the same
  // list; one that cannot be listed is said on stderr and skipped.
  std::vector<std::string> extraFolders;
  // Where the records of charts in folders that may not be written go; unset: beside each.
  std::optional<ProgramPaths> recordPaths;
  uint16_t sortMode = 0;
  bool searchAllDirectory = false;
  std::string appNameCp932;  // caption of the messages
  // Called with each accepted name (filesystem bytes) while the folders are walked.
  std::function<void(std::string_view name)> progress;
  // Header scans and high-score reads run on this many threads (0: one per core).
  unsigned threads = 0;
  // When not 0 (the time now, in seconds), our own temporary files that a killed run left on
  // the walk (a high score's half write, a music cache) go once stale; see files.h.
  int64_t removeStaleTemporariesAt = 0;
};

enum class SongListResult {
  Built = 0,
  ListingFailed = -1,  // the program directory could not be listed: no select screen
  NoMemory = -2,       // an entry could not be allocated: the program ends
};

// Builds the whole list (folders, header scans, high scores, genre tables, display chain,
// course files tied to their songs) and sorts it with player 1's course at 3 (oni).
SongListResult BuildSongList(SongList& list, const SongListInputs& inputs, Platform& platform);

// Scans one folder into the list below the folder entry; the number of charts and course files
// found directly in it (plus 1 when the folder is a genre), or -1 when it cannot be listed.
// Header scans are left for ScanSongHeaders.
int ScanFolder(SongList& list, const SongListInputs& inputs, const std::string& folder,
               SongEntry& folderEntry, int depth, int& genreCount, int& index);

// The header scan and high-score read of every chart and course file, spread over threads;
// each entry is only touched by one of them, so the result is that of one thread.
void ScanSongHeaders(SongList& list, unsigned threads);

// Copies the template's data (not its links) into a new entry at the end of the list; null
// after a failed allocation (every later append fails too).
SongEntry* AppendSongEntry(const SongEntry& templateEntry, SongList& list);

// Releases every entry after the root.
void FreeSongList(SongList& list);

// Sorts the display chain genre by genre by the list's sort mode (course: player 1's course
// index, the key of sort mode 1); the number of moves.
int SortSongList(SongList& list, int course);

// A-Z mapped to a-z, every other byte (inside double-byte characters too) kept.
std::string LowerCaseCopy(std::string_view text);

// The colour of a genre.ini value "#RRGGBB" (red in the low byte); the fallback when the text
// has no '#'.
uint32_t ParseGenreColor(std::string_view text, uint32_t fallback);
// Red in the low byte -> 0x00RRGGBB for drawing.
constexpr uint32_t ColorRefToRgb(uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace kb
