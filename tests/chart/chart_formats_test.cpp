// The fixed-grid .kbf variant, the panel and keyed game types, and files as they come:
// UTF-8, byte-order marks, odd line ends, long lines, NUL bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "chart/chart_check.h"
#include "chart_test_util.h"
#include "platform/encoding.h"

namespace kb::test {
namespace {

using Times = std::vector<int32_t>;
using Kinds = std::vector<uint16_t>;

TEST(ChartKbf, SixteenDigitsMakeAMeasureAcrossLines) {
  ChartHarness h;
  // 120 BPM: a sixteenth is 125 ms. The first 16 digits end the measure and the rest of
  // that line is ignored.
  ASSERT_EQ(h.Read("BPM:120\n#START\n10001000\n1000100011111111\n1000000000000000\n#END\n", ".kbf"),
            0);
  EXPECT_EQ(h.Times(0, 0), (Times{5, 500, 1000, 1500, 2000}));
  EXPECT_TRUE(h.set.kbfChart);
}

TEST(ChartKbf, RollsEndOnePositionBeforeTheNextHitAndBalloonsOver500AreDense) {
  ChartHarness h;
  ASSERT_EQ(h.Read("BPM:120\nBALLOON:600,20\n#START\n5000100070000000\n"
                   "0000700000001000\n#END\n",
                   ".kbf"),
            0);
  // The roll started at 5 ends at the next digit 0..4: one sixteenth later, one position
  // before that digit, labelled 9. The 8 has no meaning in this format.
  const auto notes = h.Notes(0, 0);
  ASSERT_GE(notes.size(), 4u);
  EXPECT_EQ(notes[0].kind, Roll);
  EXPECT_EQ(notes[1].kind, RollEnd);
  EXPECT_EQ(notes[1].timeMs, 5);
  EXPECT_EQ(notes[1].seLabel, 9);
  EXPECT_EQ(notes[2].kind, Don);
  EXPECT_EQ(h.set.denseBalloonCounts[0], 1);
  // Only the balloon of 500 hits or fewer joins the statistics; every hit note counts from
  // the first on.
  EXPECT_EQ(h.players[0].stats[0].balloonHits, 20);
  EXPECT_EQ(h.players[0].stats[0].notesFrom100, 2);
}

TEST(ChartKbf, TwoPlayersEachGetTheirOwnTrackZero) {
  ChartHarness h;
  h.playerCount = 2;
  ASSERT_EQ(h.Read("STYLE:Double\n#START P1\n1000000000000000\n#END\n"
                   "#START P2\n2000000000000000\n#END\n",
                   ".kbf"),
            0);
  EXPECT_EQ(h.Kinds(0, 0), Kinds{Don});
  EXPECT_EQ(h.Kinds(1, 0), Kinds{Ka});
  EXPECT_TRUE(h.Notes(1, 1).empty());
}

TEST(ChartPanel, HexPositionsWriteOneNotePerSetBit) {
  ChartHarness h;
  // Two positions of four hexadecimal digits: 8001 sets lanes 0 and 15, 0420 lanes 5 and 10.
  ASSERT_EQ(h.Read("GAME:jube\nBPM:120\n#START\n80010420,\n#END\n"), 0);
  EXPECT_EQ(h.chart().gameType, 1);
  EXPECT_EQ(h.Kinds(0, 0), (Kinds{0, 15, 5, 10}));
  EXPECT_EQ(h.Times(0, 0), (Times{5, 5, 1000, 1000}));
  EXPECT_EQ(h.players[0].stats[0].hitNotes, 4);
  EXPECT_EQ(h.players[0].stats[0].notesFrom100, 4);
  for (uint16_t label : h.Labels(0, 0)) EXPECT_EQ(label, 0);
}

TEST(ChartFiles, LineEndsEncodingsAndOddBytes) {
  const std::string body = "#START\n1,\n2,\n#END\n";
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"crlf", "TITLE:T\r\n#START\r\n1,\r\n2,\r\n#END\r\n"},
      {"cr_only", "TITLE:T\r#START\r1,\r2,\r#END\r"},
      {"no_final_line_end", "TITLE:T\n#START\n1,\n2,"},
      {"bom", "\xEF\xBB\xBFTITLE:T\n" + body},
      {"nul_cuts_the_line", std::string("TITLE:T\n#START\n1,") + '\0' + "3,\n2,\n#END\n"},
      {"trailing_blanks", "TITLE:T   \n#START  \n1,   \n2,\t\n#END\n"},
      {"unknown_commands", "TITLE:T\n#START\n#BPMCHANG 200\n#FOO\n1,\nx\n2,\n#END\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartHarness h;
    ASSERT_EQ(h.Read(c.file), 0);
    EXPECT_EQ(h.Kinds(0, 0), (Kinds{Don, Ka}));
    EXPECT_EQ(h.chart().title.substr(0, 1), "T");
  }
}

TEST(ChartFiles, Utf8ChartsReachTheSystemAsCp932ButKeepTheirFileNames) {
  ChartHarness h;
  // "曲" (U+66F2) is 0x8B 0xC8 in CP932; the music file name keeps its UTF-8 bytes.
  ASSERT_EQ(h.Read("TITLE:\xE6\x9B\xB2\nWAVE:\xE6\x9B\xB2.ogg\n#START\n1,\n#END\n"), 0);
  EXPECT_EQ(h.chart().title, "\x8B\xC8");
  EXPECT_EQ(h.chart().musicPath, h.folder + "/\xE6\x9B\xB2.ogg");
}

TEST(ChartFiles, LongLinesAndMeasuresAreCutNotOverrun) {
  ChartHarness h;
  // A 600-digit measure line: the scan reads 256 characters of it, and the rest (past the
  // 511-byte line limit) arrives as a second line.
  const std::string longMeasure(600, '1');
  ASSERT_EQ(h.Read("#START\n" + longMeasure + ",\n#END\n"), 0);
  // 256 positions from the first piece, 89 more from the second (the comma ends it).
  EXPECT_EQ(h.Notes(0, 0).size(), 256u + 89u);
  ChartHarness title;
  ASSERT_EQ(title.Read("TITLE:" + std::string(400, 'a') + "\n#START\n#END\n"), 0);
  EXPECT_EQ(title.chart().title.size(), 250u);
}

TEST(ChartFiles, MoreNotesThanTheTableHoldsAreCut) {
  ChartHarness h;
  std::string body;
  for (int i = 0; i < 700; ++i) body += std::string(100, '1') + ",\n";  // 70000 notes
  ASSERT_EQ(h.Read("#START\n" + body + "#END\n"), 0);
  const size_t kept = h.Notes(0, 0).size();
  EXPECT_LE(h.set.noteTable.size(), kNoteTableLimit);
  EXPECT_GT(kept, 60000u);
  EXPECT_EQ(h.players[0].stats[0].hitNotes, kept);
}

// "譜面の音符が多すぎるため、入りきらない分を省きました"
const char kNotesCut[] =
    "\x95\x88\x96\xca\x82\xcc\x89\xb9\x95\x84\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xe9\x82\xbd"
    "\x82\xdf\x81\x41\x93\xfc\x82\xe8\x82\xab\x82\xe7\x82\xc8\x82\xa2\x95\xaa\x82\xf0\x8f\xc8"
    "\x82\xab\x82\xdc\x82\xb5\x82\xbd";

// A cut is said once, naming the chart, and not again when the same chart is read again (a
// retry); a course that fits says nothing. Two players share the table.
TEST(ChartFiles, ACutIsSaidOnceNamingTheChart) {
  struct Case {
    const char* name;
    int players;
    int measures;  // of 100 Don each
    bool cut;
  };
  const Case cases[] = {
      {"one player, 70000 notes", 1, 700, true},
      {"one player, 65000 notes fit", 1, 650, false},
      {"two players, 40000 notes each", 2, 400, true},
      {"two players, 30000 notes each fit", 2, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartHarness h;
    h.playerCount = c.players;
    std::string body;
    for (int i = 0; i < c.measures; ++i) body += std::string(100, '1') + ",\n";
    const std::string chart = WriteFile(h.folder, "long.kba", "#START\n" + body + "#END\n");
    for (int read = 0; read < 2; ++read) ASSERT_EQ(h.ReadPath(chart, read == 0 ? 0 : 1), 0);
    if (!c.cut) {
      EXPECT_TRUE(h.platform.messageBoxes.empty());
      continue;
    }
    ASSERT_EQ(h.platform.messageBoxes.size(), 1u) << "said once over both reads";
    EXPECT_EQ(h.platform.messageBoxes[0].text, kNotesCut);
    EXPECT_EQ(h.platform.messageBoxes[0].caption, chart);
    const std::string other = WriteFile(h.folder, "other.kba", "#START\n" + body + "#END\n");
    ASSERT_EQ(h.ReadPath(other), 0);
    EXPECT_EQ(h.platform.messageBoxes.size(), 2u) << "another chart is named in turn";
  }
}

}  // namespace
}  // namespace kb::test

