// Practice's rules without a stage: the ready screen's keys, the loop's times, the end of a
// pass, the speed trainer and the notes each pass gets back.
#include "play/practice.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

// Four measures of two seconds from 1000 ms.
const std::vector<int32_t> kMeasures = {1000, 3000, 5000, 7000};

// Each argument is a pointer to a bool member of PracticeKeys, so a case names just the keys it
// presses and the others keep their defaults.
PracticeKeys Keys(std::initializer_list<bool PracticeKeys::*> pressed) {
  PracticeKeys k;
  for (auto field : pressed) k.*field = true;
  return k;
}

// One StepPractice call. startMeasure is the start point when the key is pressed; it may lie
// outside the chart (-1 or 9 below) and has to be clamped before it becomes a loop end.
struct KeyCase {
  const char* name;
  PracticeSettings before;
  PracticeKeys keys;
  int32_t startMeasure;
  PracticeSettings after;
};

// Settings with practice on; -1 for a or b leaves that end of the loop unset. The braces fill the
// fields by position, so their order must match the declaration of PracticeSettings.
PracticeSettings On(int32_t a, int32_t b, int speed = 100, bool trainer = false,
                    bool restart = false) {
  return {true, a, b, speed, trainer, restart};
}

TEST(PracticeKeysTest, TheReadyScreenKeysSetTheLoopAndTheSpeed) {
  const PracticeSettings off{};
  // A must stay strictly before B, and the end set last wins. With the loop at 1 to 3, setting A
  // at 3 would leave it empty, so B goes back to -1 instead of A being refused.
  const KeyCase cases[] = {
      {"R turns practice on", off, Keys({&PracticeKeys::toggle}), 0, On(-1, -1)},
      {"R turns it off, keeping the loop",
       On(1, 3),
       Keys({&PracticeKeys::toggle}),
       0,
       {false, 1, 3, 100, false, false}},
      {"keys do nothing with practice off", off, Keys({&PracticeKeys::setA, &PracticeKeys::slower}),
       2, off},
      {"[ sets A at the start point", On(-1, -1), Keys({&PracticeKeys::setA}), 2, On(2, -1)},
      {"the start before the first measure is measure 0", On(-1, -1), Keys({&PracticeKeys::setA}),
       -1, On(0, -1)},
      {"] sets B", On(1, -1), Keys({&PracticeKeys::setB}), 3, On(1, 3)},
      {"A at or after B drops B", On(1, 3), Keys({&PracticeKeys::setA}), 3, On(3, -1)},
      {"B at or before A drops A", On(2, 3), Keys({&PracticeKeys::setB}), 1, On(-1, 1)},
      {"a start past the last measure is the last", On(-1, -1), Keys({&PracticeKeys::setB}), 9,
       On(-1, 3)},
      {"Backspace clears both", On(1, 3), Keys({&PracticeKeys::clear}), 0, On(-1, -1)},
      {"- lowers by 5", On(-1, -1, 100), Keys({&PracticeKeys::slower}), 0, On(-1, -1, 95)},
      {"- stops at 50", On(-1, -1, 50), Keys({&PracticeKeys::slower}), 0, On(-1, -1, 50)},
      {"= raises by 5", On(-1, -1, 75), Keys({&PracticeKeys::faster}), 0, On(-1, -1, 80)},
      {"= stops at 100", On(-1, -1, 100), Keys({&PracticeKeys::faster}), 0, On(-1, -1, 100)},
      {"S and B toggle the trainer and the restart", On(-1, -1, 80, false, true),
       Keys({&PracticeKeys::trainer, &PracticeKeys::autoRestart}), 0, On(-1, -1, 80, true, false)},
  };
  for (const KeyCase& c : cases) {
    // StepPractice changes the settings in place, so each case works on a copy. The measure count
    // passed is 4, which makes 3 the highest loop end: a start of 9 becomes 3.
    PracticeSettings s = c.before;
    StepPractice(s, c.keys, c.startMeasure, static_cast<int32_t>(kMeasures.size()));
    EXPECT_EQ(s.on, c.after.on) << c.name;
    EXPECT_EQ(s.loopA, c.after.loopA) << c.name;
    EXPECT_EQ(s.loopB, c.after.loopB) << c.name;
    EXPECT_EQ(s.speedPercent, c.after.speedPercent) << c.name;
    EXPECT_EQ(s.speedTrainer, c.after.speedTrainer) << c.name;
    EXPECT_EQ(s.autoRestart, c.after.autoRestart) << c.name;
  }
}

