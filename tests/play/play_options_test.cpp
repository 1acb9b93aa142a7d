// Function keys, Q, the autoplay level, the ready screen's options and letter codes, and the
// chart rewrites of the play options.
#include "play/play_options.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"

namespace kb {
namespace {

using test::Engine;
using test::MakeNote;

// One press of a key: down for one tick of `keys`, then up for another; each tick reads the
// keyboard first, as the tick's owner does.
template <typename F>
void Press(Engine& e, int key, F keys) {
  e.platform.SetKeyDown(key, true);
  // The keyboard is read twice before the handler runs, and the tests still expect a step, so a
  // press must survive a second read while the key stays down.
  e.ReadKeys();
  e.ReadKeys();
  keys();
  e.platform.SetKeyDown(key, false);
  e.ReadKeys();
  e.ReadKeys();
  // The handler has to run once with the key up. A held key counts once, so without this call a
  // second press of the same key would look like the first one still held.
  keys();
}

TEST(PlayOptions, AutoplayLevelArrows) {
  Engine e;
  e.engine.autoplayOn = 1;
  auto keys = [&] { AutoLevelKeys(e.ctx); };
  std::vector<int32_t> levels;
  // The values fit a start at 100 and steps of 5: the 1st press gives 95 and the 19th gives 5. The
  // 20th goes to -1 instead of 0, and Right from -1 returns straight to 5.
  for (int i = 0; i < 21; ++i) {
    Press(e, vk::Left, keys);
    levels.push_back(e.engine.autoLevel);
  }
  EXPECT_EQ(levels.front(), 95);
  EXPECT_EQ(levels[18], 5);
  EXPECT_EQ(levels[19], -1);
  EXPECT_EQ(levels[20], -1);  // a further Left does nothing
  Press(e, vk::Right, keys);
  EXPECT_EQ(e.engine.autoLevel, 5);
  EXPECT_EQ(e.engine.feedbackCode, 0);
  e.platform.SetKeyDown(vk::Right, true);  // held: once
  e.ReadKeys();
  keys();
  e.ReadKeys();
  keys();
  EXPECT_EQ(e.engine.autoLevel, 10);
  // With autoplay off the level stays at 10. The key is released first because it is still down
  // from the held-key check, and Press needs a fresh edge.
  e.engine.autoplayOn = 0;  // only while autoplay is on
  e.platform.SetKeyDown(vk::Right, false);
  Press(e, vk::Right, keys);
  EXPECT_EQ(e.engine.autoLevel, 10);
}

TEST(PlayOptions, F1CyclesAutoplayForTwoPlayers) {
  Engine e;
  e.ctx.settings.playerCount = 2;
  auto keys = [&] { FunctionKeys(e.ctx); };
  struct Step {
    int on, target, p1, p2;
  } steps[] = {{1, 0, 1, 1}, {1, 1, 1, 0}, {1, 2, 0, 1}, {0, 0, 0, 0}};
  // The rows share one engine, so each starts from the state the row before it left. The cycle is
  // both players, the first alone, the second alone, then off, which also puts the target back to
  // 0.
  for (const Step& s : steps) {
    Press(e, vk::F1, keys);
    EXPECT_EQ(e.engine.autoplayOn, s.on);
    EXPECT_EQ(e.engine.autoplayTarget, s.target);
    EXPECT_EQ(e.players[0].autoplay, s.p1);
    EXPECT_EQ(e.players[1].autoplay, s.p2);
    EXPECT_EQ(e.engine.feedbackCode, 1);
  }
  e.clock.playPhase = 2;  // the song is over: F1 does nothing
  Press(e, vk::F1, keys);
  EXPECT_EQ(e.engine.autoplayOn, 0);
}

TEST(PlayOptions, RecordsCountAgainWhenAutoplayGoesOffBeforeAnyJudgement) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Don)}}, {});
  auto keys = [&] { FunctionKeys(e.ctx); };
  e.engine.autoplayOn = 1;
  e.players[0].autoplay = 1;
  Press(e, vk::F1, keys);
  EXPECT_EQ(e.players[0].autoplay, 0);
  EXPECT_EQ(e.players[0].countsForRecords, 1);
  Press(e, vk::F1, keys);  // on again: no longer counts
  EXPECT_EQ(e.players[0].countsForRecords, 0);
  // Up to here no note has been judged, so switching autoplay off gave the record right back. Once
  // autoplay has hit the note at 1000, switching it off no longer does.
  e.TickAt(1000);  // autoplay hits the note
  Press(e, vk::F1, keys);
  EXPECT_EQ(e.players[0].countsForRecords, 0);
  e.ctx.settings.courseMode = true;  // the same on a course's second song
  // The cursor and accuracyMax go back to their values before any judgement, so the song index of
  // 1 is what keeps records from counting. Two presses are needed: autoplay is off here, so the
  // first turns it on and the second off again.
  e.players[0].noteCursor[0] = e.charts.charts[0].firstNote[0];
  e.players[0].accuracyMax = 0;
  e.ctx.settings.courseSongIndex = 1;
  Press(e, vk::F1, keys);
  Press(e, vk::F1, keys);
  EXPECT_EQ(e.players[0].countsForRecords, 0);
}

