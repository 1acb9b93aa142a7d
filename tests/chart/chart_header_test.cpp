// Header keys, course and style words, block choice and the window title.
#include "chart/chart_header.h"

#include <gtest/gtest.h>

#include "chart_test_util.h"
#include "platform/encoding.h"

namespace kb::test {
namespace {

TEST(ChartHeader, CourseWordsThenNumbers) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"Edit", 4},  // the t of Edit is not "tower"
      {"EDIT", 4},   {"edit", 4}, {"Easy", 0},    {"easy", 0},  {"Normal", 1},
      {"normal", 1}, {"Hard", 2}, {"HARD", 2},    {"hard", 2},  {"2", 2},
      {"Oni", 3},    {"oni", 3},  {"Tower", 5},   {"tower", 5}, {"TOWER", 5},
      {"0", 0},      {" 4", 4},   {"Hard 3", 2},   // a word wins over the number
      {"9", 3},      {"", 3},     {"Extreme", 3},  // no word and no course number: Oni
  };
  for (const auto& [value, course] : cases) {
    EXPECT_EQ(ReaderCourseValue(value), course) << value;
  }
}

TEST(ChartHeader, StyleAndGameWords) {
  const std::pair<const char*, uint16_t> styles[] = {
      {"Single", 1}, {"single", 1}, {"SINGLE", 1},   {"Double", 2}, {"Couple", 2}, {"couple", 2},
      {"1", 1},      {"2", 2},      {"2 Single", 2}, {"", 255},     {"x", 255},
  };
  for (const auto& [value, style] : styles) EXPECT_EQ(ReaderStyleValue(value), style) << value;
  const std::pair<const char*, uint16_t> games[] = {
      {"taiko", 0}, {"TAIKO", 0}, {"jube", 1}, {"Jube", 1},  {"JUBE", 1},
      {"bm", 2},    {"BM", 2},    {"Bm", 2},   {"other", 0}, {"taiko jube", 1},
  };
  for (const auto& [value, type] : games) EXPECT_EQ(GameTypeValue(value), type) << value;
}

TEST(ChartHeader, StartLineKinds) {
  const std::pair<const char*, BlockKind> cases[] = {
      {"#START", kBlockPlain}, {"#START P1", kBlockP1},    {"#START P2", kBlockP2},
      {"#START p2", kBlockP2}, {"#START P3", kBlockOther}, {"#START Px p1", kBlockP1},
  };
  for (const auto& [line, kind] : cases) EXPECT_EQ(StartLineKind(line), kind) << line;
}

