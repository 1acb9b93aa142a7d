// Labels under the notes, balloon values, dense balloons and course statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "chart/chart_check.h"
#include "chart_test_util.h"

namespace kb::test {
namespace {

using Labels = std::vector<uint16_t>;

struct LabelCase {
  const char* name;
  const char* body;  // at BPM:120: a 16th is 125 ms, an 8th 250 ms
  Labels labels;
  friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }
};

class LabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, LabelsFollowTheRunsOfNotes) {
  ChartHarness h;
  ASSERT_EQ(h.Read(std::string("BPM:120\n#START\n") + GetParam().body + "#END\n"), 0);
  EXPECT_EQ(h.Labels(0, 0), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Chart, LabelTest,
    testing::Values(
        // Three Dons an eighth apart, then a pause: the middle one becomes 2 at the run's end.
        LabelCase{"three_dons", "01110000,\n1,\n", {1, 2, 0, 0}},
        // Two Kas a sixteenth apart: the first is closely followed, the second plain.
        LabelCase{"two_kas", "0220000000000000,\n1,\n", {4, 3, 0}},
        // Three Kas a 32nd apart: the last of a quick run closer than a 16th is marked too.
        LabelCase{"quick_kas", "02220000000000000000000000000000,\n1,\n", {4, 4, 4, 0}},
        // Fifteen Dons a sixteenth apart: every second one back from the last but one.
        LabelCase{"fifteen_dons",
                  "0111111111111111,\n0,\n1,\n",
                  {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 0, 0}},
        // Big notes and roll starts keep their own pictures; a roll end is 255.
        LabelCase{"kinds",
                  "3040,\n5008,\n6008,\n7008,\n9008,\n",
                  {5, 6, 7, 255, 8, 255, 10, 255, 11, 255}},
        // A Don right before a roll start is closely followed.
        LabelCase{"don_before_roll", "0000000000000015,\n8,\n", {1, 7, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartNotes, BalloonValuesRunOutToFive) {
  struct Case {
    const char* balloon;
    std::vector<uint16_t> hits;
  };
  const Case cases[] = {
      {"BALLOON:10\n", {10, 5, 5}},
      {"BALLOON:10,0,7\n", {10, 5, 7}},  // 0 becomes 5
      {"BALLOON:3,,4,\n", {3, 4, 5}},    // empty values are skipped
      {"", {5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balloon);
    ChartHarness h;
    ASSERT_EQ(h.Read(std::string(c.balloon) + "#START\n70008000,\n70008000,\n90008000,\n#END\n"),
              0);
    std::vector<uint16_t> hits;
    for (const Note& n : h.Notes(0, 0)) {
      if (n.kind == Balloon || n.kind == Potato) hits.push_back(n.hitCount);
    }
    EXPECT_EQ(hits, c.hits);
    EXPECT_EQ(h.set.balloonCounts[0][0], 3);
  }
}

TEST(ChartNotes, PotatoMidwayTime) {
  ChartHarness h;
  // Without a second 9 the mid-way time is 60 % of the way; with one it is that 9's time.
  ASSERT_EQ(h.Read("BPM:120\n#START\n9000,\n8,\n09900008,\n#END\n"), 0);
  const auto notes = h.Notes(0, 0);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].potatoMs, 5 + static_cast<int32_t>(0.6 * (2000 - 5)));
  EXPECT_EQ(notes[2].timeMs, 4250);
  EXPECT_EQ(notes[2].potatoMs, 4500);
}

TEST(ChartNotes, DenseBalloonsLeaveTheStatistics) {
  ChartHarness h;
  // 600 hits over 3.995 s is dense; 100 hits over 1 s is not.
  ASSERT_EQ(h.Read("BPM:120\nBALLOON:600,100\n#START\n7,\n0,\n8,\n78,\n#END\n"), 0);
  const CourseStats& s = h.players[0].stats[0];
  EXPECT_EQ(h.set.denseBalloonCounts[0], 1);
  EXPECT_EQ(h.set.balloonCounts[0][0], 2);
  EXPECT_EQ(s.balloonHits, 100);
}

TEST(ChartNotes, GogoBalloonFigures) {
  ChartHarness h;
  ASSERT_EQ(h.Read("BPM:120\nBALLOON:20,30\n#START\n#GOGOSTART\n78,\n#GOGOEND\n78,\n#END\n"), 0);
  const CourseStats& s = h.players[0].stats[0];
  EXPECT_EQ(s.balloonHits, 50);
  EXPECT_EQ(s.balloonHitsGogo, 20);
  EXPECT_EQ(s.balloonsGogo, 1);
}

TEST(ChartNotes, NotesFrom100CountsFromTheHundredthHitNote) {
  struct Case {
    int hits;
    int32_t from100;
  };
  for (const Case c : {Case{0, 1}, Case{99, 1}, Case{100, 1}, Case{101, 2}, Case{150, 51}}) {
    SCOPED_TRACE(c.hits);
    std::string body;
    for (int i = 0; i < c.hits; ++i) body += "1,\n";
    ChartHarness h;
    ASSERT_EQ(h.Read("#START\n" + body + "#END\n"), 0);
    const CourseStats& s = h.players[0].stats[0];
    EXPECT_EQ(s.hitNotes, c.hits);
    EXPECT_EQ(s.notesFrom100, c.from100);
  }
}

TEST(ChartNotes, WeightedHitNotesAddAFifthOfTheGogoNotes) {
  ChartHarness h;
  ASSERT_EQ(h.Read("#START\n1111,\n#GOGOSTART\n1111,\n11,\n#GOGOEND\n1,\n#END\n"), 0);
  const CourseStats& s = h.players[0].stats[0];
  EXPECT_EQ(s.hitNotes, 11);
  EXPECT_EQ(s.hitNotesGogo, 6);
  EXPECT_EQ(s.weightedHitNotes, 11 + 1);  // 1.2 rounds to 1
}

// The note table holds track 0's notes, then three passed spare entries for each empty track
// and the all-zero closing entry, whether or not the block's digits foretold every note
// (a roll ended by a hit note writes one more entry than its digits).
TEST(ChartNotes, NoteTableLaysOutTheTracksHoweverManyNotesWereForetold) {
  struct Case {
    const char* body;
    std::vector<uint16_t> kinds;
  };
  const Case cases[] = {
      {"1111,\n", {Don, Don, Don, Don}},
      {"5001,\n", {Roll, RollEnd, Don}},
      {"5001,\n5001,\n6003,\n", {Roll, RollEnd, Don, Roll, RollEnd, Don, BigRoll, RollEnd, BigDon}},
      {"1,\n#BPMCHANGE 999\n1,\n", {Don, Don}},  // a command's digits only add to the guess
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ChartHarness h;
    ASSERT_EQ(h.Read(std::string("#START\n") + c.body + "#END\n"), 0);
    const Chart& chart = h.chart();
    const uint16_t real = static_cast<uint16_t>(c.kinds.size());
    const uint16_t first = std::max<uint16_t>(3, real);  // entries of track 0
    EXPECT_EQ(h.Kinds(0, 0), c.kinds);
    EXPECT_EQ(chart.firstNote, (std::array<uint16_t, kMaxTracks>{0, first, uint16_t(first + 3)}));
    EXPECT_EQ(chart.lastNote,
              (std::array<uint16_t, kMaxTracks>{uint16_t(real - 1), kNoLastNote, kNoLastNote}));
    ASSERT_EQ(h.set.noteTable.size(), first + 3u + 3u + 1u);
    for (size_t i = real; i + 1 < h.set.noteTable.size(); ++i) {
      EXPECT_EQ(h.set.noteTable[i].state, kNoteSettled);
      EXPECT_EQ(h.set.noteTable[i].timeMs, 0);
    }
    const Note& closing = h.set.noteTable.back();
    EXPECT_EQ(closing.state, 0);
    EXPECT_EQ(closing.timeMs, 0);
    EXPECT_EQ(CheckChartSet(h.set), "");
  }
}

TEST(ChartNotes, EmptyCourseStillHasThreePassedEntriesPerTrack) {
  ChartHarness h;
  ASSERT_EQ(h.Read("#START\n0000,\n#END\n"), 0);
  const Chart& c = h.chart();
  for (int t = 0; t < kMaxTracks; ++t) {
    EXPECT_EQ(c.noteCount[t], 3);
    EXPECT_EQ(c.lastNote[t], 65535);
    for (int i = 0; i < 3; ++i) {
      const Note& n = h.set.noteTable[c.firstNote[t] + i];
      EXPECT_EQ(n.state, 1);
      EXPECT_EQ(n.timeMs, 0);
    }
  }
  EXPECT_EQ(h.set.noteTable.size(), 10u);
  EXPECT_EQ(h.set.noteTable.back().state, 0);  // the closing entry stays all zero
}

}  // namespace
}  // namespace kb::test