// Five presses on one Ka side make one step, and the count then starts over: ten right presses
// take 0 to 1 to 2. A press on the other Ka side restarts the run, so "333322222" counts as five
// left presses. Don presses in between do not break it: "3303033" holds five right presses and
// moves 1 to 2.
TEST(PlayOptions, KaRunsStepTheOption) {
  struct Case {
    uint16_t from;
    std::string slots;  // '3' right Ka, '2' left Ka, '0' left Don
    uint16_t to;
  } cases[] = {
      {0, "33333", 1},     {0, "22222", 128},    {0, "333322222", 128}, {256, "33333", 0},
      {256, "22222", 128}, {512, "22222", 256},  {128, "33333", 0},     {1, "3303033", 2},
      {1, "3333", 1},      {0, "3333333333", 2}, {0, "32323232", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.slots);
    Engine e;
    // A stageBaseTime of 0 means play has not begun. The ready screen's input is tested in that
    // state, and a nonzero base stands for a running song.
    e.clock.stageBaseTime = 0;
    e.players[0].playOption = c.from;
    for (char s : c.slots) {
      const int slot = s - '0';
      // Slots 0 and 1 are the Don keys and 2 and 3 the Ka keys, so '3' becomes KaKey(0, 1).
      const int key = slot < 2 ? e.DonKey(0, slot) : e.KaKey(0, slot - 2);
      Press(e, key, [&] { ReadyScreenInput(e.ctx, 0); });
    }
    EXPECT_EQ(e.players[0].playOption, c.to);
    // A press makes its hit sound whether or not it completes a run, so the count of sounds equals
    // the count of presses.
    EXPECT_EQ(e.sounds.hits.size(), c.slots.size());
  }
}

// Speeds move by 20 and wrap at both ends: up from 300 gives 40, down from 40 gives 300. Player 0
// presses the key, but both players must end with the same value.
TEST(PlayOptions, RegularSpeedStepsWithTheDonKeys) {
  struct Case {
    int32_t from;
    int slot;
    int32_t to;
  } cases[] = {{300, 1, 40}, {40, 0, 300}, {140, 1, 160}, {140, 0, 120}};
  for (const Case& c : cases) {
    Engine e;
    e.clock.stageBaseTime = 0;
    e.players[0].playOption = 128;
    e.players[0].regularSpeed = e.players[1].regularSpeed = c.from;
    Press(e, e.DonKey(0, c.slot), [&] { ReadyScreenInput(e.ctx, 0); });
    EXPECT_EQ(e.players[0].regularSpeed, c.to) << c.from;
    EXPECT_EQ(e.players[1].regularSpeed, c.to);
  }
}

