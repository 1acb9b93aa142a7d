// The --dump-chart command: its JSON shape, course options and failure output.
#include "app/chart_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "chart_test_util.h"
#include "platform/files.h"

namespace kb::test {
namespace {

using nlohmann::json;

// Runs the command in-process on the arguments that would follow --dump-chart and returns its exit
// status. Both captures end before the return, so a test may call it repeatedly, and each call
// replaces out and err instead of appending to them.
int Dump(std::vector<std::string> args, std::string& out, std::string& err,
         const std::string& programDirectory = GetProgramDirectory()) {
  args.insert(args.begin(), {"korinbo", "--dump-chart"});
  std::vector<char*> argv;
  // These pointers go into the strings of args, so args must not change from here until
  // RunChartDump returns.
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status =
      RunChartDump(static_cast<int>(argv.size()), argv.data(), PortablePaths(programDirectory));
  out = testing::internal::GetCapturedStdout();
  err = testing::internal::GetCapturedStderr();
  return status;
}

// Two courses with different shapes: Hard is one plain measure, while Oni has a gogo span, a
// balloon and a three-way branch. The title is in CP932, so the dump has to convert it.
const char kChart[] =
    "TITLE:\x8B\xC8\nBPM:120\nBALLOON:12\nCOURSE:Hard\nLEVEL:6\n#START\n1111,\n#END\n"
    "COURSE:Oni\nLEVEL:9\n#START\n#GOGOSTART\n7008,\n#GOGOEND\n#BRANCHSTART "
    "p,50,80\n#N\n1,\n#E\n2,\n"
    "#M\n3,\n#BRANCHEND\n#END\n";

TEST(ChartDump, PrintsTheReadChart) {
  const std::string folder = MakeTempFolder("dump");
  const std::string path = WriteFile(folder, "song.kba", kChart);
  std::string out, err;
  ASSERT_EQ(Dump({path}, out, err), 0) << err;
  const json doc = json::parse(out);
  // With no --course, the dump takes the first course in the file, Hard (2), and not the highest.
  EXPECT_EQ(doc["song"]["firstCourse"], 2);
  // One bit for each course present: 1 << 2 for Hard plus 1 << 3 for Oni, 12 in all.
  EXPECT_EQ(doc["song"]["courseMask"], 4 + 8);
  // This describes the whole song: the branch is in Oni, though the dumped course is Hard.
  EXPECT_EQ(doc["song"]["hasBranches"], 1);
  ASSERT_EQ(doc["players"].size(), 1u);
  const json& p = doc["players"][0];
  EXPECT_EQ(p["title"], "\xE6\x9B\xB2");  // UTF-8
  EXPECT_EQ(p["course"], 2);
  EXPECT_EQ(p["level"], 6);
  EXPECT_EQ(p["trackCount"], 1);
  // All three tracks are printed even when trackCount is 1, so a reader must go by trackCount to
  // know which are in use.
  ASSERT_EQ(p["tracks"].size(), 3u);
  EXPECT_EQ(p["tracks"][0]["notes"].size(), 4u);
  // At 120 BPM a beat lasts 500 ms, and 1111 puts one note on each beat.
  EXPECT_EQ(p["tracks"][0]["notes"][1]["timeMs"], 500);
  EXPECT_EQ(p["tracks"][1]["notes"].size(), 3u);  // spare entries only
  EXPECT_EQ(p["tracks"][1]["notes"][0]["state"], 1);
  EXPECT_EQ(doc["measureStartTimes"], json::array({0}));
  EXPECT_GT(p["scoreInit"].get<int>(), 0);  // the automatic parameters ran
  EXPECT_NE(doc["windowTitle"].get<std::string>().find(" >> \xE6\x9B\xB2 Level :"),
            std::string::npos);
}

TEST(ChartDump, CourseAndPlayerOptions) {
  const std::string folder = MakeTempFolder("dump");
  const std::string path = WriteFile(folder, "song.kba", kChart);
  std::string out, err;
  ASSERT_EQ(Dump({path, "--course", "3", "--players", "2", "--p2-course", "2"}, out, err), 0)
      << err;
  const json doc = json::parse(out);
  ASSERT_EQ(doc["players"].size(), 2u);
  const json& p1 = doc["players"][0];
  EXPECT_EQ(p1["course"], 3);
  EXPECT_EQ(p1["trackCount"], 3);
  EXPECT_EQ(p1["branchSections"][0]["conditionType"], 0);
  // The count comes from BALLOON:12, which stands above COURSE:Hard, so the value carries over to
  // the later Oni course.
  EXPECT_EQ(p1["tracks"][0]["notes"][0]["hitCount"], 12);
  EXPECT_EQ(p1["tracks"][0]["gogoSpans"].size(), 1u);
  // The balloon's 7 and 8 come before the branch and fill entries 0 and 1 of this track too, so
  // the 3 under #M is entry 2.
  EXPECT_EQ(p1["tracks"][2]["notes"][2]["kind"], BigDon);
  EXPECT_EQ(doc["players"][1]["course"], 2);
  EXPECT_EQ(doc["players"][1]["trackCount"], 1);
}

TEST(ChartDump, StableModeUsesTheSecondInitialScore) {
  const std::string folder = MakeTempFolder("dump");
  const std::string path =
      WriteFile(folder, "s.kba", "SCOREINIT:300,500\nCOURSE:Oni\nLEVEL:5\n#START\n1111,\n#END\n");
  std::string out, err;
  ASSERT_EQ(Dump({path, "--stable"}, out, err), 0) << err;
  EXPECT_EQ(json::parse(out)["players"][0]["scoreInit"], 500);
  // The same file without the flag gives the first value, which shows that --stable alone selects
  // the 500.
  ASSERT_EQ(Dump({path}, out, err), 0) << err;
  EXPECT_EQ(json::parse(out)["players"][0]["scoreInit"], 300);
}

// Every kind of record, a title with characters to escape and a music file name that is not
// UTF-8: the text is the library's own dump of what it holds, keys in order and numbers alike.
TEST(ChartDump, PrintsWhatTheJsonLibraryPrintsForItsValues) {
  const std::string folder = MakeTempFolder("dump");
  const std::string path = WriteFile(
      folder, "all.kba",
      "TITLE:Say \"hi\"\t\\ \x8B\xC8\nSUBTITLE:--sub\nWAVE:m\xFF\xFE.ogg\nBPM:150.5\n"
      "BALLOON:4\nCOURSE:Oni\nLEVEL:8\n#START\n#SECTION\n#MEASURE 3/4\n#SCROLL 0.5\n"
      "#GOGOSTART\n1270,\n#GOGOEND\n#BARLINEOFF\n#BPMCHANGE 97.3\n#DELAY 0.25\n#LEVELHOLD\n"
      "2200,\n#BARLINEON\n#BRANCHSTART r,1,2\n#N\n1,\n#E\n3,\n#M\n4,\n#BRANCHEND\n#END\n");
  std::string out, err;
  ASSERT_EQ(Dump({path, "--players", "2"}, out, err), 0) << err;
  const json doc = json::parse(out);
  // The library keeps object keys sorted, so this comparison fails on a key out of order, a
  // different indent or a number written another way, such as 97.3 with extra digits.
  EXPECT_EQ(doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n", out);
  const json& p = doc["players"][0];
  // An empty list would let the comparison above pass without testing that kind of record.
  for (const char* list : {"tempoChanges", "measureChanges", "branchSections", "delays"}) {
    EXPECT_FALSE(p[list].empty()) << list;
  }
  for (const char* list : {"scrollChanges", "gogoSpans", "barLineSwitches", "levelHolds"}) {
    EXPECT_FALSE(p["tracks"][0][list].empty()) << list;
  }
  // U+FFFD stands in for the bytes that are not UTF-8; left raw, they would have made the parse
  // throw.
  EXPECT_NE(p["musicPath"].get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(p["title"].get<std::string>().find("\"hi\"\t"), std::string::npos);
}

// The dump reads the settings as start-up does: the title's texts come from the language file
// config.ini names, not always from the Japanese one.
TEST(ChartDump, TitleFollowsTheLanguageOfConfigIni) {
  const std::string program = MakeTempFolder("dump_program");
  WriteFile(program, "config.ini", "[options]\nLanguage=english\n");
  std::filesystem::create_directories(program + "/lang");
  WriteFile(program + "/lang", "english.ini",
            "[language]\nAppName=Drum English\nLevelStar_f=*\nLevelStar_v=-\n");
  // With this file present, a wrong choice of language shows up as a different title.
  WriteFile(program + "/lang", "japanese.ini", "[language]\nAppName=Japanese File\n");
  const std::string path = WriteFile(MakeTempFolder("dump"), "song.kba", kChart);
  std::string out, err;
  ASSERT_EQ(Dump({path}, out, err, program), 0) << err;
  // Hard at level 6 gives six LevelStar_f and then two LevelStar_v, eight marks in all.
  EXPECT_EQ(json::parse(out)["windowTitle"], "Drum English >> \xE6\x9B\xB2 Level :******--");
}

// A read that cuts the course to the note table still dumps it, and says the cut on standard
// error, naming the chart; a chart that fits says nothing.
TEST(ChartDump, ANoteCutIsSaidOnStandardError) {
  const std::string folder = MakeTempFolder("dump");
  std::string body;
  // 700 measures of 100 notes make 70,000, more than the note table takes.
  for (int i = 0; i < 700; ++i) body += std::string(100, '1') + ",\n";
  const std::string cut = WriteFile(folder, "cut.kba", "#START\n" + body + "#END\n");
  std::string out, err;
  ASSERT_EQ(Dump({cut}, out, err), 0) << err;
  EXPECT_FALSE(out.empty());
  // "譜面の音符が多すぎるため、..." in UTF-8, after the chart's path.
  EXPECT_EQ(err.find(cut + ": \xE8\xAD\x9C\xE9\x9D\xA2\xE3\x81\xAE\xE9\x9F\xB3\xE7\xAC\xA6"), 0u)
      << err;
  // One newline means the cut is reported once, on a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  ASSERT_EQ(Dump({WriteFile(folder, "fits.kba", kChart)}, out, err), 0);
  EXPECT_EQ(err, "");
}

// Status 1 means the chart could not be read, 2 that the arguments were wrong.
TEST(ChartDump, FailuresGoToStandardError) {
  const std::string folder = MakeTempFolder("dump");
  std::string out, err;
  EXPECT_EQ(Dump({WriteFile(folder, "x.txt", "")}, out, err), 1);
  EXPECT_TRUE(out.empty());
  // The stage's message, in UTF-8.
  EXPECT_NE(err.find("\xE8\xAD\x9C\xE9\x9D\xA2"), std::string::npos) << err;
  EXPECT_EQ(Dump({folder + "/missing.kba"}, out, err), 1);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(Dump({}, out, err), 2);
  // This test never writes a.kba, yet the status is 2 and not 1: bad arguments are refused before
  // a missing chart is reported.
  EXPECT_EQ(Dump({"a.kba", "--players", "3"}, out, err), 2);
  EXPECT_EQ(Dump({"a.kba", "--course"}, out, err), 2);
}

}  // namespace
}  // namespace kb::test