TEST(PracticeKeysTest, KeysAreReadAsTheyGoDown) {
  KeyFrame f;
  // Oem4 is the [ key and OemPlus the = key on a US keyboard, so these presses must come out as
  // toggle, setA and faster.
  f.wentDown['R'] = f.wentDown[vk::Oem4] = f.wentDown[vk::OemPlus] = true;
  f.downNow[vk::Oem6] = true;  // held from before: no new press
  const PracticeKeys k = PracticeKeysOf(f);
  EXPECT_TRUE(k.toggle && k.setA && k.faster);
  EXPECT_FALSE(k.setB || k.clear || k.slower || k.trainer || k.autoRestart);
}

TEST(LoopSpanTest, PlayStartsAMeasureBeforeAAndJumpsBackAtB) {
  struct Case {
    int32_t a, b;
    // In order: the measure play starts from, its time, then the times of A and B. For A 1 and B 3
    // that is measure 0 at 1000 ms, with the loop itself from 3000 to 7000.
    LoopSpan span;
  };
  const Case cases[] = {
      {1, 3, {0, 1000, 3000, 7000}},
      {2, 3, {1, 3000, 5000, 7000}},
      {0, 2, {-1, -1000, 1000, 5000}},  // before the first measure: its two-second lead-in
  };
  for (const Case& c : cases) {
    const LoopSpan s = LoopSpanOf(On(c.a, c.b), kMeasures);
    EXPECT_EQ(s.startMeasure, c.span.startMeasure) << c.a;
    EXPECT_EQ(s.leadInMs, c.span.leadInMs) << c.a;
    EXPECT_EQ(s.aMs, c.span.aMs) << c.a;
    EXPECT_EQ(s.bMs, c.span.bMs) << c.a;
  }
  // A loop needs both ends, with A before B: equal ends span no time, and an unset A gives nowhere
  // to jump back to.
  EXPECT_FALSE(LoopSet(On(2, 2)));
  EXPECT_FALSE(LoopSet(On(-1, 2)));
  EXPECT_EQ(LoopSpanOf(On(-1, 2), kMeasures).startMeasure, -1) << "no loop, no span";
}

TEST(PassTest, APassEndsAtBOrAtABadWithAutoRestart) {
  PracticeRun run;
  run.looping = true;
  // The loop runs from 3000 to 7000. B itself already ends the pass, so 6999 goes on and 7000 does
  // not.
  run.span = LoopSpanOf(On(1, 3), kMeasures);
  PracticeSettings s = On(1, 3);
  EXPECT_FALSE(PassEnds(s, run, 6999));
  EXPECT_TRUE(PassEnds(s, run, 7000));
  run.current.bad = 1;
  EXPECT_FALSE(PassEnds(s, run, 4000)) << "a Bad alone goes on";
  s.autoRestart = true;
  EXPECT_TRUE(PassEnds(s, run, 4000));
  // The Bad and autoRestart are still set and 9000 is past B, so either rule would end the pass if
  // looping were not required first.
  run.looping = false;
  EXPECT_FALSE(PassEnds(s, run, 9000)) << "a play without a loop has no passes";
}