TEST(PlayOptions, LetterCodesWithShift) {
  Engine e;
  e.clock.stageBaseTime = 0;
  e.ctx.settings.playerCount = 2;
  auto type = [&](const std::string& letters) {
    e.platform.SetKeyDown(vk::Shift, true);
    for (char ch : letters) Press(e, ch, [&] { ReadyScreenInput(e.ctx, 0); });
    // Releasing Shift has to be seen by the handler, since that is what drops a half-typed code.
    // Without this read and call, the "WY" and "X" typed separately further down would join into a
    // full code.
    e.platform.SetKeyDown(vk::Shift, false);
    e.ReadKeys();
    ReadyScreenInput(e.ctx, 0);
  };
  const uint16_t expected[] = {256, 512, 0};
  for (uint16_t option : expected) {
    type("PLUT");
    EXPECT_EQ(e.players[0].playOption, option);
    EXPECT_EQ(e.players[1].playOption, option);
  }
  // These are the windows that come back when the mode is switched off. They differ from the
  // strict ones in the first two entries, so a restore can be told from no change.
  e.engine.savedWindows = {50, 100, 200};
  type("WYX");
  EXPECT_EQ(e.engine.gJudgeMode, 2);
  // From mode 2 the other code switches over to mode 1 and does not turn the mode off. Typing the
  // code of the mode already active is what returns it to 0.
  type("WYZ");
  EXPECT_EQ(e.engine.gJudgeMode, 1);
  type("WYZ");
  EXPECT_EQ(e.engine.gJudgeMode, 0);
  // The strict windows are put in by hand, as if a play had already applied them, so that
  // switching the mode off has something to undo.
  e.players[0].judgeWindows = {20, 22, 200};
  type("WYX");
  type("WYX");  // off again: the windows come back at once
  EXPECT_EQ(e.engine.gJudgeMode, 0);
  EXPECT_EQ(e.players[0].judgeWindows, (std::array<uint16_t, 3>{50, 100, 200}));
  type("WY");  // incomplete, and Shift let go: starts again
  type("X");
  EXPECT_EQ(e.engine.gJudgeMode, 0);
  // The first play tick puts the strict windows in place.
  type("WYX");
  // A nonzero base marks the start of play. Until then the code has only set the mode, and the
  // windows change when the first tick applies it.
  e.clock.stageBaseTime = e.base;
  ApplyGJudgeAtFirstTick(e.ctx);
  EXPECT_EQ(e.players[0].judgeWindows, (std::array<uint16_t, 3>{20, 22, 200}));
}

TEST(PlayOptions, TimingKeysRepeatAfterHalfASecond) {
  Engine e;
  std::vector<uint32_t> steps;
  e.platform.SetKeyDown(vk::F12, true);
  // A repeat needs more than 500 ms, then more than 100 ms counted from the step actually made. On
  // the 8 ms grid the first falls at 504, the next at 608 (the first tick from 605 on) and then
  // 712 (from 709 on). The following one would be due at 813, after the loop ends.
  for (uint32_t t = 0; t <= 800; t += 8) {
    e.ctx.now = 50000 + t;
    const int32_t before = e.clock.timingAdjust;
    e.ReadKeys();
    FunctionKeys(e.ctx);
    if (e.clock.timingAdjust != before) steps.push_back(t);
  }
  EXPECT_EQ(steps, (std::vector<uint32_t>{0, 504, 608, 712}));  // 0, 501, 602, 703 at 8 ms ticks
  // Four steps of 20 each.
  EXPECT_EQ(e.clock.timingAdjust, 80);
  EXPECT_EQ(e.engine.feedbackCode, 8);
  // The last step was at 712, yet the feedback time belongs to the tick at 800. Holding the key
  // keeps refreshing it even on ticks that do not step.
  EXPECT_EQ(e.engine.feedbackTime, 50800u - 50);
  e.platform.SetKeyDown(vk::F12, false);
  e.ReadKeys();
  FunctionKeys(e.ctx);
  // Letting go clears the repeat start, so the next press steps at once instead of continuing the
  // old repeat.
  EXPECT_EQ(e.engine.timingRepeatStart, 0u);
  e.clock.stageBaseTime = 0;  // not before play
  e.platform.SetKeyDown(vk::F11, true);
  e.ReadKeys();
  FunctionKeys(e.ctx);
  EXPECT_EQ(e.clock.timingAdjust, 80);
}