namespace kb::test {
namespace {

TEST(ChartFiles, EverySeedChartReadsIntoAConsistentSet) {
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KB_TEST_DATA_DIR "/chart/seeds")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".kba" && ext != ".kbf") continue;
    for (int players : {1, 2}) {
      SCOPED_TRACE(entry.path().string() + " players " + std::to_string(players));
      ChartHarness h;
      h.playerCount = players;
      ASSERT_EQ(h.ReadPath(entry.path().string()), 0);
      EXPECT_EQ(CheckChartSet(h.set), "");
      ++read;
    }
  }
  EXPECT_GE(read, 8);
}

TEST(ChartFiles, ConsistencyCheckFindsBrokenRanges) {
  ChartHarness h;
  ASSERT_EQ(h.Read("#START\n1,\n#END\n"), 0);
  ASSERT_EQ(CheckChartSet(h.set), "");
  ChartSet broken = h.set;
  broken.charts[0].noteCount[2] = 60;
  EXPECT_NE(CheckChartSet(broken), "");
  broken = h.set;
  broken.charts[0].scrollChangeCount[1] = 9;
  EXPECT_NE(CheckChartSet(broken), "");
  broken = h.set;
  broken.noteTable[1].state = 0;  // a spare entry left pending
  EXPECT_NE(CheckChartSet(broken), "");
}

}  // namespace
}  // namespace kb::test

namespace kb::test {
namespace {

TEST(ChartFiles, ExtremeTemposKeepTimesInRange) {
  for (const char* bpm : {"0.0001", "1e9", "-120", "0"}) {
    SCOPED_TRACE(bpm);
    ChartHarness h;
    ASSERT_EQ(h.Read(std::string("BPM:") + bpm +
                     "\n#START\n9000,\n1,\n#GOGOSTART\n1,\n#GOGOSTART\n1,\n#BPMCHANGE 0.0001\n1,\n"
                     "#BRANCHSTART p,50,80\n#N\n1,\n#E\n1,\n#END\n"),
              0);
    EXPECT_EQ(CheckChartSet(h.set), "");
    for (const Note& n : h.Notes(0, 0)) EXPECT_GE(n.timeMs, 0);
  }
}

}  // namespace
}  // namespace kb::test
