// The frame's copy of the play state: what it holds, that the frame is drawn from it alone, and
// the chart time of the frame's own moment; the --snapshot command line and the records it
// shows.
#include "app/snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/game_state.h"
#include "play/high_score.h"
#include "screen_fixture.h"
#include "test_skin.h"

namespace kb {
namespace {

using test::kCell;
using test::kDonColour;
using test::ScreenRig;

TEST(FrameSnapshot, TheFrameIsDrawnFromTheCopyAndLeavesThePlayStateAlone) {
  ScreenRig rig;
  rig.SetNotes({{Don, 1000}, {Don, 1500}});
  rig.SetMeasures(4, 2000);
  PlayClock clock;
  clock.chartTime = 500;
  clock.measureCursor = 0;
  clock.stageBaseTime = 1;
  clock.playPhase = 1;
  std::array<PlayerState, kMaxPlayers> players{};
  players[0].combo = 7;
  PlayEngineState engine;
  TakeFrameSnapshot({clock, rig.charts, players, engine, 2, 9000}, rig.snap);
  EXPECT_TRUE(rig.snap.taken);
  EXPECT_EQ(rig.snap.chartTime, 500);
  EXPECT_EQ(rig.snap.players[0].combo, 7);
  ASSERT_EQ(rig.snap.notes.size(), rig.charts.noteTable.size());

  // The tick judges the first note after the copy was made: this frame still shows it.
  rig.charts.noteTable[0].state = 1;
  const std::vector<Note> before = rig.charts.noteTable;
  rig.Draw(9000);
  const int row = rig.lanes[0].top + rig.lanes[0].centreY;
  EXPECT_EQ(rig.RunStarts(row, kDonColour, kCell).size(), 2u);
  EXPECT_EQ(std::memcmp(before.data(), rig.charts.noteTable.data(), before.size() * sizeof(Note)),
            0);
  // The next copy has it judged.
  TakeFrameSnapshot({clock, rig.charts, players, engine, 2, 9000}, rig.snap);
  rig.Draw(9000);
  EXPECT_EQ(rig.RunStarts(row, kDonColour, kCell).size(), 1u);
}

TEST(FrameSnapshot, TheFrameTimeCarriesTheTickOnWhileTheClockRuns) {
  FrameSnapshot s;
  s.chartTime = 1000;
  s.tickTime = 5000;
  s.clockRunning = true;
  EXPECT_EQ(FrameChartTime(s, 5000, 1.0), 1000);
  EXPECT_EQ(FrameChartTime(s, 5008, 1.0), 1008);
  EXPECT_EQ(FrameChartTime(s, 5008, 0.5), 1016);  // play speed 2
  EXPECT_EQ(FrameChartTime(s, 5008, 2.0), 1004);  // play speed 0.5
  EXPECT_EQ(FrameChartTime(s, 6000, 1.0), 1100);  // at most 100 ms past a stalled tick
  EXPECT_EQ(FrameChartTime(s, 4990, 1.0), 1000);  // a frame before the tick never goes back
  s.clockRunning = false;                         // the ready screen: the chart time as set
  EXPECT_EQ(FrameChartTime(s, 5008, 1.0), 1000);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The best score a play is compared with is the one in the chart's high-score file; the
// headless run reads that file and never writes it.
TEST(SnapshotRecords, TheStoredBestReachesTheResultScreenAndTheFileIsNeverWritten) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(testing::TempDir()) / ("kb_snapshot_records_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  test::WriteTestSkin((folder / "prog").string());
  const std::string chart = (folder / "chart.kba").string();
  std::ofstream(chart, std::ios::binary)
      << "TITLE:r\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1111,\n1212,\n#END\n";
  SnapshotArgs args;
  args.path = chart;
  args.times = {9000};
  args.outDir = (folder / "out").string();
  args.showResult = 2;
  args.programDirectory = (folder / "prog").string();
  struct Shown {
    int32_t score = 0;
    uint32_t stored = 0;
    bool mark = false;
  };
  // counting: the play is taken as one that may set records (autoplay never does).
  auto run = [&args](bool counting) {
    std::ostringstream errors;
    std::unique_ptr<HeadlessPlay> play = HeadlessPlay::Start(args, errors);
    Shown shown;
    if (!play) {
      ADD_FAILURE() << errors.str();
      return shown;
    }
    if (counting) play->game().players[0].countsForRecords = 1;
    play->PlayUntil(9000);
    const FrameBuffer& fb = play->Compose(9000);
    EXPECT_EQ(play->game().render.snapshot.playPhase, 3);  // the result is up
    const ResultPlayerLayout& at = play->game().skin.layout.result.player[0];
    shown.score = play->game().players[0].score;
    shown.stored = play->game().render.snapshot.storedHighScore;
    const uint32_t centre = fb.section[static_cast<size_t>(at.newRecordY) * kFrameWidth +
                                       static_cast<size_t>(at.newRecordX)];
    shown.mark = (centre & 0xFFFFFF) == (test::kNewRecordColour & 0xFFFFFF);
    return shown;
  };
  // A first play: nothing stored, no mark.
  const Shown first = run(false);
  ASSERT_GT(first.score, 0);
  EXPECT_EQ(first.stored, 0u);
  EXPECT_FALSE(first.mark);
  // The file already holds this very score for the course (Oni): matching it is no new record.
  const std::string dat = HighScorePath(chart);
  HighScoreTable table;
  table.highScore[3] = static_cast<uint32_t>(first.score);
  ASSERT_TRUE(WriteHighScoreFile(dat, table));
  const Shown same = run(false);
  EXPECT_EQ(same.stored, static_cast<uint32_t>(first.score));
  EXPECT_FALSE(same.mark);
  // A lower best in the file and a play that counts: the records are settled before the result
  // shows, so the new best is this score and the mark shows; the file keeps its bytes.
  table.highScore[3] = static_cast<uint32_t>(first.score - 1);
  ASSERT_TRUE(WriteHighScoreFile(dat, table));
  const std::string before = FileBytes(dat);
  const Shown better = run(true);
  EXPECT_EQ(better.stored, static_cast<uint32_t>(first.score));
  EXPECT_TRUE(better.mark);
  EXPECT_EQ(FileBytes(dat), before);
  if (!HasFailure()) fs::remove_all(folder);
}

// A practice loop's chart times come round again: a frame inside the loop is of the pass
// asked for, and a time the loop never reaches stops as the next pass begins instead of playing
// every pass the tick limit allows.
TEST(SnapshotPractice, AFrameIsOfTheAskedPassEvenWhenTheLoopNeverReachesItsTime) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(testing::TempDir()) / ("kb_snapshot_practice_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  test::WriteTestSkin((folder / "prog").string());
  const std::string chart = (folder / "chart.kba").string();
  std::ofstream(chart, std::ios::binary)
      << "TITLE:p\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1111,\n1111,\n1111,\n1111,\n1111,\n#END\n";
  SnapshotArgs args;
  args.path = chart;
  args.outDir = (folder / "out").string();
  args.programDirectory = (folder / "prog").string();
  args.practiceA = 2;
  args.practiceB = 4;
  args.afterPasses = 1;
  struct Case {
    int32_t at;
    int passes;  // passes finished when the frame is drawn
  };
  for (const Case c : {Case{3000, 1}, Case{9000, 2}}) {
    std::ostringstream errors;
    std::unique_ptr<HeadlessPlay> play = HeadlessPlay::Start(args, errors);
    ASSERT_TRUE(play) << errors.str();
    ASSERT_TRUE(play->game().practiceRun.looping);
    play->PlayUntil(c.at);
    EXPECT_EQ(play->game().practiceRun.passCount, c.passes) << c.at;
  }
  if (!HasFailure()) fs::remove_all(folder);
}

TEST(SnapshotCommandLine, ReadsTheOptionsAndRefusesWhatItCannotUse) {
  auto parse = [](std::vector<std::string> words, SnapshotArgs& a) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream errors;
    return ParseSnapshotArgs(static_cast<int>(argv.size()), argv.data(), a, errors);
  };
  SnapshotArgs a;
  ASSERT_TRUE(parse({"korinbo", "--snapshot", "x.kba", "--at", "4000,-500,4000,0", "--out", "d",
                     "--course", "3", "--players", "2", "--mode", "1", "--auto-level", "-1",
                     "--show-result", "2", "--notedist", "1"},
                    a));
  EXPECT_EQ(a.path, "x.kba");
  EXPECT_EQ(a.times, (std::vector<int32_t>{-500, 0, 4000}));  // sorted, each once
  EXPECT_EQ(a.outDir, "d");
  EXPECT_EQ(a.course, 3);
  EXPECT_EQ(a.players, 2);
  EXPECT_EQ(a.mode, 1);
  EXPECT_EQ(a.autoLevel, -1);
  EXPECT_EQ(a.showResult, 2);
  EXPECT_EQ(a.notedist, 1);
  const std::vector<std::vector<std::string>> bad = {
      {"korinbo", "--snapshot", "x.kba", "--out", "d"},                  // no times
      {"korinbo", "--snapshot", "x.kba", "--at", "1,x", "--out", "d"},   // not a number
      {"korinbo", "--snapshot", "x.kba", "--at", "1,,2", "--out", "d"},  // an empty time
      {"korinbo", "--snapshot", "x.kba", "--at", "1"},                   // no folder
      {"korinbo", "--snapshot", "--at", "1", "--out", "d"},              // no chart
      {"korinbo", "--snapshot", "x.kba", "--at", "1", "--out", "d", "--mode", "3"},
      {"korinbo", "--snapshot", "x.kba", "--at", "99999999999", "--out", "d"},
      {"korinbo", "--snapshot", "x.kba", "--at", "1", "--out", "d", "--show-result", "3"},
      {"korinbo", "--snapshot", "x.kba", "--at", "1", "--out", "d", "--notedist", "3"},
  };
  for (const auto& words : bad) {
    SnapshotArgs b;
    EXPECT_FALSE(parse(words, b)) << words[2] << " " << words.back();
  }
}

}  // namespace
}  // namespace kb