TEST(PlayOptions, FunctionKeysOfTheReadyScreenOnly) {
  Engine e;
  auto keys = [&] { FunctionKeys(e.ctx); };
  e.ctx.settings.windowmode = 2;
  Press(e, vk::F4, keys);  // during play: nothing
  Press(e, vk::F5, keys);
  EXPECT_EQ(e.players[0].gaugeMode, 0);
  EXPECT_FALSE(e.ctx.requests.togglePlayers);
  e.clock.stageBaseTime = 0;
  Press(e, vk::F4, keys);
  EXPECT_EQ(e.players[0].gaugeMode, 1);
  EXPECT_EQ(e.players[1].gaugeMode, 1);
  Press(e, vk::F5, keys);
  EXPECT_TRUE(e.ctx.requests.togglePlayers);
  Press(e, vk::F2, keys);
  EXPECT_TRUE(e.ctx.requests.toggleKeyAction);
  // F3 on a chart that fixes BMScroll keeps it.
  e.charts.charts[0].scrollMode = 1;
  // Several presses are made because a single one could not tell a fixed option from a cycle that
  // happens to land on 1. With scrollMode back at 0, the next press moves on from that 1 to 2.
  for (int i = 0; i < 3; ++i) {
    Press(e, vk::F3, keys);
    EXPECT_EQ(e.engine.scrollOption, 1);
  }
  e.charts.charts[0].scrollMode = 0;
  Press(e, vk::F3, keys);
  EXPECT_EQ(e.engine.scrollOption, 2);
}

TEST(PlayOptions, QRetriesUnlessAFileIsPending) {
  Engine e;
  auto keys = [&] { QKey(e.ctx); };
  e.ctx.settings.chartPathPending = true;
  Press(e, 'Q', keys);
  EXPECT_FALSE(e.ctx.requests.retry);
  e.ctx.settings.chartPathPending = false;
  // A retry asks for the opposite of the current mirror setting only in the sense shown here: with
  // mirrorPlay at 1, Q requests 0.
  e.ctx.settings.mirrorPlay = 1;
  Press(e, 'Q', keys);
  EXPECT_TRUE(e.ctx.requests.retry);
  EXPECT_EQ(e.ctx.requests.mirrorPlay, 0);
  EXPECT_EQ(e.engine.qPressed, 1);
  // The requests are cleared so that the retry left from the previous press cannot hide a wrong
  // result. In a course begun from song select, Q abandons the course in place of retrying.
  e.ctx.requests = {};
  e.ctx.settings.courseMode = true;
  e.ctx.settings.songSelect = 1;
  Press(e, 'Q', keys);
  EXPECT_TRUE(e.ctx.requests.abandonCourse);
  EXPECT_FALSE(e.ctx.requests.retry);
}

TEST(PlayOptions, ShiftAtTheFirstTickMirrorsTheField) {
  Engine e;
  e.ReadKeys();
  FirstTickOptions(e.ctx);
  // Without Shift the request stays at -1, which stands for no change, as 0 and 1 are real
  // settings.
  EXPECT_EQ(e.ctx.requests.mirrorPlay, -1);
  e.platform.SetKeyDown(vk::Shift, true);
  e.ReadKeys();
  FirstTickOptions(e.ctx);
  EXPECT_EQ(e.ctx.requests.mirrorPlay, 1);
  EXPECT_EQ(e.engine.arrowLatch, (std::array<uint16_t, 4>{1, 1, 1, 1}));
}