TEST(ChartHeader, ScoreKeys) {
  struct Case {
    const char* header;
    uint16_t mode;
    int32_t init, init2, diff;
    bool explicitZero;
  };
  const Case cases[] = {
      {"SCOREINIT:1234,5678\n", 1, 1230, 5670, 0, false},
      {"SCOREINIT:1000,2000d\n", 0, 1000, 2000, 0, false},
      {"SCOREINIT:1000d,2000\n", 1, 1000, 2000, 0, false},  // a d before the comma counts not
      {"SCOREINIT:990d\n", 0, 990, 0, 0, false},
      {"SCOREDIFF:0\n", 1, 0, 0, 0, true},
      {"SCOREDIFF:\n", 1, 0, 0, 0, false},  // no digit: no explicit zero
      {"SCOREDIFF:0\nSCOREDIFF:250\n", 1, 0, 0, 250, false},
      {"SCOREMODE:2\n", 2, 0, 0, 0, false},
      {"SCOREMODE:7\n", 1, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ChartHarness h;
    ASSERT_EQ(h.Read(std::string(c.header) + "#START\n1,\n#END\n"), 0);
    const PlayerState& p = h.players[0];
    EXPECT_EQ(p.scoreMode, c.mode);
    EXPECT_EQ(p.chartScoreInit, c.init);
    EXPECT_EQ(p.chartScoreInit2, c.init2);
    EXPECT_EQ(p.chartScoreDiff, c.diff);
    EXPECT_EQ(p.scoreDiffExplicitZero, c.explicitZero);
  }
}

TEST(ChartHeader, VolumesLevelsAndTempoWhereTheyAreTaken) {
  ChartHarness h;
  ASSERT_EQ(h.Read("SONGVOL:6000\nSEVOL:80\nLEVEL:7.5\nOFFSET:-1.2345\nBPM:100\n"
                   "#START\n1,\n#END\nBPM:150\nLEVEL:3\nSEVOL:10\n"),
            0);
  const Chart& c = h.chart();
  EXPECT_EQ(c.songVolume, 5000);
  EXPECT_DOUBLE_EQ(h.set.musicVolumeFactor, 60.0);
  EXPECT_EQ(c.seVolume, 80);  // after the block: not taken
  EXPECT_EQ(c.level, 7);      // a decimal level reads its whole part; the later one is not taken
  EXPECT_EQ(c.offsetMs, -1234);
  EXPECT_DOUBLE_EQ(c.tempoChanges[0].bpm, 150.0);  // BPM: is taken after the block too
  EXPECT_EQ(c.beatLengths[0], 400);
}

TEST(ChartHeader, LevelLimits) {
  for (const auto& [value, level] :
       {std::pair{"0", 1}, std::pair{"1000", 999}, std::pair{"10", 10}}) {
    ChartHarness h;
    ASSERT_EQ(h.Read(std::string("LEVEL:") + value + "\n#START\n#END\n"), 0);
    EXPECT_EQ(h.chart().level, level) << value;
  }
}

TEST(ChartHeader, ScoreModeBeforeTheFirstCourseAppliesToAllCourses) {
  const std::string chart =
      "SCOREMODE:2\nCOURSE:Easy\n#START\n1,\n#END\n"
      "COURSE:Oni\nSCOREMODE:0\n#START\n1,\n#END\n"
      "COURSE:Hard\n#START\n1,\n#END\n";
  const std::pair<uint16_t, uint16_t> cases[] = {{0, 2}, {3, 0}, {2, 2}};
  for (const auto& [course, mode] : cases) {
    ChartHarness h;
    const std::string path = WriteFile(h.folder, "modes.kba", chart);
    h.set.charts[0].course = course;
    ASSERT_EQ(h.ReadPath(path, 1), 0);
    EXPECT_EQ(h.players[0].scoreMode, mode) << course;
  }
}

TEST(ChartHeader, WindowTitle) {
  const std::string app = "Korinbo >> ";
  const std::string f = "\x81\x9a", v = "\x81\x99";
  struct Case {
    const char* header;
    int players;
    std::string title;
  };
  const Case cases[] = {
      {"TITLE:Song\nSUBTITLE:++Sub\nCOURSE:Easy\nLEVEL:3\n", 1,
       app + "Song Sub Level :" + f + f + f + v + v},
      {"TITLE:Song\nSUBTITLE:--Hidden\nCOURSE:Easy\nLEVEL:3\n", 1,
       app + "Song Level :" + f + f + f + v + v},
      {"TITLE:Song\nSUBTITLE:Plain\nLEVEL:12\n", 1, app + "Song Plain Level :" + f + "x12"},
      {"TITLE:Song\nLEVEL:4\n", 2, app + "Song Level :" + f + "x4/4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ChartHarness h;
    h.playerCount = c.players;
    ASSERT_EQ(h.Read(std::string(c.header) + "#START\n1,\n#END\n"), 0);
    ASSERT_FALSE(h.platform.titles.empty());
    EXPECT_EQ(h.platform.titles.back(), c.title);
    EXPECT_EQ(h.set.windowTitle, c.title);
  }
  ChartHarness h;
  ASSERT_EQ(h.Read("SUBTITLE:--Hidden\n#START\n#END\n"), 0);
  EXPECT_EQ(h.chart().subtitle, "Hidden");
  EXPECT_FALSE(h.chart().subtitleShown);
}

TEST(ChartHeader, BlockChoice) {
  // Courses in the file: Easy (notes 1), Oni (notes 2), plus a leading block without course.
  const std::string chart =
      "#START\n3,\n#END\n"
      "COURSE:Easy\n#START\n1,\n#END\n"
      "COURSE:Oni\n#START\n2,\n#END\n";
  const std::pair<uint16_t, uint16_t> cases[] = {{0, BigDon}, {3, BigDon}, {5, BigDon}};
  for (const auto& [course, kind] : cases) {
    ChartHarness h;
    h.set.charts[0].course = course;
    // Without COURSE: before it, the first block is taken whatever course was chosen.
    ASSERT_EQ(h.ReadPath(WriteFile(h.folder, "a.kba", chart), 1), 0);
    EXPECT_EQ(h.Kinds(0, 0), std::vector<uint16_t>{kind}) << course;
  }
  const std::string courses = "COURSE:Easy\n#START\n1,\n#END\nCOURSE:Oni\n#START\n2,\n#END\n";
  const std::pair<uint16_t, std::vector<uint16_t>> chosen[] = {
      {0, {Don}}, {3, {Ka}}, {2, {}}};  // no block for Hard: an empty course
  for (const auto& [course, kinds] : chosen) {
    ChartHarness h;
    h.set.charts[0].course = course;
    ASSERT_EQ(h.ReadPath(WriteFile(h.folder, "b.kba", courses), 1), 0);
    EXPECT_EQ(h.Kinds(0, 0), kinds) << course;
  }
  // A chart given as a path plays the file's first course.
  ChartHarness h;
  h.set.charts[0].course = 3;
  ASSERT_EQ(h.Read(courses), 0);
  EXPECT_EQ(h.chart().course, 0);
  EXPECT_EQ(h.Kinds(0, 0), std::vector<uint16_t>{Don});
}

TEST(ChartHeader, StyleBlocksForOneAndTwoPlayers) {
  const std::string chart =
      "COURSE:Oni\nSTYLE:Single\n#START\n1,\n#END\n"
      "STYLE:Double\n#START P1\n2,\n#END\n#START P2\n3,\n#END\n";
  ChartHarness one;
  ASSERT_EQ(one.Read(chart), 0);
  EXPECT_EQ(one.Kinds(0, 0), std::vector<uint16_t>{Don});
  ChartHarness two;
  two.playerCount = 2;
  ASSERT_EQ(two.Read(chart), 0);
  EXPECT_EQ(two.Kinds(0, 0), std::vector<uint16_t>{Ka});
  EXPECT_EQ(two.Kinds(1, 0), std::vector<uint16_t>{BigDon});
}

TEST(ChartHeader, BalloonListOfTheChosenCourseOnly) {
  const std::string chart =
      "BALLOON:9\nCOURSE:Easy\nBALLOON:11\n#START\n7008,\n#END\n"
      "COURSE:Oni\nBALLOON:22\n#START\n7008,\n#END\nCOURSE:Hard\n#START\n7008,\n#END\n";
  // Hard takes the list read before any COURSE:, as the later ones belonged to other courses.
  const std::pair<uint16_t, uint16_t> cases[] = {{0, 11}, {3, 22}, {2, 9}};
  for (const auto& [course, hits] : cases) {
    ChartHarness h;
    h.set.charts[0].course = course;
    ASSERT_EQ(h.ReadPath(WriteFile(h.folder, "c.kba", chart), 1), 0);
    ASSERT_FALSE(h.Notes(0, 0).empty());
    EXPECT_EQ(h.Notes(0, 0)[0].hitCount, hits) << course;
  }
}

TEST(ChartHeader, WaveNamesTheMusicBesideTheChart) {
  ChartHarness h;
  // CP932 file name (a katakana "a") is converted to the filesystem's UTF-8.
  ASSERT_EQ(h.Read("WAVE:sub\\\x83\x41.ogg\n#START\n#END\n"), 0);
  EXPECT_EQ(h.chart().musicPath, h.folder + "/sub/" + Cp932ToUtf8("\x83\x41") + ".ogg");
}

TEST(ChartHeader, GaugeConstantsAndMarks) {
  ChartHarness h;
  ASSERT_EQ(h.Read("COURSE:Easy\nLEVEL:4\nTOTAL:200\n#START\n1,\n#END\n"), 0);
  const PlayerState& p = h.players[0];
  EXPECT_DOUBLE_EQ(p.gaugeRate, 0.5);  // 100 / TOTAL
  EXPECT_DOUBLE_EQ(p.gaugeSecond, 0.6);
  EXPECT_DOUBLE_EQ(p.clearFraction, 0.625);
  // G = 200, K = 8: K; trunc(G c) - K; trunc(G c); K + trunc(G c); G - K.
  EXPECT_EQ(p.gaugeMarks, (std::array<int32_t, 5>{8, 117, 125, 133, 192}));
  // TOTAL: is read in single precision.
  ChartHarness single;
  ASSERT_EQ(single.Read("TOTAL:300.1\n#START\n1,\n#END\n"), 0);
  EXPECT_EQ(single.players[0].gaugeRate, 100.0 / static_cast<double>(300.1f));
}

}  // namespace
}  // namespace kb::test