TEST(PassTest, FinishedPassesAreKeptNewestLastAndTheOldestDropped) {
  PracticeRun run;
  // Three passes more than are kept. Each carries its number in great, and an offset sum of -3i
  // over 3 hits gives a mean of -i, so both values tell which pass survived.
  for (int i = 0; i < static_cast<int>(kPassesKept) + 3; ++i) {
    run.current.great = static_cast<uint16_t>(i);
    run.current.offsetSum = -3 * i;
    run.current.offsetCount = 3;
    // The returned tally must still hold the finished pass after run.current has been emptied for
    // the next one.
    const PassTally& pass = FinishPass(run, 100u + static_cast<uint32_t>(i));
    EXPECT_EQ(pass.great, i);
    EXPECT_EQ(run.current.great, 0) << "the next pass begins empty";
  }
  // passCount goes on counting the dropped passes while the list stays at kPassesKept. Passes 0, 1
  // and 2 are gone, so the front is pass 3.
  EXPECT_EQ(run.passCount, static_cast<int>(kPassesKept) + 3);
  ASSERT_EQ(run.passes.size(), kPassesKept);
  EXPECT_EQ(run.passes.front().great, 3);
  EXPECT_EQ(run.passes.back().great, static_cast<int>(kPassesKept) + 2);
  EXPECT_DOUBLE_EQ(run.passes.back().MeanOffsetMs(), -(static_cast<double>(kPassesKept) + 2));
  EXPECT_EQ(run.lastPassAt, 100u + kPassesKept + 2);
  EXPECT_DOUBLE_EQ(PassTally{}.MeanOffsetMs(), 0.0) << "no hits, no mean";
}

TEST(PassTest, TheTrainerRaisesTheSpeedAfterACleanPass) {
  struct Case {
    int speed;
    // Written as greats, Goods, Bads. A raise is 5 percent and needs at least one hit and no Bad.
    PassTally pass;
    int next;
  };
  const Case cases[] = {
      {75, {8, 0, 0}, 80},   {75, {6, 2, 0}, 80},  // Goods are clean
      {75, {7, 0, 1}, 75},                         // a Bad keeps the speed
      {75, {0, 0, 0}, 75},                         // nothing hit: nothing learnt
      {100, {8, 0, 0}, 100},                       // never past the song's own speed
  };
  for (const Case& c : cases) EXPECT_EQ(TrainerSpeed(c.speed, c.pass), c.next) << c.speed;
}

TEST(LoopNotesTest, EachPassGetsTheLoopsNotesBackAndNothingFromBOn) {
  std::vector<Note> notes(6);
  // The times sit on the edges of the span: 500 is before the lead-in, 1000 exactly on it and 7000
  // exactly on B. The lead-in's note belongs to the pass, B's does not.
  const int32_t times[] = {500, 1000, 2000, 3000, 7000, 9000};
  for (size_t i = 0; i < notes.size(); ++i) notes[i].timeMs = times[i];
  // Already missed, to show that taking out a note past B settles it whatever its state was.
  notes[5].state = kNoteMissed;
  const LoopSpan span = LoopSpanOf(On(1, 3), kMeasures);  // lead-in 1000, B 7000
  TakeOutNotesAfterLoop(notes, span);
  EXPECT_EQ(notes[4].state, kNoteSettled) << "the note on B";
  EXPECT_EQ(notes[5].state, kNoteSettled);
  EXPECT_EQ(notes[3].state, kNotePending);
  // Copied after the take-out, so the notes from B on are settled in the copy too and a restore
  // from it cannot make them pending again.
  const std::vector<Note> original = notes;
  for (Note& n : notes) n.state = kNoteSettled;  // a pass played them all
  // A restore has to bring back more than the state: hits counted in the last pass would otherwise
  // carry over.
  notes[2].hitCount = 9;
  RestoreLoopNotes(notes, original, span);
  EXPECT_EQ(notes[0].state, kNoteSettled) << "before the lead-in: left as played";
  for (size_t i = 1; i <= 3; ++i) EXPECT_EQ(notes[i].state, kNotePending) << i;
  EXPECT_EQ(notes[2].hitCount, 0);
  EXPECT_EQ(notes[4].state, kNoteSettled);
  // The result is an index into the whole table, not an offset in the range, and a note exactly at
  // the given time counts: note 1 is at 1000, the lead-in.
  EXPECT_EQ(FirstNoteFrom(notes, 0, notes.size(), span.leadInMs), 1);
  EXPECT_EQ(FirstNoteFrom(notes, 2, 2, 0), 2) << "within the track's own range";
  EXPECT_EQ(FirstNoteFrom(notes, 0, 3, 8000), 3) << "none: the range's end";
  EXPECT_EQ(FirstNoteFrom(notes, 4, 10, 8000), 5) << "a range past the table is cut";
}

}  // namespace
}  // namespace kb
