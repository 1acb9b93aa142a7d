// What the headless commands (--dump-chart, --simulate, --snapshot) share: a stage run on the
// fake platform, without a window or an audio device.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/game_state.h"
#include "app/stage_services.h"
#include "platform/headless/headless_platform.h"

namespace kb {

// A whole decimal number in [lo, hi]; false for anything else.
bool ParseWholeNumber(const std::string& word, long long lo, long long hi, long long& out);

// The words after a headless command's own word (argv[2] on), walked one option at a time. The
// taking calls read the value after the current option and, when it is missing or wrong, write
// "OPTION: WHAT expected" to errors and return false.
class CommandWords {
 public:
  CommandWords(int argc, char** argv, std::ostream& errors)
      : argc_(argc), argv_(argv), errors_(errors) {}
  bool Next() { return ++i_ < argc_; }
  const std::string& Word() const { return word_ = argv_[i_]; }
  bool Is(const char* option) const { return Word() == option; }
  bool Number(long long lo, long long hi, const char* what, long long& out);
  template <typename T>
  bool Number(long long lo, long long hi, const char* what, T& out) {
    long long v = 0;
    if (!Number(lo, hi, what, v)) return false;
    out = static_cast<T>(v);
    return true;
  }
  bool Text(const char* what, std::string& out);
  // The first word that is not an option is the chart path; any other word is refused.
  bool PathOrRefuse(std::string& path);

 private:
  int argc_;
  char** argv_;
  std::ostream& errors_;
  int i_ = 1;
  mutable std::string word_;
};

// Courses named on the command line (-1: not named) replace the chart file's first course:
// player 2 takes player 1's unless named too. False when neither was named.
bool SetCommandLineCourses(const std::string& path, int course, int p2Course, ChartSet& set);

// The message the stage showed when its chart could not be read (UTF-8), or a plain one.
std::string ChartReadFailure(const HeadlessPlatform& platform);
// Writes the messages a read that succeeded still showed (a note cut), one "caption: text" line
// each in UTF-8, as the program writes its message boxes to standard error.
void WriteReadMessages(const HeadlessPlatform& platform, std::ostream& errors);

// The latest time of any real note of any player, 0 when there is none.
int32_t LastNoteTimeOfAll(const ChartSet& set);

// The ready screen's one tick and the start of play, as a stage with Autostart runs them once
// the chart is read and the players are prepared.
void StartHeadlessPlay(GameState& game, StageServices& services);

// What differs between the headless stages (--simulate, --snapshot); the steps are the same.
struct HeadlessStagePlan {
  bool writeRecords = false;  // the play may change the chart's high-score file
  bool autoplay = true;       // every player by autoplay; else by the presses the caller taps
  bool drawsFrames = false;   // the skin is loaded (and must have its notes picture)
  // Every player's play option and gauge after the chart's reading; unset: as it left them.
  std::optional<uint16_t> playOption, gaugeMode;
};

// Reads the pending chart and starts play as a stage with Autostart does, up to the first
// tick of play. False, with the reason written to errors, when the chart cannot be read or the
// skin has no notes picture.
bool PrepareHeadlessStage(GameState& game, StageServices& services,
                          const HeadlessPlatform& platform, const HeadlessStagePlan& plan,
                          std::ostream& errors);

}  // namespace kb
