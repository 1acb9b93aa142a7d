/*
 * Keeps the best score, its hit counts and a clear mark for each course in a small file per chart.
 * The encode and decode functions translate between the table and the stored bytes, and
 * ReadHighScore and WriteHighScore move the table in and out of a SongEntry. RecordHighScore
 * compares a finished play with the entry, updates the entry in memory first and then writes the
 * whole table out.
 */
#include "play/high_score.h"

#include <cstdio>
#include <filesystem>

#include "chart/song_entry.h"
#include "platform/files.h"
#include "platform/program_paths.h"
#include "play/player_state.h"

namespace kb {
namespace {

// Reads little-endian fields from the translated bytes; a field that does not fit whole
// before the end is not read, and the cursor then stays at the end.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  bool Read(T& out) {
    // pos_ never passes the size, so the subtraction cannot wrap. On failure out keeps its old
    // value.
    if (bytes_.size() - pos_ < sizeof(T)) {
      pos_ = bytes_.size();
      return false;
    }
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      value |=
          static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i));
    }
    pos_ += sizeof(T);
    out = value;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

std::string FromTextLineEnds(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR is data. The raw bytes 0D 0A are
    // stored as 0D 0D 0A and come back as 0D 0A.
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    out.push_back(stored[i]);
  }
  return out;
}

// Number bytes are translated too: a score byte of 0x0A takes two bytes in the file. Fields
// therefore have no fixed offsets there, and decoding must undo this first.
std::string ToTextLineEnds(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() + raw.size() / 8);
  for (char c : raw) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

template <typename T>
void PutLittleEndian(std::string& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

}  // namespace

std::string HighScorePath(std::string_view chartPath) {
  return ReplaceExtension(chartPath, ".dat");
}

// Empty when the chart's own folder may be written; the functions below take an empty recordsPath
// to mean the file beside the chart.
std::string HighScorePathIn(const std::string& chartPath, const ProgramPaths& paths) {
  if (MayWriteBeside(chartPath, paths)) return {};
  return DerivedRecordPath(chartPath, paths, ".dat");
}

HighScoreTable DecodeHighScoreFile(std::string_view fileBytes) {
  const std::string raw = FromTextLineEnds(fileBytes);
  FieldReader in(raw);
  HighScoreTable table;
  uint16_t course = 0;
  while (in.Read(course)) {
    if (course >= kHighScoreCourses) continue;
    // Fields cut off by the end of the data keep their defaults, and a later record for the same
    // course replaces an earlier one.
    in.Read(table.highScore[course]);
    for (uint16_t& count : table.highScoreCounts[course]) in.Read(count);
    in.Read(table.highScoreMark[course]);
  }
  return table;
}

std::string EncodeHighScoreFile(const HighScoreTable& table) {
  std::string raw;
  for (uint16_t c = 0; c < kHighScoreCourses; ++c) {
    // A course without a score is left out of the file, and its mark with it.
    if (table.highScore[c] == 0) continue;
    PutLittleEndian(raw, c);
    PutLittleEndian(raw, table.highScore[c]);
    for (uint16_t count : table.highScoreCounts[c]) PutLittleEndian(raw, count);
    PutLittleEndian(raw, table.highScoreMark[c]);
  }
  return ToTextLineEnds(raw);
}

HighScoreTable ReadHighScoreFile(const std::string& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path, kHighScoreFileLimit);
  if (!bytes) return {};
  return DecodeHighScoreFile(*bytes);
}

bool WriteHighScoreFile(const std::string& path, const HighScoreTable& table) {
  return WriteFileAtomic(path, EncodeHighScoreFile(table));
}

void ReadHighScore(SongEntry& entry) {
  HighScoreTable table;
  if ((entry.kind == kEntryChart || entry.kind == kEntryCourseFile) && !entry.path.empty()) {
    // The separate records file wins once it exists; until then scores lying beside the chart are
    // still read. Entries of other kinds end up with an empty table.
    const bool own = !entry.recordsPath.empty() && FileExists(entry.recordsPath);
    table = ReadHighScoreFile(own ? entry.recordsPath : HighScorePath(entry.path));
  }
  entry.highScore = table.highScore;
  entry.highScoreCounts = table.highScoreCounts;
  entry.highScoreMark = table.highScoreMark;
}

namespace {
std::string RecordsFileOf(const SongEntry& entry) {
  return entry.recordsPath.empty() ? HighScorePath(entry.path) : entry.recordsPath;
}
}  // namespace

bool WriteHighScore(const SongEntry& entry, bool stableScoreMode) {
  // False here means nothing was attempted, not that the disk failed, so RecordHighScore tests
  // both conditions again before it reports a loss.
  if (stableScoreMode || entry.path.empty()) return false;
  HighScoreTable table;
  table.highScore = entry.highScore;
  table.highScoreCounts = entry.highScoreCounts;
  table.highScoreMark = entry.highScoreMark;
  if (entry.recordsPath.empty()) return WriteHighScoreFile(HighScorePath(entry.path), table);
  std::error_code error;
  // A failure to create the folder is not handled here; it shows up as a failed write below.
  std::filesystem::create_directories(FolderOf(entry.recordsPath), error);
  return WriteHighScoreFile(entry.recordsPath, table);
}

uint32_t StoredHighScore(const SongEntry& entry, int course) {
  return course >= 0 && course < kHighScoreCourses ? entry.highScore[course] : 0;
}

bool RecordHighScore(SongEntry& entry, const PlayerState& p1, const RecordedPlay& play,
                     std::string* lostFile) {
  // The course is checked before it is used as an index below.
  if (play.oneColourOption || play.course < 0 || play.course >= kHighScoreCourses) return false;
  const bool counts = p1.countsForRecords != 0;
  uint16_t& mark = entry.highScoreMark[play.course];
  // The candidate mark. Later tests overwrite lower results, so the highest one reached remains:
  // with mark 2, a full combo that did not fail gives 4.
  uint16_t a = 0;
  if (mark == 0 && counts) a = 1;
  if (!p1.failedFlag) {
    // Even gauge modes need no life left for this mark; odd ones do.
    if (mark < 2 && p1.clearState >= 1 && (p1.life > 0 || p1.gaugeMode % 2 == 0)) a = 2;
    if (mark < 3 && p1.gaugeMode == 1 && p1.life > 0) a = 3;
    if (mark < 4 && p1.fullCombo) a = 4;
  }
  bool changed = false;
  // Mark and score are judged separately, so a play with a lower score can still raise the mark.
  if (a > mark && play.onePlayer && counts) {
    mark = a;
    changed = true;
  }
  const auto score = static_cast<uint32_t>(p1.score);
  // An equal score changes nothing, so the stored counts stay those of the first play that reached
  // it.
  if (play.onePlayer && counts && !play.stableScoreMode && score > entry.highScore[play.course]) {
    entry.highScore[play.course] = score;
    entry.highScoreCounts[play.course] = {p1.greatCount, p1.goodCount, p1.badCount, p1.rollTotal};
    changed = true;
  }
  // A disk that is full or gone keeps the old file whole; the new record is lost, and said so.
  if (changed && !WriteHighScore(entry, play.stableScoreMode) && !play.stableScoreMode &&
      !entry.path.empty()) {
    const std::string file = RecordsFileOf(entry);
    std::fprintf(stderr,
                 "korinbo: the high score file %s could not be written; this record is lost\n",
                 file.c_str());
    if (lostFile) *lostFile = file;
  }
  // True says that the entry in memory changed, even if the file could not be written.
  return changed;
}

}  // namespace kb
