// The headless simulator end to end: charts written here (and the test fixtures) played by
// autoplay and by inputs files through the game's own engine on the virtual clock.
#include "app/simulate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/files.h"
#include "play/score_parameters.h"

namespace kb {
namespace {

using nlohmann::json;

// Gives each call a folder of its own: the process id keeps parallel test processes apart, and the
// static counter separates calls within one process. Tests can thus reuse file names such as
// big.kba without meeting each other's files. Nothing here deletes the folders.
std::string TempFolder() {
  static int counter = 0;
  const auto folder =
      std::filesystem::path(testing::TempDir()) /
      ("kb_simulate_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(folder);
  return folder.string();
}

// The ofstream is a temporary, so it is flushed and closed at the end of its statement, before the
// path is handed to the simulator. Binary mode keeps the line ends exactly as the test wrote them.
std::string Write(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A failed run leaves `doc` as null, so tests assert `status` before they index into it; `errors`
// is filled either way and serves as the failure message.
struct SimResult {
  int status = 0;
  json doc;
  std::string errors;
};

// Works on a copy of the arguments, so a test can change one field of its own and run again.
// Output is parsed only after status 0; output that is not valid JSON then throws and fails the
// test.
SimResult Simulate(SimulateArgs args) {
  std::ostringstream out, err;
  SimResult r;
  r.status = RunSimulation(args, out, err);
  r.errors = err.str();
  if (r.status == 0) r.doc = json::parse(out.str());
  return r;
}

// Sixteen hit notes: 4 in the first measure, 8 in the second and 4 in the last. The balloon (7 to
// 8) between them is not a hit note. Several tests below rely on this total of 16.
constexpr char kBigAndBalloon[] =
    "TITLE:big\nBPM:120\nOFFSET:0\nBALLOON:8\nCOURSE:Oni\nLEVEL:8\n#START\n"
    "1234,\n11112222,\n7000,\n0008,\n3344,\n#END\n";
// Ten hit notes: 2, then 4 in the 3/4 measure, then 4 after the BPM change. The two rolls (5 and
// 6, each closed by 8) add none, while the delay, measure, BPM and scroll commands shift where the
// notes fall.
constexpr char kDelayAndMeasures[] =
    "TITLE:delay\nBPM:150\nOFFSET:-0.5\nCOURSE:Hard\nLEVEL:6\n#START\n"
    "1010,\n#MEASURE 3/4\n#GOGOSTART\n120120,\n#GOGOEND\n#DELAY 0.3\n#MEASURE 4/4\n"
    "5000,\n0008,\n#BPMCHANGE 200\n#SCROLL 1.5\n6008,\n2222,\n#END\n";
// The two sides have different totals, so a mix-up of the players shows: P1 has 4 + 2 = 6 hit
// notes beside a balloon, P2 has 2 + 4 + 4 = 10.
constexpr char kTwoPlayers[] =
    "TITLE:duet\nBPM:180\nCOURSE:Normal\nLEVEL:4\nSTYLE:Double\nBALLOON:4\n"
    "#START P1\n1111,\n3030,\n7008,\n#END\n#START P2\n2020,\n4444,\n1111,\n#END\n";
// Each track has a different number of notes, so the count alone tells which one was played: 8
// before the section and 4 after it, plus 1, 2 or 3 inside, gives 13, 14 or 15. The section starts
// at 2 x 2000 = 4000 ms.
constexpr char kBranched[] =
    "TITLE:branch\nBPM:120\nCOURSE:Oni\nLEVEL:9\n#START\n1111,\n1111,\n"
    "#BRANCHSTART p,50,90\n#N\n1000,\n#E\n1100,\n#M\n1110,\n#BRANCHEND\n2222,\n#END\n";

TEST(Simulate, AutoplayAtFullLevelHitsEveryNoteOfItsPathGreat) {
  const std::string folder = TempFolder();
  struct Case {
    std::string name, text;
    int players;
    // Indexed by the track the play reports, so the test holds whichever way the branch goes;
    // charts without a branch use index 0.
    std::array<int, 3> hitNotesPerTrack;  // per track of the section (one track: all the same)
    std::array<int, 2> p2HitNotes;
  } cases[] = {
      {"big.kba", kBigAndBalloon, 1, {16, 16, 16}, {0, 0}},
      {"delay.kba", kDelayAndMeasures, 1, {10, 10, 10}, {0, 0}},
      {"duet.kba", kTwoPlayers, 2, {6, 6, 6}, {10, 10}},
      {"branch.kba", kBranched, 1, {13, 14, 15}, {0, 0}},
      {"", "", 1, {10, 10, 10}, {0, 0}},  // the reader's fixture chart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.empty() ? "basic.kba" : c.name);
    SimulateArgs args;
    args.path = c.name.empty() ? std::string(KB_TEST_DATA_DIR) + "/chart/seeds/basic.kba"
                               : Write(folder, c.name, c.text);
    args.players = c.players;
    const SimResult r = Simulate(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    // Checked before the loop because indexing a const json array past its end is undefined, not
    // an error the test could report.
    ASSERT_EQ(r.doc["players"].size(), static_cast<size_t>(c.players));
    for (int p = 0; p < c.players; ++p) {
      const json& pl = r.doc["players"][p];
      int track = 0;
      if (!pl["branchPath"].empty()) track = pl["branchPath"][0]["track"];
      const int expected = p == 0 ? c.hitNotesPerTrack[track] : c.p2HitNotes[0];
      EXPECT_EQ(pl["badCount"], 0);
      EXPECT_EQ(pl["missCount"], 0);
      EXPECT_EQ(pl["goodCount"], 0);
      EXPECT_EQ(pl["greatCount"], expected);
      // Combo and judgement list must both equal the hit note count, which also pins that rolls
      // and balloons neither raise the combo nor appear as judgements.
      EXPECT_EQ(pl["maxCombo"], expected);
      EXPECT_EQ(pl["fullCombo"], 1);
      EXPECT_EQ(pl["judgements"].size(), static_cast<size_t>(expected));
      EXPECT_GT(pl["score"].get<int>(), 0);
    }
    EXPECT_GT(r.doc["ticks"].get<int>(), 0);
  }
}

// A perfect play of a chart without SCOREINIT: lands near the target total of its course.
TEST(Simulate, APerfectStepwisePlayLandsNearTheTargetTotal) {
  const std::string folder = TempFolder();
  struct Case {
    int scoreMode;
    std::string course;
    // The course is given twice, as the name the chart file uses and as the number ScoreTarget
    // takes; the two must agree (Easy 0, Normal 1, Hard 2, Oni 3).
    int courseIndex, level;
    bool rolls;
  } cases[] = {{1, "Hard", 2, 6, false}, {2, "Hard", 2, 6, false}, {1, "Oni", 3, 8, true},
               {2, "Oni", 3, 8, true},   {1, "Easy", 0, 3, false}, {2, "Normal", 1, 5, true}};
  for (const Case& c : cases) {
    std::string text = "TITLE:t\nBPM:140\nSCOREMODE:" + std::to_string(c.scoreMode) +
                       "\nCOURSE:" + c.course + "\nLEVEL:" + std::to_string(c.level) +
                       "\nBALLOON:12\n#START\n";
    // Each group of three measures holds 8 + 2 + 8 notes, so 60 measures give 20 x 18 = 360. Go-go
    // time covers measures 20 to 29, and the roll and balloon, where wanted, are four extra
    // measures put in before measure 40.
    for (int m = 0; m < 60; ++m) {
      if (m == 20) text += "#GOGOSTART\n";
      if (m == 30) text += "#GOGOEND\n";
      if (c.rolls && m == 40) text += "5000,\n0008,\n7000,\n0008,\n";
      text += m % 3 == 0 ? "12121212,\n" : m % 3 == 1 ? "1030,\n" : "11221122,\n";
    }
    text += "#END\n";
    SimulateArgs args;
    args.path = Write(folder, "t" + std::to_string(c.scoreMode) + c.course + ".kba", text);
    const SimResult r = Simulate(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    const int64_t target =
        ScoreTarget(static_cast<uint16_t>(c.courseIndex), static_cast<uint16_t>(c.level),
                    static_cast<uint16_t>(c.scoreMode), false);
    const int64_t score = r.doc["players"][0]["score"].get<int64_t>();
    // Printed for passing cases too, so a drift inside the 5 % tolerance below can be seen before
    // it becomes a failure.
    std::printf("score mode %d, %s %d%s: perfect %lld, target %lld (%+.2f %%)\n", c.scoreMode,
                c.course.c_str(), c.level, c.rolls ? " with roll and balloon" : "",
                static_cast<long long>(score), static_cast<long long>(target),
                100.0 * (score - target) / target);
    EXPECT_NEAR(static_cast<double>(score), static_cast<double>(target), 0.05 * target);
    EXPECT_EQ(r.doc["players"][0]["fullCombo"], 1);
  }
}

TEST(Simulate, BranchesFollowThePlay) {
  const std::string folder = TempFolder();
  SimulateArgs perfect;
  perfect.path = Write(folder, "b.kba", kBranched);
  const SimResult r = Simulate(perfect);
  ASSERT_EQ(r.status, 0) << r.errors;
  const json& path = r.doc["players"][0]["branchPath"];
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0]["sectionStartMs"], 4000);
  EXPECT_EQ(path[0]["track"], 2);  // 100 % accuracy: Master
  // 8 common notes, 3 on the Master track and 4 after the section.
  EXPECT_EQ(r.doc["players"][0]["greatCount"], 15);
  // Two of the first measure's four notes hit: 50 % when the lead-in measure begins, Expert.
  SimulateArgs half = perfect;
  // The second measure is left unplayed on purpose. Accuracy is taken at 2000 ms, one measure
  // ahead of the section: 2 of 4 notes is 50 %, just enough for Expert. Taken at 4000 ms it would
  // be 2 of 8, or 25 %, and the track would be 0.
  half.inputsPath = Write(folder, "b.inputs", "5 1 0\n500 1 1\n");
  const SimResult h = Simulate(half);
  ASSERT_EQ(h.status, 0) << h.errors;
  EXPECT_EQ(h.doc["players"][0]["branchPath"][0]["track"], 1);
  EXPECT_EQ(h.doc["players"][0]["greatCount"], 2);
  // The Expert path has 8 + 2 + 4 = 14 notes, of which 2 were hit.
  EXPECT_EQ(h.doc["players"][0]["missCount"], 12);  // the rest of the Expert path
}

TEST(Simulate, TheSameSeedPlaysTheSameAutoplayMisses) {
  const std::string path = Write(TempFolder(), "big.kba", kBigAndBalloon);
  SimulateArgs args;
  args.path = path;
  args.autoLevel = 50;
  args.seed = 7;
  const SimResult a = Simulate(args), b = Simulate(args);
  ASSERT_EQ(a.status, 0);
  // Compares the whole documents, so a difference in any judgement or offset shows, not just in
  // the totals. A failed second run would leave a null document and fail here as well.
  EXPECT_EQ(a.doc, b.doc);
  const json& pl = a.doc["players"][0];
  EXPECT_GT(pl["goodCount"].get<int>(), 0);  // half the notes turn into Goods
  // The chart has 16 hit notes, so staying strictly between 0 and 16 shows that level 50 spoils
  // some notes and spares others.
  EXPECT_LT(pl["goodCount"].get<int>(), 16);
  EXPECT_EQ(pl["badCount"], 0);
}

TEST(Simulate, InputsFilePressesAreJudgedByTheEngine) {
  const std::string folder = TempFolder();
  // 120 BPM, notes every 500 ms from 0: Don Ka BigDon BigKa.
  const std::string chart =
      Write(folder, "c.kba", "TITLE:c\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1234,\n1,\n#END\n");
  const std::string inputs = Write(folder, "c.inputs",
                                   "# time player slot\n"
                                   "5 1 0        # Great (the first note sits at 5 ms)\n"
                                   "535 1 2      # 35 ms late: Good\n"
                                   "1000 1 0\n"
                                   "1000 1 1     # both hands: big\n"
                                   "1570 1 3     # 70 ms late: Bad\n");
  SimulateArgs args;
  args.path = chart;
  args.inputsPath = inputs;
  const SimResult r = Simulate(args);
  ASSERT_EQ(r.status, 0) << r.errors;
  // Also shows that a comment line and comments after the fields are accepted without a message.
  EXPECT_EQ(r.errors, "");
  const json& pl = r.doc["players"][0];
  // The first note and the big Don. The two presses at 1000 ms count as one Great, so five presses
  // and one untouched note give five judgements.
  EXPECT_EQ(pl["greatCount"], 2);
  EXPECT_EQ(pl["goodCount"], 1);
  EXPECT_EQ(pl["badCount"], 2);  // the Bad and the last note, never pressed
  // A miss is counted in `badCount` as well, so this one is part of the 2 above and not a third.
  EXPECT_EQ(pl["missCount"], 1);
  EXPECT_EQ(pl["fullCombo"], 0);
  const json& js = pl["judgements"];
  ASSERT_EQ(js.size(), 5u);
  EXPECT_EQ(js[0]["kind"], "great");
  EXPECT_EQ(js[1]["kind"], "good");
  EXPECT_EQ(js[1]["timeMs"], 500);
  EXPECT_EQ(js[3]["kind"], "bad");
  EXPECT_EQ(js[4]["kind"], "miss");
  EXPECT_EQ(js[4]["timeMs"], 2000);
}

TEST(Simulate, AReplayOfAPlayByHandPlaysTheSameAgain) {
  const std::string folder = TempFolder();
  SimulateArgs args;
  args.path = Write(folder, "r.kba", kBigAndBalloon);
  std::string presses;
  // Presses around every eighth of the first measures, some early, some late, some Ka.
  for (int i = 0; i < 40; ++i)
    presses += std::to_string(250 * i + (i % 7) * 9 - 20) + " 1 " + std::to_string(i % 4) + "\n";
  args.inputsPath = Write(folder, "r.inputs", presses);
  args.replayOut = folder + "/r.replay";
  const SimResult first = Simulate(args);
  ASSERT_EQ(first.status, 0) << first.errors;
  // The replay is itself an inputs file. `replayOut` is cleared next so that the second run does
  // not write over the file it reads.
  args.inputsPath = args.replayOut;
  args.replayOut.clear();
  const SimResult again = Simulate(args);
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.errors, "");
  EXPECT_EQ(first.doc["players"], again.doc["players"]);
  const json& pl = first.doc["players"][0];
  // Guards against an empty success: two plays that hit nothing would also be equal.
  EXPECT_GT(pl["greatCount"].get<int>() + pl["goodCount"].get<int>(), 5);
}

// Each judgement a press made carries the press's offset; a Miss has none. The replay written
// of the play keeps the offsets in comments, so the same reader plays it again unchanged.
TEST(Simulate, JudgementsAndTheReplayCarryEachPressesOffset) {
  const std::string folder = TempFolder();
  const std::string chart =
      Write(folder, "o.kba", "TITLE:o\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1212,\n1,\n#END\n");
  // Notes at 5 (the first note of a chart sits there), 500, 1000, 1500 and 2000 ms.
  SimulateArgs args;
  args.path = chart;
  // Offsets are press minus note: -7 - 5 = -12, 530 - 500 = 30, 1000 - 1000 = 0 and 1570 - 1500 =
  // 70. The note at 2000 ms gets no press.
  args.inputsPath = Write(folder, "o.inputs", "-7 1 0\n530 1 2\n1000 1 1\n1570 1 3\n");
  args.replayOut = folder + "/o.replay";
  const SimResult r = Simulate(args);
  ASSERT_EQ(r.status, 0) << r.errors;
  const json& js = r.doc["players"][0]["judgements"];
  ASSERT_EQ(js.size(), 5u);
  const struct {
    const char* kind;
    int offset;  // INT32_MIN: none
  } expected[] = {{"great", -12}, {"good", 30}, {"great", 0}, {"bad", 70}, {"miss", INT32_MIN}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(js[i]["kind"], expected[i].kind);
    if (expected[i].offset == INT32_MIN) {
      EXPECT_FALSE(js[i].contains("offsetMs"));
    } else {
      EXPECT_EQ(js[i]["offsetMs"], expected[i].offset);
    }
  }
  const auto replay = ReadWholeFile(args.replayOut);
  ASSERT_TRUE(replay.has_value());
  // The line end is part of the search, so nothing may follow the offset; a late press is written
  // with an explicit plus sign.
  EXPECT_NE(replay->find("-7 1 0 # offset -12\n"), std::string::npos) << *replay;
  EXPECT_NE(replay->find("1570 1 3 # offset +70\n"), std::string::npos) << *replay;
  std::ostringstream err;
  const auto again = ParseInputs(*replay, 1, err);
  EXPECT_EQ(err.str(), "");  // no line refused for its comment
  ASSERT_EQ(again.size(), 4u);
  const int32_t times[] = {-7, 530, 1000, 1570};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(again[i].timeMs, times[i]);
  EXPECT_EQ(again[3].slot, 3);
}

TEST(Simulate, BadInputLinesAreNamedAndIgnored) {
  struct Case {
    std::string line;
    std::string message;  // part of the message, "" when the line is fine
  } cases[] = {
      {"1000 1 0", ""},
      {"   # only a comment", ""},
      {"garbage", "expected \"time_ms player slot\""},
      {"1000 3 0", "player \"3\" is not 1"},
      {"1000 1 7", "slot \"7\" is not 0 to 3"},
      {"99999999999999 1 0", "time \"99999999999999\" is not a whole number"},
      {"12abc 1 0", "time \"12abc\""},
      {"1000 1 0 5", "more than three fields"},
      {"-1e3 1 1", "time \"-1e3\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ostringstream err;
    const auto presses = ParseInputs("10 1 1\n" + c.line + "\n5000 1 2\n", 1, err);
    if (c.message.empty()) {
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_NE(err.str().find("inputs line 2: " + c.message), std::string::npos) << err.str();
      EXPECT_EQ(presses.size(), 2u);
    }
  }
  std::ostringstream err;
  // Lines out of order are reported but kept: all three presses come back sorted by time, each
  // with its own player.
  const auto sorted = ParseInputs("300 1 0\n100 2 1\n200 1 3\n", 2, err);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].timeMs, 100);
  EXPECT_EQ(sorted[0].player, 2);
  EXPECT_EQ(sorted[2].timeMs, 300);
  EXPECT_NE(err.str().find("inputs line 2: earlier than the line before"), std::string::npos);
}

TEST(Simulate, AGarbageInputsFileStillPlaysTheStage) {
  const std::string folder = TempFolder();
  const std::string chart = Write(folder, "g.kba", kBigAndBalloon);
  std::string junk = "\xff\xfe\x00 not a press\n2147483647 1 0\n-2147483648 1 3\n";
  for (int i = 0; i < 200; ++i)
    junk += std::to_string(i * 37) + " 1 " + std::to_string(i % 4) + "\n";
  SimulateArgs args;
  args.path = chart;
  args.inputsPath = Write(folder, "g.inputs", junk);
  const SimResult r = Simulate(args);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.errors.find("inputs line 1:"), std::string::npos);
  const json& pl = r.doc["players"][0];
  // Each of the 16 hit notes ends as exactly one of the three, misses being counted as Bad, so the
  // sum shows that the stage ran to its end.
  EXPECT_EQ(pl["greatCount"].get<int>() + pl["goodCount"].get<int>() + pl["badCount"].get<int>(),
            16);
}

TEST(Simulate, WrongArgumentsAndMissingFilesAreRefused) {
  std::ostringstream err;
  SimulateArgs a;
  const char* bad[][4] = {{"korinbo", "--simulate", "--players", "3"},
                          {"korinbo", "--simulate", "x.kba", "--course"},
                          {"korinbo", "--simulate", "x.kba", "--speed"},
                          {"korinbo", "--simulate", "--bogus", "x"}};
  // The count of 4 makes `--course` and `--speed` the last word, with no value after them. Each
  // case gets fresh arguments, so nothing stored by one parse reaches the next.
  for (auto& argv : bad) {
    SimulateArgs args;
    EXPECT_FALSE(ParseSimulateArgs(4, const_cast<char**>(argv), args, err)) << argv[2];
  }
  SimulateArgs missing;
  missing.path = "/nonexistent/none.kba";
  EXPECT_EQ(Simulate(missing).status, 1);
  // The chart is now a good one, so the refusals below can only come from the inputs file.
  missing.path = Write(TempFolder(), "ok.kba", kBigAndBalloon);
  // An inputs file that cannot be read is refused with the reason.
  const std::string folder = TempFolder();
  const std::string tooBig = Write(folder, "big.inputs", "");
  // One byte over the limit: 64 x 1048576 + 1 = 67108865. The file has to exist before it can be
  // resized, hence the empty write.
  std::filesystem::resize_file(tooBig, (64u << 20) + 1);  // sparse: no 64 MiB written
  const struct {
    std::string path, reason;
  } unreadable[] = {
      {"/nonexistent/none.inputs", "no such file"},
      {folder, "it is a folder"},
      {tooBig, "67108865 bytes, over the limit of 67108864"},
  };
  for (const auto& c : unreadable) {
    missing.inputsPath = c.path;
    const SimResult r = Simulate(missing);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("cannot read the inputs file " + c.path + ": " + c.reason),
              std::string::npos)
        << r.errors;
  }
}

// Many bad lines: the first ten are named, the rest counted in one line; the good ones play.
TEST(Simulate, ManyBadInputLinesAreNamedFirstThenCounted) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += i % 2 ? "bad\n" : std::to_string(i) + " 1 0\n";
  std::ostringstream err;
  const auto presses = ParseInputs(text, 1, err);
  EXPECT_EQ(presses.size(), 50000u);
  const std::string said = err.str();
  // Ten named lines and the closing count, which covers the other 50000 - 10 = 49990.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 11) << said.substr(0, 2000);
  EXPECT_NE(said.find("inputs line 2: expected"), std::string::npos);
  EXPECT_NE(said.find("inputs line 20: expected"), std::string::npos);
  EXPECT_EQ(said.find("inputs line 22:"), std::string::npos);
  EXPECT_NE(said.find("inputs: ... and 49990 more lines ignored\n"), std::string::npos);
  std::ostringstream few;
  // The ten blank lines are not bad lines. If they counted, there would be twelve, and the closing
  // line would appear.
  ParseInputs(std::string(10, '\n') + "x\ny\n", 1, few);
  EXPECT_EQ(few.str().find("more lines"), std::string::npos) << "two bad lines: both named";
}

}  // namespace
}  // namespace kb
