// Branch evaluation, switching, gauge carry-over, counter resets, level holds and the manual
// choice, on a hand-made three-track course.
#include "play/branch_play.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace kb {
namespace {

using test::Engine;
using test::MakeNote;

// Measures every 2000 ms; one section at measure 2 (4000 ms), its lead-in measure at 2000.
struct Branched : Engine {
  // The three tracks share their first four notes and differ only from the section on. Condition 0
  // compares accuracy in per cent with the thresholds; the tests pass 1 for rolls and 2 for score.
  explicit Branched(uint16_t condition = 0, double expert = 70, double master = 90) {
    std::vector<Note> t0, t1, t2;
    for (int i = 0; i < 4; ++i) {
      t0.push_back(MakeNote(1000 + 500 * i, Don));
      t1.push_back(MakeNote(1000 + 500 * i, Don));
      t2.push_back(MakeNote(1000 + 500 * i, Don));
    }
    t1.push_back(MakeNote(4000, Ka));
    t2.push_back(MakeNote(4000, Ka));
    t2.push_back(MakeNote(4250, Ka));
    t0.push_back(MakeNote(4500, Don));
    SetTracks({t0, t1, t2}, {});
    Chart& chart = charts.charts[0];
    BranchSection s;
    s.startMeasure = 2;
    s.endMeasure = 3;
    s.startMs = 4000;
    s.endMs = 6000;
    s.conditionType = condition;
    s.expertThreshold = expert;
    s.masterThreshold = master;
    chart.branchSections = {s};
    chart.branchCount = 1;
    chart.sectionTimes = {0};
    chart.sectionCount = 1;
    // Unequal weights make a change of track show in the gauge: going from 100 to 150 turns 80
    // into 120.
    players[0].stats[0].weightedHitNotes = 100;
    players[0].stats[1].weightedHitNotes = 120;
    players[0].stats[2].weightedHitNotes = 150;
  }
  // Puts chart time, timer and context at the same moment and runs the branch step alone. No keys
  // are read and no taps judged, so a test can set the counters by hand.
  void Branch(int32_t at) {
    clock.chartTime = at;
    platform.now = base + static_cast<uint32_t>(at);
    ctx.now = platform.now;
    TrackBranches(ctx, 0);
  }
  BranchSection& section() { return charts.charts[0].branchSections[0]; }
};

// With thresholds of 70 and 90, 16 of 20 is 80 % and gives track 1, while 13 of 20 is 65 % and
// stays on 0. 18 and 14 of 20 land exactly on a threshold, which counts as reached. A maximum of 0
// keeps the lowest track.
TEST(BranchPlay, AccuracyDecidesFromTheLeadInMeasureAndSwitchesJustBeforeTheSection) {
  struct Case {
    int32_t points, max;
    int expected;
  } cases[] = {{16, 20, 1}, {13, 20, 0}, {18, 20, 2}, {14, 20, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << "/" << c.max);
    Branched b;
    b.players[0].accuracyPoints = c.points;
    b.players[0].accuracyMax = c.max;
    b.Branch(1799);  // before m0 - 200
    EXPECT_EQ(b.players[0].targetTrack, 0);
    b.Branch(1800);
    EXPECT_EQ(b.players[0].targetTrack, c.expected);
    b.Branch(2001);  // past the lead-in measure's start: frozen from now on
    // Accuracy of 0 would now choose track 0, so a target that stays put proves the freeze. The
    // switch itself waits until less than 50 ms remain: 3950 is too early, 3951 is not.
    b.players[0].accuracyPoints = 0;
    b.Branch(3950);
    EXPECT_EQ(b.players[0].targetTrack, c.expected);
    EXPECT_EQ(b.players[0].currentTrack, 0);
    b.Branch(3951);
    EXPECT_EQ(b.players[0].currentTrack, c.expected);
  }
}

TEST(BranchPlay, RollsCountUpToTheSectionItselfScoreUpToTheLeadIn) {
  Branched rolls(1, 5, 10);
  rolls.Branch(1900);
  rolls.players[0].sectionRolls = 6;
  rolls.Branch(2100);
  EXPECT_EQ(rolls.players[0].targetTrack, 1);
  rolls.players[0].sectionRolls = 11;
  rolls.Branch(3900);
  EXPECT_EQ(rolls.players[0].targetTrack, 2);
  rolls.Branch(3960);
  EXPECT_EQ(rolls.players[0].currentTrack, 2);

  Branched score(2, 1000, 5000);
  score.players[0].score = 1500;
  score.Branch(1900);
  score.Branch(2001);
  score.players[0].score = 9000;  // too late: the score condition froze at the lead-in
  score.Branch(3960);
  EXPECT_EQ(score.players[0].currentTrack, 1);
}

TEST(BranchPlay, TheGaugeIsCarriedInProportion) {
  EXPECT_EQ(CarryGauge(80, 100, 150), 120);  // trunc(min(80 / 160, 1) x 240)
  EXPECT_EQ(CarryGauge(200, 100, 150), 240);
  EXPECT_EQ(CarryGauge(10, 0, 3), 4);  // N of 0 counts as 1: min(10 / 1.6, 1) x 4.8
  Branched b;
  b.players[0].gauge = 80;
  // Full accuracy picks track 2, whose weight of 150 gives the 120 worked out above. After the
  // switch previousTrack holds the new track, not the one just left.
  b.players[0].accuracyPoints = b.players[0].accuracyMax = 10;
  b.Branch(1900);
  b.Branch(3960);
  EXPECT_EQ(b.players[0].currentTrack, 2);
  EXPECT_EQ(b.players[0].gauge, 120);
  EXPECT_EQ(b.players[0].previousTrack, 2);
}

TEST(BranchPlay, ASwitchedTrackStartsAtTheSectionWithoutMisses) {
  Branched b;
  b.players[0].autoplay = 0;
  // The tap at 2000 brings the only tick between 1800 and 2000, so the target is chosen there.
  // RunUntil starts after the freeze and carries the play past 3950, where the switch falls.
  for (int i = 0; i < 4; ++i) b.TapAndTick(b.DonKey(0, i % 2), 1000 + 500 * i);
  EXPECT_EQ(b.players[0].greatCount, 4);
  b.RunUntil(2600, 3990, 10);  // 100 % accuracy: Master
  EXPECT_EQ(b.players[0].currentTrack, 2);
  EXPECT_EQ(b.players[0].badCount, 0);
  // The new track's cursor must stand past its four early notes, or they could still be counted as
  // misses.
  EXPECT_EQ(b.players[0].noteCursor[2], b.charts.charts[0].firstNote[2] + 4);
  b.TapAndTick(b.KaKey(0, 0), 4000);
  b.TapAndTick(b.KaKey(0, 1), 4250);
  EXPECT_EQ(b.players[0].greatCount, 6);
}

TEST(BranchPlay, ShownTrackStepsOnceEveryHundredMilliseconds) {
  Branched b;
  b.players[0].accuracyPoints = b.players[0].accuracyMax = 10;
  b.Branch(1900);
  EXPECT_EQ(b.players[0].targetTrack, 2);
  EXPECT_EQ(b.players[0].branchChangeTime, b.base + 1900);
  EXPECT_EQ(b.players[0].branchChangeDirection, 0);
  b.Branch(1950);
  EXPECT_EQ(b.players[0].shownTrack, 0);
  b.Branch(2050);
  EXPECT_EQ(b.players[0].shownTrack, 1);
  // The second step is timed from this call: counted from the one at 2050 it would be due at 2150
  // and already show at 2199.
  b.Branch(2100);  // timer set again
  b.Branch(2199);
  EXPECT_EQ(b.players[0].shownTrack, 1);
  b.Branch(2200);
  EXPECT_EQ(b.players[0].shownTrack, 2);
}

TEST(BranchPlay, SectionResetsAndLevelHolds) {
  Branched b;
  b.charts.charts[0].sectionTimes = {0, 3000};
  b.charts.charts[0].sectionCount = 2;
  b.players[0].accuracyPoints = 9;
  b.players[0].accuracyMax = 10;
  b.players[0].sectionRolls = 4;
  b.Branch(2999);
  EXPECT_EQ(b.players[0].accuracyMax, 10);
  b.Branch(3000);
  EXPECT_EQ(b.players[0].resetIndex, 1);
  EXPECT_EQ(b.players[0].accuracyMax, 0);
  EXPECT_EQ(b.players[0].sectionRolls, 0);

  // A level hold reached on the track in use ends all evaluation.
  Branched h;
  Chart& chart = h.charts.charts[0];
  chart.levelHolds = {{1, 2000}};
  // First and count are indexed by track: track 0 owns the single hold, the others none. Full
  // accuracy would otherwise lead to track 2, so staying on 0 is the hold's doing.
  chart.levelHoldFirst = {0, 1, 1};
  chart.levelHoldCount = {1, 0, 0};
  h.clock.barCursor = 1;
  h.players[0].accuracyPoints = h.players[0].accuracyMax = 10;
  h.Branch(1000);
  EXPECT_EQ(h.players[0].branchHold, 1);
  h.Branch(1900);
  h.Branch(3960);
  EXPECT_EQ(h.players[0].targetTrack, 0);
  EXPECT_EQ(h.players[0].currentTrack, 0);
}

TEST(BranchPlay, SectionsBeforeTheStartMeasureCountAsEvaluated) {
  Branched b;
  // A section that starts at the very measure play starts from is marked too. The mark is kept in
  // the chart's section itself; a start measure of -1 clears it.
  MarkSectionsAtPlayStart(b.ctx, 0, 2);
  EXPECT_EQ(b.section().reserved, 1);
  b.players[0].accuracyPoints = b.players[0].accuracyMax = 10;
  b.Branch(3960);
  EXPECT_EQ(b.players[0].currentTrack, 0);
  MarkSectionsAtPlayStart(b.ctx, 0, -1);
  EXPECT_EQ(b.section().reserved, 0);
}

TEST(BranchPlay, AutoplayPlayersChooseTheirTrackByHand) {
  Branched b;
  b.players[0].autoplay = 1;
  // Ready screen: Up raises every track field at once.
  b.clock.stageBaseTime = 0;
  b.platform.SetKeyDown(vk::Up, true);
  b.ReadKeys();
  BranchArrowKeys(b.ctx);
  b.ReadKeys();
  BranchArrowKeys(b.ctx);  // held: once
  EXPECT_EQ(b.players[0].currentTrack, 1);
  EXPECT_EQ(b.players[0].shownTrack, 1);
  EXPECT_EQ(b.players[0].branchHold, 0);
  // During play Up sets the target, holds the branch and the current track follows the steps.
  b.platform.SetKeyDown(vk::Up, false);
  // The release has to be read once, or the next Up would pass for the same held key and be
  // ignored.
  b.ReadKeys();
  BranchArrowKeys(b.ctx);
  b.clock.stageBaseTime = b.base;
  b.platform.SetKeyDown(vk::Up, true);
  b.ReadKeys();
  BranchArrowKeys(b.ctx);
  EXPECT_EQ(b.players[0].targetTrack, 2);
  EXPECT_EQ(b.players[0].branchHold, 1);
  EXPECT_EQ(b.engine.manualChoice, 1);
  b.Branch(2500);
  b.Branch(2600);
  EXPECT_EQ(b.players[0].shownTrack, 2);
  EXPECT_EQ(b.players[0].currentTrack, 2);
  // A player by hand keeps its track.
  Branched m;
  m.platform.SetKeyDown(vk::Down, true);
  // Starting from 1 leaves room below, so a Down that was heeded would show.
  m.players[0].targetTrack = m.players[0].currentTrack = 1;
  m.ReadKeys();
  BranchArrowKeys(m.ctx);
  EXPECT_EQ(m.players[0].targetTrack, 1);
}

}  // namespace
}  // namespace kb
