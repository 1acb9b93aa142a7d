// Header lines and the choice of each player's course block.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/chart_text.h"

namespace kb {

enum BlockKind : int { kBlockOther = 0, kBlockP1 = 1, kBlockP2 = 2, kBlockPlain = 3 };

// Kind of a #START line: P1/P2 (or p1/p2), plain without any P, other for P followed by
// anything else.
BlockKind StartLineKind(std::string_view line);

// The course a COURSE: value names for the reader: words first, then a number 0..5. A value
// naming neither is Oni (3), the same in every pass so both passes take the same block.
uint16_t ReaderCourseValue(std::string_view value);
// STYLE: 1 single, 2 double (or couple); a number 1 or 2 wins over words; 255 when the value
// holds neither a number nor a word, any other number as it is.
uint16_t ReaderStyleValue(std::string_view value);
// GAME: 0 drum, 1 panel, 2 keyed; 0 when nothing matches.
uint16_t GameTypeValue(std::string_view value);

// What the block choice needs to know about the stage.
struct BlockChoiceInputs {
  int player = 0;       // 0 or 1
  int playerCount = 1;  // 1 or 2
  std::array<uint16_t, 2> courses{255, 255};
  std::array<uint16_t, 6> playStyles{};  // from the header scan: bit 1 P1, bit 2 P2
};

enum class LineRole { Header, BlockStart, Body, BlockEnd };

// Runs the block choice over the lines of a file; every pass runs one so all passes take the
// same block. A player whose course is unset takes the first COURSE: value.
class BlockSelector {
 public:
  explicit BlockSelector(const BlockChoiceInputs& inputs) : in_(inputs) {}
  LineRole Feed(std::string_view line);
  bool done() const { return done_; }
  bool inside() const { return inside_; }
  bool courseSeen() const { return courseSeen_; }
  uint16_t currentCourse() const { return currentCourse_; }
  uint16_t course() const { return in_.courses[in_.player]; }

 private:
  bool Takes(BlockKind kind) const;

  BlockChoiceInputs in_;
  uint16_t currentCourse_ = 255;
  bool courseSeen_ = false;
  uint16_t style_ = 0;
  bool inside_ = false;
  bool done_ = false;
};

// The header values of one player's read.
struct HeaderValues {
  uint16_t gameType = 0;
  uint16_t songVolume = 100;
  uint16_t seVolume = 100;
  uint16_t level = 0;
  int32_t offsetMs = 0;
  uint16_t scrollMode = 0;
  std::string title;
  std::string subtitle;
  bool subtitleShown = true;
  bool titleSeen = false;
  std::string waveOriginal;  // WAVE: value in the file's own bytes
  bool waveSeen = false;
  double bpm = 120.0;
  double musicVolumeFactor = 1.0;
  uint16_t scoreMode = 1;
  int32_t scoreInit = 0;
  int32_t scoreInit2 = 0;
  int32_t scoreDiff = 0;
  bool scoreDiffExplicitZero = false;
  double total = 0.0;
  uint16_t lifeCount = 0;
  bool lifeSeen = false;
  std::string balloonText;       // the BALLOON: list in force
  std::string takenBalloonText;  // the list in force when the block was taken
  bool blockTaken = false;
  bool blockHasBranches = false;
  uint16_t course = 255;  // the player's course after the pass
  // The taken block's body: lines [bodyBegin, bodyEnd), both the line count when none.
  size_t bodyBegin = 0, bodyEnd = 0;
};

// Reads every header line of the file for one player and notes which block it takes.
HeaderValues ReadChartHeader(const std::vector<ChartLine>& lines, const BlockChoiceInputs& in,
                             bool courseFileActive);

// Applies one header line (outside the chosen block) to the values.
void ApplyHeaderLine(const ChartLine& line, const BlockSelector& selector, bool courseFileActive,
                     bool& firstCourseSeen, uint16_t& scoreModeAtFirstCourse, HeaderValues& v);

// Body line clean-up: drops everything before the first digit, '#', ',' or '/' (panel and
// keyed game types: also hexadecimal digits). Empty when the line holds none of them.
std::string_view CleanBodyLine(std::string_view line, bool hexDigits);

}  // namespace kb
