// The high-score file beside each chart and course file: one 16-byte record per course that
// has a best score, stored with text-file line ends (each byte 0x0A written as 0x0D 0x0A).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kb {

struct SongEntry;
struct PlayerState;
struct ProgramPaths;

constexpr int kHighScoreCourses = 6;
constexpr size_t kHighScoreRecordBytes = 16;
// A real file holds at most six records; anything far larger is not a high-score file.
constexpr uint64_t kHighScoreFileLimit = 1 << 20;

// The values the file keeps, per course index 0 (Easy) to 5 (Tower).
struct HighScoreTable {
  std::array<uint32_t, kHighScoreCourses> highScore{};  // 0 = none
  // Great, Good, Bad and roll hits of the best play.
  std::array<std::array<uint16_t, 4>, kHighScoreCourses> highScoreCounts{};
  std::array<uint16_t, kHighScoreCourses> highScoreMark{};  // 0 none .. 4 full combo
};

// "dir/x.kba" -> "dir/x.dat"; a name without an extension gets ".dat" appended.
std::string HighScorePath(std::string_view chartPath);
// Where a chart's records go: "" when beside it (HighScorePath) is writable, else the data
// folder's file derived from the chart's path.
std::string HighScorePathIn(const std::string& chartPath, const ProgramPaths& paths);

// Decodes file bytes as stored; fields cut off by the end of the data stay 0, course indexes
// above 5 are skipped two bytes at a time.
HighScoreTable DecodeHighScoreFile(std::string_view fileBytes);
// The file bytes for the table: records of the courses whose high score is not 0.
std::string EncodeHighScoreFile(const HighScoreTable& table);

// Reads the table from a file; all zeros when it is missing, unreadable or oversized.
HighScoreTable ReadHighScoreFile(const std::string& path);
// Replaces the file with the table's records, crash-safe; false when it could not be written
// (the old file then stays as it was).
bool WriteHighScoreFile(const std::string& path, const HighScoreTable& table);

// Fills the entry's high scores, counts and marks (kept all 0 unless the entry is a chart or a
// course file with a path and a readable file). An entry with a records path reads that file
// once it exists, and until then the one beside the chart (records shipped with the songs).
void ReadHighScore(SongEntry& entry);
// Writes the entry's records unless the stable score mode is on or the entry has no path;
// true when the file was written. A records path gets its folders made first.
bool WriteHighScore(const SongEntry& entry, bool stableScoreMode);

// The best score the entry keeps for a course index; 0 (none) for an index outside 0 to 5.
uint32_t StoredHighScore(const SongEntry& entry, int course);

// How the play that just ended may change the records.
struct RecordedPlay {
  int course = 0;  // player 1's course, or the course stored in a selected course entry
  bool onePlayer = true;
  bool stableScoreMode = false;
  bool oneColourOption = false;  // player 1 played RedOnly or BlueOnly: nothing is recorded
};

// Player 1's new mark (played, cleared, survived the Hard gauge, full combo) and best score
// with its counts go into the entry, and the file is written when either improved (never in
// the stable score mode, which keeps no best score and loses its marks at the next read).
// True when the entry changed. A change that could not be written is said on standard error
// and its file named in lostFile when given.
bool RecordHighScore(SongEntry& entry, const PlayerState& player1, const RecordedPlay& play,
                     std::string* lostFile = nullptr);

}  // namespace kb