struct OptionChart : Engine {
  OptionChart() {
    auto labelled = [](int32_t t, uint16_t kind, uint16_t label) {
      Note n = MakeNote(t, kind);
      n.seLabel = label;
      return n;
    };
    std::vector<Note> notes = {labelled(100, Don, 1),    labelled(200, Ka, 3),
                               labelled(300, BigDon, 2), labelled(400, BigKa, 2),
                               labelled(500, Roll, 7),   labelled(900, RollEnd, 255),
                               labelled(1000, Don, 0),   labelled(1100, Ka, 4)};
    SetTracks({notes, notes, notes}, {});
    Chart& c = charts.charts[0];
    // One scroll change per track, at indexes 0, 1 and 2 as the first and count arrays say. The
    // three factors differ so that a mix-up between tracks would show.
    c.scrollChanges = {{0, 1.5}, {0, 2.0}, {0, 0.5}};
    c.scrollChangeFirst = {0, 1, 2};
    c.scrollChangeCount = {1, 1, 1};
    c.tempoChanges = {{0, 150.0}, {1000, 180.0}};
    // The count is set by hand and not summed from the notes. What matters is how much an option
    // takes away from it.
    for (auto& s : players[0].stats) s.weightedHitNotes = 6;
  }
  std::vector<uint16_t> Kinds(int t) {
    std::vector<uint16_t> k;
    for (size_t i = 0; i < 8; ++i) k.push_back(NoteOf(0, t, i).kind);
    return k;
  }
  std::vector<uint16_t> Labels(int t) {
    std::vector<uint16_t> k;
    for (size_t i = 0; i < 8; ++i) k.push_back(NoteOf(0, t, i).seLabel);
    return k;
  }
  void Apply(uint16_t option, int32_t scrollOption = 0) {
    players[0].playOption = option;
    // The platform time passed here seeds the shuffle, which is why the shuffle tests set
    // platform.now before applying.
    ApplyPlayOptions(charts, 0, players[0], scrollOption, random, platform.TimeGetTime());
  }
};

