/*
 * Walks a chart's lines once for one player, picks the course block that player gets and gathers
 * the header values that apply to it. ReadChartHeader hands each line to BlockSelector::Feed,
 * which updates the current course and style and returns the line's role. Lines with the header
 * role then go to ApplyHeaderLine, which consults the same selector, so lines must be fed in file
 * order and before they are applied. The chosen block's body is only bounded and searched for
 * branches. The word helpers turn course, style and game texts into numbers.
 */
#include "chart/chart_header.h"

#include <algorithm>
#include <limits>

#include "platform/encoding.h"

namespace kb {
namespace {

constexpr size_t kHeaderValueBytes = 250;

// Whether the text from the first occurrence of letter starts with one of the words; -1 when
// the letter does not occur, 0 for no match, 1 for a match.
int WordAtLetter(std::string_view text, char letter, std::string_view a, std::string_view b = {}) {
  // Only the first occurrence counts: in "Extra Easy" the first 'E' begins "Extra", so the result
  // is 0 and the later word is not found.
  const size_t pos = text.find(letter);
  if (pos == std::string_view::npos) return -1;
  if (StartsWithAt(text, pos, a)) return 1;
  if (!b.empty() && StartsWithAt(text, pos, b)) return 1;
  return 0;
}

// Tries the upper-case letter's words, and the lower-case letter's only when the upper-case
// letter does not occur.
bool WordSearch(std::string_view text, char upper, std::string_view a, std::string_view b,
                char lower, std::string_view c) {
  const int hit = WordAtLetter(text, upper, a, b);
  // A 0 here settles the search as a failure; only -1 lets the other case have its turn.
  if (hit >= 0) return hit == 1;
  return WordAtLetter(text, lower, c) == 1;
}

bool LowerFirst(std::string_view text, char lower, std::string_view c, char upper,
                std::string_view a, std::string_view b) {
  const int hit = WordAtLetter(text, lower, c);
  if (hit >= 0) return hit == 1;
  return WordAtLetter(text, upper, a, b) == 1;
}

// The caller must have matched the key already: substr throws when keyLength is past the end of
// the line.
std::string_view HeaderValue(std::string_view line, size_t keyLength) {
  return Cp932Truncate(line.substr(keyLength), kHeaderValueBytes);
}

}  // namespace

BlockKind StartLineKind(std::string_view line) {
  // Only the first 'P' and then the first 'p' are looked at, and a 'P' followed by neither digit
  // still leaves 'p' its chance.
  for (char letter : {'P', 'p'}) {
    const size_t pos = line.find(letter);
    if (pos != std::string_view::npos && pos + 1 < line.size()) {
      if (line[pos + 1] == '1') return kBlockP1;
      if (line[pos + 1] == '2') return kBlockP2;
    }
  }
  if (line.find_first_of("Pp") == std::string_view::npos) return kBlockPlain;
  return kBlockOther;
}

// The word tests run one after another and a later match replaces an earlier one, so a value
// naming both Easy and Oni gives 3. The number is read only when no word matched: "4" gives 4,
// while "7" is out of range and gives 3.
uint16_t ReaderCourseValue(std::string_view value) {
  int course = -1;
  const size_t upperE = value.find('E');
  if (upperE != std::string_view::npos) {
    if (StartsWithAt(value, upperE, "Easy") || StartsWithAt(value, upperE, "EASY"))
      course = 0;
    else if (StartsWithAt(value, upperE, "Edit") || StartsWithAt(value, upperE, "EDIT"))
      course = 4;
  } else if (const size_t e = value.find('e'); e != std::string_view::npos) {
    if (StartsWithAt(value, e, "easy"))
      course = 0;
    else if (StartsWithAt(value, e, "edit"))
      course = 4;
  }
  if (WordSearch(value, 'N', "Normal", "NORMAL", 'n', "normal")) course = 1;
  if (WordSearch(value, 'H', "Hard", "HARD", 'h', "hard")) course = 2;
  if (WordSearch(value, 'O', "Oni", "ONI", 'o', "oni")) course = 3;
  // Tower is searched from the lower-case letter first.
  if (LowerFirst(value, 't', "tower", 'T', "Tower", "TOWER")) course = 5;
  if (course >= 0) return static_cast<uint16_t>(course);
  const auto number = ScanUnsigned(value);
  if (number && *number <= 5) return static_cast<uint16_t>(*number);
  return 3;
}

uint16_t ReaderStyleValue(std::string_view value) {
  const auto number = ScanUnsigned(value);
  if (number && (*number == 1 || *number == 2)) return static_cast<uint16_t>(*number);
  // STYLE: words are searched from the lower-case letter first.
  int style = -1;
  if (LowerFirst(value, 's', "single", 'S', "Single", "SINGLE")) style = 1;
  if (LowerFirst(value, 'd', "double", 'D', "Double", "DOUBLE")) style = 2;
  if (LowerFirst(value, 'c', "couple", 'C', "Couple", "COUPLE")) style = 2;
  if (style >= 0) return static_cast<uint16_t>(style);
  // Capped before narrowing, since 65537 would otherwise wrap to 1 and pass for single.
  if (number) return static_cast<uint16_t>(std::min<uint32_t>(*number, 65535));
  return 255;
}

// The tests are independent and the last match wins. Each compares with 1 because the "letter
// absent" result, -1, would also count as true.
uint16_t GameTypeValue(std::string_view value) {
  uint16_t type = 0;
  if (WordAtLetter(value, 't', "taiko") == 1) type = 0;
  if (WordAtLetter(value, 'T', "Taiko", "TAIKO") == 1) type = 0;
  if (WordAtLetter(value, 'j', "jube") == 1) type = 1;
  if (WordAtLetter(value, 'J', "Jube", "JUBE") == 1) type = 1;
  if (WordAtLetter(value, 'b', "bm") == 1) type = 2;
  if (WordAtLetter(value, 'B', "Bm", "BM") == 1) type = 2;
  return type;
}

// The early returns are the cases where the P1/P2 marking does not matter: no style read yet, two
// players on different courses, or a course whose playStyles has no bit for this player. Past
// them, the style must fit the number of players and the kind must be the player's own, so with
// style 2 and two players, player 1 takes only a P2 block.
bool BlockSelector::Takes(BlockKind kind) const {
  const int p = in_.player;
  if (style_ == 0) return true;
  if (in_.playerCount == 2 && in_.courses[0] != in_.courses[1]) return true;
  const uint16_t c = in_.courses[p];
  // The range test comes first because it guards the index into the six playStyles entries.
  if (c > 5 || (in_.playStyles[c] & (1u << (p + 1))) == 0) return true;
  if (style_ == 1 && kind == kBlockPlain && in_.playerCount == 1) return true;
  const bool styleMatches =
      (style_ == 1 && in_.playerCount == 1) || (style_ == 2 && in_.playerCount == 2);
  return styleMatches && kind == p + 1;
}

// Goes from outside to inside to done and never back, so at most one block is taken per selector.
// The style is not reset by COURSE: and stays in force until the next STYLE: line.
LineRole BlockSelector::Feed(std::string_view line) {
  if (inside_) {
    if (line.starts_with("#END")) {
      inside_ = false;
      done_ = true;
      return LineRole::BlockEnd;
    }
    return LineRole::Body;
  }
  if (done_) return LineRole::Header;
  // Most lines outside the block are another block's notes: one look at the first byte.
  if (line.empty() || (line[0] != 'C' && line[0] != 'S' && line[0] != '#')) {
    return LineRole::Header;
  }
  if (line.starts_with("COURSE:")) {
    currentCourse_ = ReaderCourseValue(HeaderValue(line, 7));
    uint16_t& course = in_.courses[in_.player];
    // Values above 200 stand for an unset course (the default is 255). Only the first COURSE: line
    // may fill it in.
    if (!courseSeen_ && course > 200) course = currentCourse_;
    courseSeen_ = true;
  } else if (line.starts_with("STYLE:")) {
    style_ = ReaderStyleValue(HeaderValue(line, 6));
  } else if (line.starts_with("#START")) {
    // A #START before any COURSE: line is open to every player, whatever course was asked for.
    if ((!courseSeen_ || currentCourse_ == course()) && Takes(StartLineKind(line))) {
      inside_ = true;
      return LineRole::BlockStart;
    }
  }
  return LineRole::Header;
}

std::string_view CleanBodyLine(std::string_view line, bool hexDigits) {
  // Most body lines start with a note digit or a command: nothing to drop, no search.
  if (!line.empty() &&
      (IsAsciiDigit(line[0]) || line[0] == '#' || line[0] == ',' || line[0] == '/')) {
    return line;
  }
  // With hexDigits, "xab1" becomes "ab1"; without it, only "1" is left. The result is a view into
  // the caller's line and must not outlive it.
  const std::string_view marks = hexDigits ? "0123456789#,/abcdefABCDEF" : "0123456789#,/";
  const size_t pos = line.find_first_of(marks);
  if (pos == std::string_view::npos) return {};
  return line.substr(pos);
}

// A number that fails to scan leaves the earlier value in place. Keys tested before the done()
// check are taken from the whole file, so their last line wins even after the chosen block.
void ApplyHeaderLine(const ChartLine& line, const BlockSelector& selector, bool courseFileActive,
                     bool& firstCourseSeen, uint16_t& scoreModeAtFirstCourse, HeaderValues& v) {
  const std::string_view text = line.text;
  // Every key starts with a capital letter or '#': note lines are passed over at once.
  if (text.empty() || !((text[0] >= 'A' && text[0] <= 'Z') || text[0] == '#')) return;
  // Taken anywhere outside the chosen block.
  if (text.starts_with("BPM:")) {
    if (auto bpm = ScanDouble(text.substr(4), 8)) v.bpm = *bpm;
    return;
  }
  if (text.starts_with("OFFSET:")) {
    // Seconds become whole milliseconds with the fraction cut off: -1.2345 gives -1234.
    if (auto offset = ScanDouble(text.substr(7))) v.offsetMs = TruncToI32(*offset * 1000.0);
    return;
  }
  if (text.starts_with("TITLE:")) {
    v.title = std::string(HeaderValue(text, 6));
    v.titleSeen = true;
    return;
  }
  if (text.starts_with("SUBTITLE:")) {
    std::string_view value = HeaderValue(text, 9);
    // Set again for each line, so a plain SUBTITLE: undoes the hiding of an earlier "--" one.
    v.subtitleShown = true;
    if (value.starts_with("--")) {
      value.remove_prefix(2);
      v.subtitleShown = false;
    } else if (value.starts_with("++")) {
      value.remove_prefix(2);
    }
    v.subtitle = std::string(value);
    return;
  }
  if (text.starts_with("WAVE:")) {
    std::string_view original = line.original;
    // Limited to the length, because remove_prefix past the end is undefined.
    original.remove_prefix(std::min<size_t>(5, original.size()));
    v.waveOriginal = std::string(original.substr(0, kHeaderValueBytes));
    v.waveSeen = true;
    return;
  }
  // Keeps the courses after the chosen block from overwriting its values.
  if (selector.done()) return;
  // Taken before the chosen block's #END.
  if (text.starts_with("LEVEL:")) {
    if (auto level = ScanUnsigned(text.substr(6))) {
      // LEVEL:0 becomes 1, so a level of 0 means that no LEVEL: number was read.
      v.level = static_cast<uint16_t>(std::clamp<uint32_t>(*level, 1, 999));
    }
  } else if (text.starts_with("COURSE:")) {
    // The mode in force before the first COURSE: is the file-wide one. Each COURSE: line restores
    // it, so a mode set inside one course does not leak into the next.
    if (!firstCourseSeen) {
      firstCourseSeen = true;
      scoreModeAtFirstCourse = v.scoreMode;
    }
    v.scoreMode = scoreModeAtFirstCourse;
  } else if (text.starts_with("BALLOON:")) {
    // Feed has already seen this line's COURSE:, so lists of other courses are skipped here. A
    // list before any COURSE: serves as the common one.
    if (!selector.courseSeen() || selector.currentCourse() == selector.course()) {
      v.balloonText = std::string(HeaderValue(text, 8));
    }
  } else if (text.starts_with("SONGVOL:")) {
    if (auto volume = ScanUnsigned(text.substr(8))) {
      v.songVolume = static_cast<uint16_t>(std::min<uint32_t>(*volume, 5000));
      v.musicVolumeFactor = *volume / 100.0;
    }
  } else if (text.starts_with("SEVOL:")) {
    if (auto volume = ScanUnsigned(text.substr(6))) {
      v.seVolume = static_cast<uint16_t>(std::min<uint32_t>(*volume, 5000));
    }
  } else if (text.starts_with("SCOREMODE:")) {
    // A mode above 2 falls back to 1, the default.
    if (auto mode = ScanUnsigned(text.substr(10)))
      v.scoreMode = *mode > 2 ? 1 : static_cast<uint16_t>(*mode);
  } else if (text.starts_with("SCOREINIT:")) {
    // "453,1024" gives 450 and 1020, both cut down to tens. A 'd' or 'D' sets score mode 0, but
    // when there is a comma only the part from the comma on is searched.
    const std::string_view value = HeaderValue(text, 10);
    if (auto first = ScanUnsigned(value.substr(0, value.find_first_of(",/")))) {
      v.scoreInit = static_cast<int32_t>(*first) / 10 * 10;
    }
    const size_t comma = value.find(',');
    if (comma != std::string_view::npos) {
      if (auto second = ScanUnsigned(value.substr(comma + 1))) {
        v.scoreInit2 = static_cast<int32_t>(*second) / 10 * 10;
      }
    }
    const std::string_view modePart = comma == std::string_view::npos ? value : value.substr(comma);
    if (modePart.find_first_of("dD") != std::string_view::npos) v.scoreMode = 0;
  } else if (text.starts_with("SCOREDIFF:")) {
    const std::string_view value = HeaderValue(text, 10);
    if (auto diff = ScanUnsigned(value)) v.scoreDiff = static_cast<int32_t>(*diff);
    // The flag tells a written 0 from a missing value, as both leave scoreDiff at 0.
    const size_t digit = value.find_first_of("0123456789");
    if (digit != std::string_view::npos) {
      if (value[digit] != '0') {
        v.scoreDiffExplicitZero = false;
      } else if (v.scoreDiff == 0) {
        v.scoreDiffExplicitZero = true;
      }
    }
    if (value.find_first_of("dD") != std::string_view::npos) v.scoreMode = 0;
  } else if (text.starts_with("TOTAL:")) {
    // "%f": single precision (a value past the float range stops at its end).
    if (auto total = ScanDouble(text.substr(6))) {
      // The clamp comes before the cast because converting a double outside the float range is
      // undefined.
      constexpr double kFloatMax = std::numeric_limits<float>::max();
      v.total = static_cast<float>(std::clamp(*total, -kFloatMax, kFloatMax));
    }
  } else if (text.starts_with("GAME:")) {
    v.gameType = GameTypeValue(HeaderValue(text, 5));
  } else if (text.starts_with("LIFE:")) {
    if (!courseFileActive) {
      if (auto life = ScanUnsigned(text.substr(5))) {
        v.lifeCount = static_cast<uint16_t>(*life);
        v.lifeSeen = true;
      }
    }
  } else if (text.starts_with("#BMSCROLL")) {
    v.scrollMode = 1;
  } else if (text.starts_with("#HBSCROLL")) {
    v.scrollMode = 2;
  } else if (text.starts_with("#EN")) {
    // Matches the #END of blocks passed over, so their scroll mode ends with them. The chosen
    // block's own #END comes back as BlockEnd and never gets here.
    v.scrollMode = 0;
  }
}

HeaderValues ReadChartHeader(const std::vector<ChartLine>& lines, const BlockChoiceInputs& in,
                             bool courseFileActive) {
  HeaderValues v;
  BlockSelector selector(in);
  bool firstCourseSeen = false;
  uint16_t scoreModeAtFirstCourse = 1;
  // Without a taken block the range stays empty at the end of the lines.
  v.bodyBegin = v.bodyEnd = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const ChartLine& line = lines[i];
    switch (selector.Feed(line.text)) {
      case LineRole::Header:
        // Note lines hold no key (the same test ApplyHeaderLine starts with, without a call).
        if (!line.text.empty() && IsAsciiDigit(line.text[0])) break;
        ApplyHeaderLine(line, selector, courseFileActive, firstCourseSeen, scoreModeAtFirstCourse,
                        v);
        break;
      case LineRole::BlockStart:
        v.blockTaken = true;
        // Stays empty when no block is taken, unlike balloonText.
        v.takenBalloonText = v.balloonText;
        v.bodyBegin = i + 1;
        break;
      case LineRole::Body:
        // A look at the first byte spares most note lines the comparison.
        if (const std::string_view body = CleanBodyLine(line.text, false);
            !body.empty() && body[0] == '#' && body.starts_with("#BRANCHSTART")) {
          v.blockHasBranches = true;
        }
        break;
      case LineRole::BlockEnd:
        // The #END line itself is left out. If it is missing, the body runs to the last line.
        v.bodyEnd = i;
        break;
    }
  }
  // Read after the loop, since the first COURSE: line may have filled in an unset course.
  v.course = selector.course();
  return v;
}

}  // namespace kb
