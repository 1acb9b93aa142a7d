// Choosing the file: paths, extensions, the dialog, the select screen and course files.
#include <gtest/gtest.h>

#include "chart_test_util.h"
#include "play/high_score.h"

namespace kb::test {
namespace {

const char kWrongExtension[] =
    "\x95\x88\x96\xca\x83\x66\x81\x5b\x83\x5e\x81\x69.kba\x82\xdc\x82\xbd\x82\xcd.kbf\x8c\x60"
    "\x8e\xae\x81\x6a\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2";

TEST(ChartReader, RefusesOtherExtensionsWithTheMessage) {
  for (const char* ext : {".KBA", ".txt", ".kb"}) {
    ChartHarness h;
    const std::string path = WriteFile(h.folder, std::string("x") + ext, "#START\n1,\n#END\n");
    EXPECT_EQ(h.ReadPath(path), -1) << ext;
    ASSERT_EQ(h.platform.messageBoxes.size(), 1u) << ext;
    EXPECT_EQ(h.platform.messageBoxes[0].text, kWrongExtension);
    EXPECT_EQ(h.platform.messageBoxes[0].caption, path);
  }
}

TEST(ChartReader, MissingFileAndNoPathFail) {
  ChartHarness h;
  EXPECT_EQ(h.ReadPath(h.folder + "/missing.kba"), -1);
  EXPECT_TRUE(h.platform.messageBoxes.empty());
  // No path: the dialog is asked (cancelled here), then nothing is read.
  EXPECT_EQ(h.ReadPath(""), -1);
  EXPECT_EQ(h.platform.openFileCalls, 1);
}

TEST(ChartReader, DialogAndSelectScreenChooseThePath) {
  ChartHarness h;
  const std::string path = WriteFile(h.folder, "d.kba", "COURSE:Hard\n#START\n1,\n#END\n");
  h.platform.SetOpenFileResult("\"" + path + "\"");  // quotes are dropped
  EXPECT_EQ(h.ReadPath(""), 0);
  EXPECT_EQ(h.set.currentChartPath, path);
  EXPECT_EQ(h.chart().course, 2);  // the select screen is off: the file's first course

  ChartHarness s;
  s.options.SongSelect = 1;
  ChartReadContext ctx{s.platform, s.texts, s.options, s.set, s.players, s.song, s.course};
  auto selectScreen = [&] {
    s.set.charts[0].course = 1;
    return path;
  };
  ASSERT_EQ(readChart(ctx, ChooseChartPath(false, "", true, s.platform, selectScreen)), 0);
  EXPECT_EQ(s.chart().course, 1);      // the select screen's course stands
  EXPECT_TRUE(s.Notes(0, 0).empty());  // no Normal block in the file
  auto nothing = [] { return std::string(); };
  EXPECT_EQ(readChart(ctx, ChooseChartPath(false, "", true, s.platform, nothing)), -1);
  EXPECT_EQ(s.platform.openFileCalls, 0);
}

TEST(ChartReader, CourseFilePlaysItsSongsInTurn) {
  ChartHarness h;
  WriteFile(h.folder, "one.kba", "TITLE:One\nCOURSE:Oni\n#START\n1,\n#END\n");
  WriteFile(h.folder, "two.kba", "TITLE:Two\nCOURSE:Oni\n#START\n2,\n#END\n");
  const std::string kbc =
      WriteFile(h.folder, "run.kbc", "TITLE:Run\nCOURSE:Oni\nLIFE:3\nSONG:one.kba\nSONG:two.kba\n");
  ASSERT_EQ(h.ReadPath(kbc), 0);
  EXPECT_TRUE(h.course.courseMode);
  EXPECT_EQ(h.course.courseSongCount, 2);
  EXPECT_EQ(h.course.courseFilePath, kbc);
  EXPECT_EQ(h.players[0].lifeCount, 3);
  EXPECT_EQ(h.chart().title, "One");
  EXPECT_EQ(h.song.path, kbc);  // the stage's record is the course file's
  EXPECT_EQ(h.Kinds(0, 0), std::vector<uint16_t>{Don});
  h.course.courseSongIndex = 1;
  ChartReadContext ctx{h.platform, h.texts, h.options, h.set, h.players, h.song, h.course};
  ctx.stageMode = 2;
  ASSERT_EQ(readChart(ctx, {}), 0);
  EXPECT_EQ(h.chart().title, "Two");
  EXPECT_EQ(h.Kinds(0, 0), std::vector<uint16_t>{Ka});
}

const char kCannotOpenChart[] =
    "\x95\x88\x96\xca\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9"
    "\x82\xf1";  // "譜面ファイルを開けません"
const char kCourseListsItself[] =
    "\x83\x52\x81\x5b\x83\x58\x83\x74\x83\x40\x83\x43\x83\x8b\x8e\xa9\x90\x67\x82\xf0\x8b\xc8"
    "\x82\xc9\x8e\x77\x92\xe8\x82\xb7\x82\xe9\x82\xb1\x82\xc6\x82\xcd\x82\xc5\x82\xab\x82\xdc"
    "\x82\xb9\x82\xf1";  // "コースファイル自身を曲に指定することはできません"

// A course's song that cannot be read is named once and the course ends there; a course file
// that lists itself (directly, under another spelling, or through another course file) is
// refused with its own message instead of being followed round.
TEST(ChartReader, CourseWithAnUnreadableSongOrListingItselfEnds) {
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "SONG:gone" + std::to_string(i) + ".kba\n";
  struct Case {
    const char* name;
    std::string course;       // run.kbc
    std::string other;        // other.kbc, when not empty
    int16_t index;            // the course song read
    const char* text;         // the one message
    const char* captionFile;  // the file it names, in the folder
  };
  const Case cases[] = {
      {"first song missing", "SONG:gone.kba\nSONG:one.kba\n", "", 0, kCannotOpenChart, "gone.kba"},
      {"every one of 1000 songs missing", many, "", 0, kCannotOpenChart, "gone0.kba"},
      {"second song missing", "SONG:one.kba\nSONG:gone.kba\n", "", 1, kCannotOpenChart, "gone.kba"},
      {"lists itself", "SONG:run.kbc\nSONG:one.kba\n", "", 0, kCourseListsItself, "run.kbc"},
      {"lists itself spelt otherwise", "SONG:./run.kbc\n", "", 0, kCourseListsItself, "./run.kbc"},
      {"through another course file", "SONG:other.kbc\n", "SONG:run.kbc\n", 0, kCourseListsItself,
       "run.kbc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartHarness h;
    WriteFile(h.folder, "one.kba", "TITLE:One\nCOURSE:Oni\n#START\n1,\n#END\n");
    const std::string kbc = WriteFile(h.folder, "run.kbc", "TITLE:Run\nCOURSE:Oni\n" + c.course);
    if (!c.other.empty()) WriteFile(h.folder, "other.kbc", "TITLE:Other\n" + c.other);
    if (c.index == 0) {
      EXPECT_EQ(h.ReadPath(kbc), -1);
    } else {
      ASSERT_EQ(h.ReadPath(kbc), 0);
      ASSERT_TRUE(h.platform.messageBoxes.empty());
      h.course.courseSongIndex = c.index;
      EXPECT_EQ(h.ReadPath("", 2), -1);
    }
    ASSERT_EQ(h.platform.messageBoxes.size(), 1u);
    EXPECT_EQ(h.platform.messageBoxes[0].text, c.text);
    EXPECT_EQ(h.platform.messageBoxes[0].caption, h.folder + "/" + c.captionFile);
    EXPECT_FALSE(h.course.courseMode) << "the course ends";
    EXPECT_EQ(h.platform.openFileCalls, 0);
  }
}

const char kNoChartForCourse[] =
    "\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xbd\x83\x52\x81\x5b\x83\x58\x82\xcc\x95\x88\x96\xca"
    "\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";  // "指定されたコースの譜面がありません"

// A course's song without a block for the course file's course would play nothing: it is
// named once and left out, the course playing the others; with none left the course ends. A
// chart without COURSE: lines plays any course, as the reader takes its first block.
TEST(ChartReader, CourseSongsWithoutTheCourseAreNamedAndLeftOut) {
  struct Case {
    const char* name;
    std::string course;               // run.kbc after TITLE:
    std::vector<std::string> played;  // the titles read, song after song
    std::vector<std::string> named;   // the files named, in order
  };
  const Case cases[] = {
      {"the middle song lacks Oni",
       "COURSE:Oni\nSONG:oni.kba\nSONG:normal.kba\nSONG:any.kba\n",
       {"Oni", "Any"},
       {"normal.kba"}},
      {"the first song lacks Oni",
       "COURSE:Oni\nSONG:normal.kba\nSONG:oni.kba\n",
       {"Oni"},
       {"normal.kba"}},
      {"no COURSE: means Oni", "SONG:normal.kba\nSONG:both.kba\n", {"Both"}, {"normal.kba"}},
      {"a Normal course", "COURSE:Normal\nSONG:oni.kba\nSONG:both.kba\n", {"Both"}, {"oni.kba"}},
      {"every song lacks it",
       "COURSE:Easy\nSONG:oni.kba\nSONG:normal.kba\n",
       {},
       {"oni.kba", "normal.kba"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartHarness h;
    WriteFile(h.folder, "oni.kba", "TITLE:Oni\nCOURSE:Oni\n#START\n1,\n#END\n");
    WriteFile(h.folder, "normal.kba", "TITLE:Normal\nCOURSE:Normal\n#START\n1,\n#END\n");
    WriteFile(h.folder, "any.kba", "TITLE:Any\n#START\n1,\n#END\n");
    WriteFile(h.folder, "both.kba",
              "TITLE:Both\nCOURSE:Normal\n#START\n1,\n#END\nCOURSE:Oni\n#START\n2,\n#END\n");
    const std::string kbc = WriteFile(h.folder, "run.kbc", "TITLE:Run\n" + c.course);
    std::vector<std::string> played;
    if (h.ReadPath(kbc) == 0) {
      played.push_back(h.chart().title);
      EXPECT_FALSE(h.set.measureStartTimes.empty()) << "a song that plays has measures";
      EXPECT_EQ(h.course.courseSongCount, static_cast<int16_t>(c.played.size()));
      for (int16_t i = 1; i < h.course.courseSongCount; ++i) {
        h.course.courseSongIndex = i;
        ASSERT_EQ(h.ReadPath("", 2), 0);
        played.push_back(h.chart().title);
      }
    } else {
      EXPECT_FALSE(h.course.courseMode) << "nothing of the course plays";
    }
    EXPECT_EQ(played, c.played);
    std::vector<std::string> named;
    for (const auto& box : h.platform.messageBoxes) {
      EXPECT_EQ(box.text, kNoChartForCourse);
      named.push_back(box.caption.substr(h.folder.size() + 1));
    }
    EXPECT_EQ(named, c.named);
  }
}

TEST(ChartReader, UnsetCourseTakesTheFirstCourseOfTheFile) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"#START\n1,\n#END\n", 3},
      {"COURSE:Hard\n#START\n1,\n#END\nCOURSE:Oni\n#START\n2,\n#END\n", 2},
  };
  for (const auto& [chart, course] : cases) {
    ChartHarness h;
    h.set.charts[0].course = 255;
    ASSERT_EQ(h.ReadPath(WriteFile(h.folder, "u.kba", chart), 1), 0);
    EXPECT_EQ(h.chart().course, course) << chart;
    EXPECT_EQ(h.Kinds(0, 0), std::vector<uint16_t>{Don}) << chart;
  }
}

TEST(ChartReader, LifeCountOfASingleChart) {
  ChartHarness h;
  ASSERT_EQ(h.Read("LIFE:5\n#START\n1,\n#END\n"), 0);
  EXPECT_EQ(h.players[0].lifeCount, 5);
  ASSERT_EQ(h.Read("#START\n1,\n#END\n"), 0);
  EXPECT_EQ(h.players[0].lifeCount, 0);  // not carried over from the chart before
}

TEST(ChartReader, CourseFileWithoutLifeUsesTheCourseGauge) {
  ChartHarness h;
  WriteFile(h.folder, "one.kba", "#START\n1,\n#END\n");
  ASSERT_EQ(h.ReadPath(WriteFile(h.folder, "run.kbc", "SONG:one.kba\n")), 0);
  EXPECT_EQ(h.players[0].gaugeMode, 2);
}

TEST(ChartReader, ChartAndCourseFileShareOneHighScoreFile) {
  ChartHarness h;
  const std::string chart = WriteFile(h.folder, "x.kba", "COURSE:Oni\n#START\n1,\n#END\n");
  WriteFile(h.folder, "x.kbc", "SONG:x.kba\n");
  // Course 3, score 1000, 10 Greats, mark 2: the 0x0A count is stored as 0x0D 0x0A.
  WriteFile(
      h.folder, "x.dat",
      std::string("\x03\x00\xE8\x03\x00\x00\x0D\x0A\x00\x00\x00\x00\x00\x00\x00\x02\x00", 17));
  ASSERT_EQ(h.ReadPath(chart), 0);
  EXPECT_EQ(h.song.highScore[3], 1000u);
  EXPECT_EQ(h.song.highScoreCounts[3][0], 10);
  EXPECT_EQ(h.song.highScoreMark[3], 2);
  ChartHarness c;
  c.folder = h.folder;
  ASSERT_EQ(c.ReadPath(h.folder + "/x.kbc"), 0);
  EXPECT_EQ(c.song.highScore[3], 1000u);
}

TEST(ChartReader, ReadResetsCursorsAndKeepsTheCourseForARetry) {
  ChartHarness h;
  const std::string path =
      WriteFile(h.folder, "r.kba", "COURSE:Easy\n#START\n1,\n#END\nCOURSE:Oni\n#START\n2,\n#END\n");
  h.set.charts[0].course = 3;
  h.players[0].noteCursor = {9, 9, 9};
  ASSERT_EQ(h.ReadPath(path, 1), 0);
  EXPECT_EQ(h.chart().course, 3);
  EXPECT_EQ(h.players[0].noteCursor[0], h.chart().firstNote[0]);
  ASSERT_EQ(h.ReadPath(path, 1), 0);  // a second read starts from a clean set
  EXPECT_EQ(h.Kinds(0, 0), std::vector<uint16_t>{Ka});
  EXPECT_FALSE(h.set.towerCourse);
}

}  // namespace
}  // namespace kb::test