// Options 1, 2 and 4 multiply the chart's own factors by 2, 3 and 4, so 1.5 becomes 3, 4.5 and 6.
// Scroll option 1 first resets the factors to 1, so option 1 then gives 2 on all tracks. A nonzero
// scrollMode overrides the scroll option: 2 keeps the chart's factors and 1 resets them. Option
// 128 resets them too.
TEST(PlayOptions, ScrollMultipliersAndTheirReset) {
  struct Case {
    uint16_t option;
    int32_t scrollOption;
    uint16_t scrollMode;
    std::array<double, 3> factors;
  } cases[] = {
      {1, 0, 0, {3.0, 4.0, 1.0}},   {2, 0, 0, {4.5, 6.0, 1.5}}, {4, 0, 0, {6.0, 8.0, 2.0}},
      {1, 1, 0, {2.0, 2.0, 2.0}},   {0, 1, 2, {1.5, 2.0, 0.5}}, {0, 0, 1, {1.0, 1.0, 1.0}},
      {128, 0, 0, {1.0, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.option << " " << c.scrollOption << " " << c.scrollMode);
    OptionChart e;
    e.charts.charts[0].scrollMode = c.scrollMode;
    e.Apply(c.option, c.scrollOption);
    for (int i = 0; i < 3; ++i)
      EXPECT_DOUBLE_EQ(e.charts.charts[0].scrollChanges[i].factor, c.factors[i]);
  }
}

TEST(PlayOptions, TurnSwapsColoursAndLabels) {
  OptionChart e;
  e.Apply(32);
  EXPECT_EQ(e.Kinds(0), (std::vector<uint16_t>{Ka, Don, BigKa, BigDon, Roll, RollEnd, Ka, Don}));
  // The new label depends on the note's new kind as well as its old label: both big notes carry 2,
  // but the one turned into BigKa gets 6 and the one turned into BigDon gets 5. Rolls keep their
  // kind and label.
  EXPECT_EQ(e.Labels(0), (std::vector<uint16_t>{4, 0, 6, 5, 7, 255, 3, 1}));
}

TEST(PlayOptions, ShuffleGivesOneColourPerTimeOnEveryTrack) {
  OptionChart e;
  e.NoteOf(0, 1, 0).timeMs = 150;  // a time only track 1 has
  e.platform.now = 4242;
  e.Apply(64);
  for (size_t i = 0; i < 8; ++i) {
    // Note 0 is left out because its time on track 1 is now 150, so it may draw a colour of its
    // own.
    if (i == 0) continue;
    EXPECT_EQ(e.NoteOf(0, 0, i).kind, e.NoteOf(0, 1, i).kind) << i;
    EXPECT_EQ(e.NoteOf(0, 0, i).kind, e.NoteOf(0, 2, i).kind) << i;
  }
  EXPECT_EQ(e.NoteOf(0, 0, 4).kind, Roll);
  EXPECT_EQ(e.NoteOf(0, 0, 5).kind, RollEnd);
  for (int t = 0; t < 3; ++t) {
    EXPECT_GE(e.NoteOf(0, t, 2).kind, BigDon);  // big notes stay big
    EXPECT_GE(e.NoteOf(0, t, 3).kind, BigDon);
  }
  // Over many seeds both colours come up.
  int don = 0;
  for (uint32_t seed = 1; seed < 40; ++seed) {
    OptionChart s;
    s.platform.now = seed * 977;
    s.Apply(64);
    don += s.NoteOf(0, 0, 0).kind == Don;
  }
  // There are 39 seeds, so an even split is near 19 or 20. The wide bounds of 6 to 33 catch a
  // stuck or heavily lopsided colour without demanding balance.
  EXPECT_GT(don, 5);
  EXPECT_LT(don, 34);
}

TEST(PlayOptions, RegularSpeedAndOneColourOptions) {
  OptionChart r;
  r.players[0].regularSpeed = 140;
  r.players[0].scoreInit = 1000;
  r.players[0].scoreDiff = 300;
  r.Apply(128);
  // The regular speed option also lowers the score values: 1000 is halved to 500, while 300
  // becomes 200 and not the plain half of 150. Both tempo changes take the chosen speed of 140.
  EXPECT_EQ(r.players[0].scoreInit, 500);
  EXPECT_EQ(r.players[0].scoreDiff, 200);
  EXPECT_EQ(r.charts.charts[0].tempoChanges[0].bpm, 140);
  EXPECT_EQ(r.charts.charts[0].tempoChanges[1].bpm, 140);

  OptionChart red;
  red.Apply(256);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(red.NoteOf(0, t, 1).state, 1);  // Ka
    EXPECT_EQ(red.NoteOf(0, t, 3).state, 1);  // BigKa
    EXPECT_EQ(red.NoteOf(0, t, 0).state, 0);
    // State 1 marks a removed note. The two small Ka notes weigh 1 and the BigKa weighs 2, so 2 of
    // the 6 remain on each track.
    EXPECT_EQ(red.players[0].stats[t].weightedHitNotes, 6 - 1 - 2 - 1);
  }
  OptionChart blue;
  blue.Apply(512);
  EXPECT_EQ(blue.NoteOf(0, 0, 0).state, 1);
  EXPECT_EQ(blue.NoteOf(0, 0, 2).state, 1);
  EXPECT_EQ(blue.NoteOf(0, 0, 1).state, 0);
  // Removed notes are never judged: a RedOnly play of the chart has no Ka misses.
  blue.RunUntil(0, 2500, 8);
  // The run goes past the last note at 1100. The removed Don notes at 100, 300 and 1000 would have
  // doubled this count had they still been judged.
  EXPECT_EQ(blue.players[0].badCount, 3);  // the three Ka notes, never pressed
}

}  // namespace
}  // namespace kb
