// Branch sections: conditions and presets, track layout on one time line, section ends,
// level holds and the statistics of decided sections.
#include <gtest/gtest.h>

#include "chart/chart.h"
#include "chart_test_util.h"

namespace kb::test {
namespace {

using Times = std::vector<int32_t>;
using Kinds = std::vector<uint16_t>;

std::string Branched(const std::string& condition, const std::string& tracks) {
  return "BPM:120\n#START\n1111,\n#BRANCHSTART " + condition + "\n" + tracks + "#END\n";
}

TEST(ChartBranch, ConditionsAndPresets) {
  struct Case {
    const char* condition;
    uint16_t type;
    double expert, master;
    int32_t decided;
    uint16_t preset;
  };
  const Case cases[] = {
      {"r, 10, 20", 1, 10, 20, 0, 0},
      {"p, 101, 101", 0, 101, 101, 1, 0},
      {"p, 0, 0", 0, 0, 0, 1, 2},
      {"p, 0, 101", 0, 0, 101, 1, 1},
      {"p, 50, 80", 0, 50, 80, 0, 0},
      {"s, 10000, 0", 2, 10000, 0, 1, 2},
      {"R,5,-1", 1, 5, -1, 1, 2},
      {"p", 0, 0, 0, 1, 2},  // unreadable: Master
      // The comma must follow the first number at once, else the second is never read.
      {"p, 50 ,80", 0, 50, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    ChartHarness h;
    ASSERT_EQ(h.Read(Branched(c.condition, "#N\n1,\n#E\n1,\n#M\n1,\n#BRANCHEND\n")), 0);
    ASSERT_EQ(h.chart().branchCount, 1);
    const BranchSection& s = h.chart().branchSections[0];
    EXPECT_EQ(s.conditionType, c.type);
    EXPECT_DOUBLE_EQ(s.expertThreshold, c.expert);
    EXPECT_DOUBLE_EQ(s.masterThreshold, c.master);
    EXPECT_EQ(s.presetDecided, c.decided);
    EXPECT_EQ(s.presetTrack, c.preset);
    EXPECT_EQ(h.chart().trackCount, 3);
  }
}

TEST(ChartBranch, TracksShareOneTimeLineAndTheSectionEndsAtBranchEnd) {
  ChartHarness h;
  ASSERT_EQ(h.Read(Branched("p, 50, 80", "#N\n1,\n1,\n#E\n3,\n3,\n#M\n4,\n4,\n#BRANCHEND\n2,\n")),
            0);
  const Times expected = {5, 500, 1000, 1500, 2000, 4000, 6000};
  for (int t = 0; t < 3; ++t) EXPECT_EQ(h.Times(0, t), expected) << t;
  EXPECT_EQ(h.Kinds(0, 1), (Kinds{Don, Don, Don, Don, BigDon, BigDon, Ka}));
  EXPECT_EQ(h.Kinds(0, 2), (Kinds{Don, Don, Don, Don, BigKa, BigKa, Ka}));
  const BranchSection& s = h.chart().branchSections[0];
  EXPECT_EQ(s.startMeasure, 1);
  EXPECT_EQ(s.endMeasure, 3);
  EXPECT_EQ(s.startMs, 2000);
  EXPECT_EQ(s.endMs, 6000);
  EXPECT_EQ(h.chart().measureCount, 4);
}

TEST(ChartBranch, WithoutBranchEndTheNextMeasureStillGoesToTheLastTrack) {
  ChartHarness h;
  ASSERT_EQ(h.Read(Branched("r, 10, 20", "#N\n1,\n#E\n3,\n#M\n4,\n2,\n1,\n")), 0);
  EXPECT_EQ(h.Times(0, 0), (Times{5, 500, 1000, 1500, 2000, 4000}));
  EXPECT_EQ(h.Kinds(0, 0), (Kinds{Don, Don, Don, Don, Don, Don}));
  // The Master track holds the first measure after the section, timed where it falls.
  EXPECT_EQ(h.Kinds(0, 2), (Kinds{Don, Don, Don, Don, BigKa, Ka, Don}));
  EXPECT_EQ(h.Times(0, 2), (Times{5, 500, 1000, 1500, 2000, 4000, 4000}));
  EXPECT_EQ(h.chart().branchSections[0].endMeasure, 2);
  EXPECT_EQ(h.chart().branchSections[0].endMs, 4000);
}

TEST(ChartBranch, SectionClosedByEndEndsAfterTheLastNote) {
  ChartHarness h;
  ASSERT_EQ(h.Read(Branched("p, 50, 80", "#N\n1,\n#E\n3,\n#M\n4,\n")), 0);
  const BranchSection& s = h.chart().branchSections[0];
  EXPECT_EQ(s.endMeasure, 2);
  EXPECT_EQ(s.endMs, 2001);
}

TEST(ChartBranch, TempoCommandsCountOnlyInTheFirstTrack) {
  ChartHarness ignored;
  ASSERT_EQ(ignored.Read(Branched("p, 50, 80",
                                  "#N\n11,\n#E\n#BPMCHANGE 60\n#MEASURE 2/4\n33,\n#M\n44,\n"
                                  "#BRANCHEND\n1,\n")),
            0);
  EXPECT_EQ(ignored.chart().tempoCount, 1);
  EXPECT_EQ(ignored.chart().measureChangeCount, 1);
  EXPECT_EQ(ignored.Times(0, 1), (Times{5, 500, 1000, 1500, 2000, 3000, 4000}));
  // A tempo change of the first track times the later tracks too.
  ChartHarness used;
  ASSERT_EQ(
      used.Read(Branched("p, 50, 80", "#N\n1\n#BPMCHANGE 240\n1,\n#E\n33,\n#BRANCHEND\n1,\n")), 0);
  EXPECT_EQ(used.Times(0, 0), (Times{5, 500, 1000, 1500, 2000, 3000, 3500}));
  EXPECT_EQ(used.Times(0, 1), (Times{5, 500, 1000, 1500, 2000, 3000, 3500}));
}

TEST(ChartBranch, MeasureRatioOfTheFirstTrackHoldsAfterTheSection) {
  ChartHarness h;
  ASSERT_EQ(h.Read(Branched("p, 50, 80",
                            "#N\n#MEASURE 2/4\n11,\n#E\n#MEASURE 2/4\n22,\n#M\n33,\n"
                            "#BRANCHEND\n11,\n1,\n")),
            0);
  // Half measures from the section on: 1000 ms each.
  EXPECT_EQ(h.Times(0, 0), (Times{5, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}));
  EXPECT_EQ(h.Times(0, 1), (Times{5, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}));
  // A later track that does not repeat #MEASURE keeps the ratio of the section's start.
  EXPECT_EQ(h.Times(0, 2), (Times{5, 500, 1000, 1500, 2000, 3000, 3000, 3500, 4000}));
  EXPECT_EQ(h.set.measureStartTimes, (Times{0, 2000, 3000, 4000}));
}

TEST(ChartBranch, DecidedSectionsCountThePresetTrackEverywhere) {
  struct Case {
    const char* condition;
    std::array<uint16_t, 3> hitNotes;
  };
  // Common part: 4 notes. Normal 1, Expert 2, Master 3 notes inside the section; 1 after it.
  const Case cases[] = {
      {"p, 50, 80", {6, 7, 8}},    // open: every track counts its own notes
      {"p, 101, 101", {6, 6, 6}},  // decided for Normal
      {"p, 0, 0", {8, 8, 8}},      // decided for Master
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    ChartHarness h;
    ASSERT_EQ(h.Read(Branched(c.condition, "#N\n1,\n#E\n11,\n#M\n111,\n#BRANCHEND\n1,\n")), 0);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(h.players[0].stats[t].hitNotes, c.hitNotes[t]) << t;
  }
}

TEST(ChartBranch, LevelHoldKeepsItsTrackOwnNotes) {
  ChartHarness h;
  ASSERT_EQ(h.Read(Branched("p, 0, 0", "#N\n1,\n#E\n#LEVELHOLD\n11,\n#M\n111,\n#BRANCHEND\n1,\n")),
            0);
  const auto& stats = h.players[0].stats;
  EXPECT_EQ(stats[0].hitNotes, 8);  // the Master notes of a section decided for Master
  EXPECT_EQ(stats[1].hitNotes, 7);  // the held Expert track keeps its own
  EXPECT_EQ(stats[2].hitNotes, 8);
  ASSERT_EQ(h.chart().levelHoldCount[1], 1);
  EXPECT_EQ(h.chart().levelHoldCount[0], 0);
  const LevelHold& hold = h.chart().levelHolds[h.chart().levelHoldFirst[1]];
  EXPECT_EQ(hold.measure, 1);
  EXPECT_EQ(hold.timeMs, 2000);
}

TEST(ChartBranch, SectionLeadInStartNeverReadsBeforeTheTable) {
  ChartSet set;
  set.measureStartTimes = {7, 2000, 4000};
  BranchSection s;
  s.startMeasure = 0;
  EXPECT_EQ(SectionLeadInStart(set, s), 7);
  s.startMeasure = 2;
  EXPECT_EQ(SectionLeadInStart(set, s), 2000);
  s.startMeasure = 60;
  EXPECT_EQ(SectionLeadInStart(set, s), 4000);
  set.measureStartTimes.clear();
  EXPECT_EQ(SectionLeadInStart(set, s), 0);
}

TEST(ChartBranch, UnbranchedPlayerBesideABranchedOne) {
  ChartHarness h;
  h.playerCount = 2;
  ASSERT_EQ(h.Read("STYLE:Double\n#START P1\n1,\n#BRANCHSTART p,50,80\n#N\n1,\n#E\n1,\n#M\n1,\n"
                   "#BRANCHEND\n#END\n#START P2\n2,\n#END\n"),
            0);
  EXPECT_EQ(h.chart(0).trackCount, 3);
  EXPECT_EQ(h.chart(1).trackCount, 1);
  // Three ranges per player in the table all the same.
  EXPECT_EQ(h.chart(1).firstNote[0], h.chart(0).firstNote[2] + h.chart(0).noteCount[2]);
  EXPECT_EQ(h.Kinds(1, 0), Kinds{Ka});
  EXPECT_EQ(h.chart(1).noteCount[1], 3);
  EXPECT_EQ(h.set.noteTable.size(), size_t{h.chart(1).firstNote[2]} + h.chart(1).noteCount[2] + 1);
}

}  // namespace
}  // namespace kb::test

namespace kb::test {
namespace {

TEST(ChartTwoPlayers, PlayerTwoTakesPlayerOnesTempoRecordsAsFarAsBothHaveThem) {
  struct Case {
    const char* p1;
    const char* p2;
    std::vector<double> p2Bpms;
  };
  const Case cases[] = {
      // Player 2 has more records: the first is player 1's, the rest its own.
      {"1,\n1,\n", "1,\n#BPMCHANGE 200\n1,\n", {120, 200}},
      // Player 2 has fewer: only its own count is overwritten.
      {"1,\n#BPMCHANGE 90\n1,\n", "1,\n1,\n", {120}},
      {"#BPMCHANGE 90\n1,\n", "#BPMCHANGE 300\n1,\n", {120, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p2);
    ChartHarness h;
    h.playerCount = 2;
    ASSERT_EQ(h.Read(std::string("BPM:120\nSTYLE:Double\n#START P1\n") + c.p1 +
                     "#END\n#START P2\n" + c.p2 + "1,\n1,\n#END\n"),
              0);
    std::vector<double> bpms;
    for (const TempoChange& t : h.chart(1).tempoChanges) bpms.push_back(t.bpm);
    EXPECT_EQ(bpms, c.p2Bpms);
    // Both players count the larger number of measures; the table has as many entries.
    EXPECT_EQ(h.chart(0).measureCount, h.chart(1).measureCount);
    EXPECT_EQ(h.set.measureStartTimes.size(), h.chart(1).measureCount);
  }
}

TEST(ChartTwoPlayers, BalloonValuesSplitBetweenThePlayers) {
  ChartHarness h;
  h.playerCount = 2;
  ASSERT_EQ(h.Read("STYLE:Double\nBALLOON:11,12\n#START P1\n7008,\n#END\nBALLOON:21,22\n"
                   "#START P2\n7008,\n7008,\n7008,\n#END\n"),
            0);
  EXPECT_EQ(h.Notes(0, 0)[0].hitCount, 11);
  std::vector<uint16_t> p2;
  for (const Note& n : h.Notes(1, 0)) {
    if (n.kind == Balloon) p2.push_back(n.hitCount);
  }
  EXPECT_EQ(p2, (std::vector<uint16_t>{21, 22, 5}));
}

}  // namespace
}  // namespace kb::test
