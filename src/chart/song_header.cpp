/*
 * Turns the lines of a chart or course file into the summary fields of a SongEntry. The entry
 * points funnel into one path: bytes are split into lines, the scanned fields are reset, the lines
 * are matched against the known keys, and a last step supplies a course when none was named. The
 * state carried between lines is the current course, -1 until a COURSE: line, which decides where
 * a later LEVEL: or #START is stored, so line order matters.
 */
#include "chart/song_header.h"

#include <algorithm>
#include <string>

#include "chart/chart_text.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace kb {
namespace {

constexpr size_t kScanLineBytes = 511;
constexpr size_t kTextBytes = 255;
// A chart is a text file; anything far larger is not read.
constexpr uint64_t kScanFileLimit = 64ull << 20;

bool Has(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}
bool Has(std::string_view text, std::string_view s) {
  return text.find(s) != std::string_view::npos;
}

std::string CutText(std::string_view text) {
  return std::string(Cp932Truncate(text, kTextBytes));
}

// "sub\song.ogg" in CP932 (or UTF-8 in a UTF-8 file) -> filesystem bytes with '/'.
std::string FileNameFromChart(std::string_view original, bool utf8File) {
  std::string name = utf8File ? std::string(original) : Cp932ToUtf8(original);
  // Must follow the conversion: in CP932 the second byte of a two-byte character can equal the
  // backslash, and replacing it earlier would break that character.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

uint16_t MusicKindOf(std::string_view value) {
  const size_t dot = value.rfind('.');
  if (dot == std::string_view::npos) return kSongMusicNone;
  // Four characters at most, so ".wave" is cut to ".wav" and matches; the comparison is
  // case-sensitive.
  const std::string_view ext = value.substr(dot, 4);
  if (ext == ".wav") return kSongMusicWav;
  if (ext == ".ogg") return kSongMusicOgg;
  if (ext == ".mp3") return kSongMusicMp3;
  return kSongMusicNone;
}

uint16_t SideValue(std::string_view value) {
  uint16_t side = 3;
  // The letters are tried in the order N, E, B anywhere in the value, so one holding both N and E
  // gives 1.
  if (Has(value, 'N') || Has(value, 'n')) {
    side = 1;
  } else if (Has(value, 'E') || Has(value, 'e')) {
    side = 2;
  } else if (Has(value, 'B') || Has(value, 'b')) {
    side = 3;
  }
  // A number from 1 to 3 overrides the letters; any other number leaves their result.
  const auto number = ScanUnsigned(value);
  if (number && *number >= 1 && *number <= 3) side = static_cast<uint16_t>(*number);
  return side;
}

// An unrecognized value keeps the course already current, or picks 3 when there is none, so
// current is a valid index and shift count afterwards.
void ApplyCourse(SongEntry& entry, std::string_view value, int& current) {
  const int course = RecognizeCourseValue(value);
  if (course >= 0) {
    current = course;
  } else if (current < 0) {
    current = 3;
  }
  entry.courseMask |= static_cast<uint16_t>(1u << current);
  if (entry.firstCourse == kNoCourseSeen) entry.firstCourse = static_cast<uint32_t>(current);
}

void ScanChartLine(SongEntry& entry, const ChartLine& line, bool utf8File, int& current) {
  const std::string_view text = line.text;
  // Every key starts with a capital letter or '#': note lines are passed over at once.
  if (text.empty() || !((text[0] >= 'A' && text[0] <= 'Z') || text[0] == '#')) return;
  if (text.starts_with("TITLE:")) {
    entry.title = CutText(text.substr(6));
  } else if (text.starts_with("SUBTITLE:")) {
    std::string_view value = text.substr(9);
    if (value.starts_with("--") || value.starts_with("++")) value.remove_prefix(2);
    entry.subtitle = CutText(value);
  } else if (text.starts_with("LEVEL:")) {
    const double level = ScanDouble(text.substr(6)).value_or(0.0);
    // Before any COURSE: line the level goes to all six courses; a later one under a course
    // replaces just that slot.
    if (current < 0) {
      entry.level.fill(level);
    } else {
      entry.level[static_cast<size_t>(current)] = level;
    }
  } else if (text.starts_with("WAVE:")) {
    const uint16_t kind = MusicKindOf(text.substr(5));
    // An unknown extension is ignored until a known one has been seen; after that it replaces the
    // path but keeps the earlier kind.
    if (kind == kSongMusicNone && entry.musicKind == kSongMusicNone) return;
    if (kind != kSongMusicNone) entry.musicKind = kind;
    std::string_view original = line.original;
    // remove_prefix past the end is undefined, hence the min with the view's size.
    original.remove_prefix(std::min<size_t>(5, original.size()));
    entry.musicPath = FolderOf(entry.path) + FileNameFromChart(original, utf8File);
  } else if (text.starts_with("COURSE:")) {
    ApplyCourse(entry, text.substr(7), current);
  } else if (text.starts_with("SONGVOL:")) {
    if (auto volume = ScanUnsigned(text.substr(8)))
      entry.songVolume = static_cast<uint16_t>(*volume);
  } else if (text.starts_with("DEMOSTART:")) {
    if (auto seconds = ScanDouble(text.substr(10))) {
      entry.demoStart = static_cast<uint32_t>(TruncToI32(*seconds * 1000.0));
    }
  } else if (text.starts_with("SIDE:")) {
    entry.side = SideValue(text.substr(5));
  } else if (text.starts_with("#START")) {
    const std::string_view rest = text.substr(6);
    // current stays -1 here, so a later LEVEL: still fills all courses; slot 3 agrees with
    // FinishScan's default.
    const size_t course = current < 0 ? 3 : static_cast<size_t>(current);
    uint16_t& styles = entry.playStyles[course];
    if (Has(rest, "P1") || Has(rest, "p1")) styles |= 2;
    if (Has(rest, "P2") || Has(rest, "p2")) styles |= 4;
    // Bits accumulate over the course's #START lines: a plain one and a P1 one give 1 | 2 = 3.
    if (!Has(rest, 'P') && !Has(rest, 'p')) styles |= 1;
  } else if (text.starts_with("#BRANCHSTART")) {
    entry.hasBranches = 1;
  }
}

}  // namespace

int RecognizeCourseValue(std::string_view value) {
  // A number from 0 to 5 decides before any word is tried.
  if (const auto number = ScanUnsigned(value); number && *number <= 5) {
    return static_cast<int>(*number);
  }
  int course = -1;
  // Tests only the first occurrence of letter: 1 when a spelling starts there, 0 when not, -1 when
  // the letter is absent.
  auto at = [&](char letter, std::string_view a, std::string_view b = {}) {
    const size_t pos = value.find(letter);
    if (pos == std::string_view::npos) return -1;
    const std::string_view from = value.substr(pos);
    return (from.starts_with(a) || (!b.empty() && from.starts_with(b))) ? 1 : 0;
  };
  // A capital E anywhere rules out the lowercase spellings.
  if (Has(value, 'E')) {
    if (at('E', "Easy", "EASY") == 1)
      course = 0;
    else if (at('E', "Edit", "EDIT") == 1)
      course = 4;
  } else {
    if (at('e', "easy") == 1)
      course = 0;
    else if (at('e', "edit") == 1)
      course = 4;
  }
  // From here each match overwrites the one before, so the order is a priority: "Easy Oni" sets 0,
  // then ends as 3.
  if (Has(value, 'N') ? at('N', "Normal", "NORMAL") == 1 : at('n', "normal") == 1) course = 1;
  // A capital H anywhere is enough, with no word check.
  if (Has(value, 'H') || at('h', "hard") == 1) course = 2;
  if (Has(value, 'O') ? at('O', "Oni", "ONI") == 1 : at('o', "oni") == 1) course = 3;
  // Lowercase is asked first here; "Tower" has no 't', so it reaches the capital test.
  if (Has(value, 't') ? at('t', "tower") == 1 : at('T', "Tower", "TOWER") == 1) course = 5;
  return course;
}

namespace {

// Leaves title and musicPath alone: without a TITLE: or WAVE: line they keep what the entry held
// before.
void SetScanDefaults(SongEntry& entry) {
  entry.level.fill(0.0);
  entry.playStyles.fill(0);
  entry.songVolume = 100;
  entry.side = 3;
  entry.firstCourse = kNoCourseSeen;
  entry.hasBranches = 0;
  entry.songCount = 0;
  entry.musicKind = kSongMusicNone;
  entry.demoStart = 0;
  entry.subtitle.clear();
  entry.courseMask = 0;
}

void ScanLines(SongEntry& entry, const ChartText& text) {
  const bool utf8 = text.utf8;
  int current = -1;
  for (const ChartLine& line : text.lines) {
    if (entry.kind == kEntryCourseFile) {
      // Hides the ChartText parameter of the same name within this branch.
      const std::string_view text = line.text;
      if (text.starts_with("TITLE:")) {
        entry.title = CutText(text.substr(6));
      } else if (text.starts_with("COURSE:")) {
        ApplyCourse(entry, text.substr(7), current);
      } else if (text.starts_with("SONG:") && entry.songCount < 65535) {
        // The bound in the condition stops the 16-bit count from wrapping to 0.
        ++entry.songCount;
      }
    } else {
      ScanChartLine(entry, line, utf8, current);
    }
  }
}

// Must run after the last line, as it relies on firstCourse still holding the marker; mask 8 is 1
// << 3, the bit of course 3.
void FinishScan(SongEntry& entry) {
  if (entry.firstCourse == kNoCourseSeen) {
    entry.firstCourse = 3;
    entry.courseMask = 8;
  }
}

}  // namespace

void ScanSongHeaderLines(SongEntry& entry, const ChartText& text) {
  SetScanDefaults(entry);
  ScanLines(entry, text);
  FinishScan(entry);
}

void ScanSongHeaderText(SongEntry& entry, std::string_view fileBytes) {
  // The split lines live until this call returns, which suffices because the entry stores its own
  // string copies.
  ScanSongHeaderLines(entry, SplitChartLines(fileBytes, kScanLineBytes));
}

void ScanSongHeader(SongEntry& entry) {
  const auto bytes = ReadWholeFile(entry.path, kScanFileLimit);
  if (!bytes) {
    SetScanDefaults(entry);
    entry.title = "untitled";
    // Also needed without a file, or firstCourse would stay at the marker 255.
    FinishScan(entry);
    return;
  }
  ScanSongHeaderText(entry, *bytes);
}

}  // namespace kb
