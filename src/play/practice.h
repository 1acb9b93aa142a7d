// Practice: a loop of measures played again and again, at a slower speed with the music's pitch
// kept, counted per pass. Nothing of a practice play reaches the high scores or clear marks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart/chart.h"
#include "platform/key_frame.h"

namespace kb {

constexpr int kPracticeSpeedMin = 50;  // percent
constexpr int kPracticeSpeedMax = 100;
constexpr int kPracticeSpeedStep = 5;

// Lifetime: the run. What the player set on the ready screen; kept over retries and songs.
struct PracticeSettings {
  bool on = false;
  int32_t loopA = -1;  // measure the loop starts at, -1 unset
  int32_t loopB = -1;  // measure the loop ends at (its start line), -1 unset
  int speedPercent = kPracticeSpeedMax;
  bool speedTrainer = false;  // +5 % after a pass without a Bad
  bool autoRestart = false;   // a Bad ends the pass at once
};

// A loop is set when both ends are and B lies after A.
inline bool LoopSet(const PracticeSettings& s) {
  return s.loopA >= 0 && s.loopB > s.loopA;
}

// The chart times of a loop: play starts at the lead-in (one measure before A) and jumps back
// there when B is reached.
struct LoopSpan {
  int32_t startMeasure = -1;  // the stage's start measure for the lead-in, -1 the beginning
  int32_t leadInMs = 0;
  int32_t aMs = 0;
  int32_t bMs = 0;
};
LoopSpan LoopSpanOf(const PracticeSettings& s, const std::vector<int32_t>& measureStartTimes);

// The ready screen's practice keys, as went-down edges of the tick's frame.
struct PracticeKeys {
  bool toggle = false;       // R
  bool setA = false;         // [
  bool setB = false;         // ]
  bool clear = false;        // Backspace
  bool slower = false;       // -
  bool faster = false;       // =
  bool trainer = false;      // S
  bool autoRestart = false;  // B
};
PracticeKeys PracticeKeysOf(const KeyFrame& frame);
// Applies the keys; the loop's ends are set at the start measure the Page keys move. Setting
// an end that would leave B at or before A moves the other end out of the way.
void StepPractice(PracticeSettings& s, const PracticeKeys& keys, int32_t startMeasure,
                  int32_t measureCount);

// One pass's counts, by the judgements made in it; offsets are press time - note time.
struct PassTally {
  uint16_t great = 0;
  uint16_t good = 0;
  uint16_t bad = 0;  // Bad and missed notes
  int64_t offsetSum = 0;
  uint32_t offsetCount = 0;
  double MeanOffsetMs() const {
    return offsetCount == 0 ? 0.0 : static_cast<double>(offsetSum) / offsetCount;
  }
};

constexpr size_t kPassesKept = 64;  // the newest passes; older ones are dropped

// Lifetime: one practice play (from BeginPlay to the stage's end).
struct PracticeRun {
  bool active = false;  // this play is a practice play
  bool looping = false;
  LoopSpan span;
  int speedPercent = kPracticeSpeedMax;  // the speed this play runs at
  PassTally current;
  std::vector<PassTally> passes;             // finished passes, oldest first, at most kPassesKept
  int passCount = 0;                         // every pass finished, also those dropped
  uint32_t lastPassAt = 0;                   // timer value when the last pass ended, 0 none yet
  int nextSpeedPercent = kPracticeSpeedMax;  // the speed trainer's offer for the next play
  std::vector<Note> notesAtStart;            // the note table as play began, for the reset
  // A loop's pass counts from A on: the lead-in is played but not counted. The counts of
  // player 1 as the pass reached A.
  bool inSection = false;
  uint16_t greatBase = 0, goodBase = 0, badBase = 0;
  // The stage's own play-speed factor and music length, which a slowed play scales.
  double stageFactor = 1.0;
  int32_t stageMusicLength = 0;
};

// What the screen shows of practice: the choices, and of a practice play its loop and passes.
struct PracticeView {
  PracticeSettings settings;
  bool active = false;
  bool looping = false;
  LoopSpan span;
  int speedPercent = kPracticeSpeedMax;
  int passCount = 0;
  PassTally last;  // the pass finished last (passCount > 0)
  uint32_t lastPassAt = 0;
};
PracticeView PracticeViewOf(const PracticeSettings& settings, const PracticeRun& run);

// What ends a pass this tick: the clock reached B, or (with auto restart) a Bad was made.
bool PassEnds(const PracticeSettings& s, const PracticeRun& run, int32_t chartTime);
// Ends the pass: kept in the run's list, the next one begins empty. Returns the finished pass.
const PassTally& FinishPass(PracticeRun& run, uint32_t now);
// The speed trainer: +5 % after a pass without a Bad, up to 100 %.
int TrainerSpeed(int speedPercent, const PassTally& pass);

// A loop ends at B: the notes from there on are taken out of play (as if already hit), so none
// is judged early as the pass ends.
void TakeOutNotesAfterLoop(std::vector<Note>& notes, const LoopSpan& span);
// Every note from the lead-in on as it stood when play began, so each pass judges the loop's
// notes afresh.
void RestoreLoopNotes(std::vector<Note>& notes, const std::vector<Note>& original,
                      const LoopSpan& span);
// The first index of [first, first + count) whose note lies at or after the time (the end when
// none does): where a track's cursor stands after the jump.
int32_t FirstNoteFrom(const std::vector<Note>& notes, size_t first, size_t count, int32_t timeMs);

}  // namespace kb
