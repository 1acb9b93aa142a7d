// The select screen driven by scripted keys and time: browsing, genres, sorting, the side
// switch, the course choice, the function keys, leaving, and the demo.
#include "select/select_screen.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "play/high_score.h"
#include "song_tree.h"

namespace kb {
namespace {

using test::SelectTree;

class RecordingHost : public SelectHost {
 public:
  explicit RecordingHost(FakePlatform& platform) : platform_(platform) {}
  void PumpMessagesFor(uint32_t ms) override {
    if (ms) platform_.Sleep(ms);
    if (onPump) onPump();
  }
  void PlayDon() override { ++dons; }
  void PlayKa() override { ++kas; }
  void StartDemo(const SongEntry& e) override {
    demoStarts.push_back({e.path, platform_.TimeGetTime()});
  }
  void StopDemo(bool finalStop) override { stops.push_back(finalStop); }
  bool DemoEnded() override { return std::exchange(demoEnded, false); }
  void DrawFrame(const SelectContext& ctx, uint32_t) override {
    ++frames;
    visited.push_back(ctx.state.current ? ctx.state.current->path : "");
  }

  struct DemoStart {
    std::string path;
    uint32_t time;
  };
  std::function<void()> onPump;
  int dons = 0, kas = 0, frames = 0;
  std::vector<DemoStart> demoStarts;
  std::vector<bool> stops;
  bool demoEnded = false;
  std::vector<std::string> visited;

 private:
  FakePlatform& platform_;
};

class SelectScreenTest : public SelectTree {
 protected:
  void SetUp() override {
    SelectTree::SetUp();
    options_.Framerate = 125;  // 8 ms a loop
    options_.SongSelect = 1;
    options_.Windowmode = 2;
    platform_.now = 1000;
  }

  SelectContext Context() { return ContextFor(host_, "Korinbo Ver.2.92"); }
  std::string Run() {
    quit_ = 0;  // a visit after an Escape
    SelectContext ctx = Context();
    return Keep(SelectSong(ctx));
  }

  // Key presses at times measured from now.
  void Press(int key, uint32_t at, uint32_t holdMs = 30) {
    const uint32_t t = platform_.now + at;
    platform_.At(t, [this, key] { platform_.SetKeyDown(key, true); });
    platform_.At(t + holdMs, [this, key] { platform_.SetKeyDown(key, false); });
  }
  void EscapeAt(uint32_t at) { Press(vk::Escape, at, 50); }
  std::string Relative(const std::string& path) const { return path.substr(dir_.size() + 1); }
  std::string Current() const { return state_.current ? Relative(state_.current->path) : ""; }

  RecordingHost host_{platform_};
};

const char kFourCourses[] =
    "TITLE:four\nCOURSE:Easy\nLEVEL:2\n#START\n#END\nCOURSE:Normal\nLEVEL:4\n#START\n#END\n"
    "COURSE:Hard\nLEVEL:6\n#START\n#END\nCOURSE:Oni\nLEVEL:8\n#START\n#END\n";

TEST_F(SelectScreenTest, ASingleCourseChartIsDecidedByOnePressForBothPlayers) {
  Chart("a.kba", "single", 7);  // Oni only
  BuildList();
  playerCount_ = 2;
  course_ = {0, 0};
  Press(vk::Space, 50);
  const uint32_t start = platform_.now;
  EXPECT_EQ(Run(), Path("a.kba"));
  EXPECT_EQ(course_[0], 3);
  EXPECT_EQ(course_[1], 3);
  // The decision waits 150 ms for the closing wipe.
  EXPECT_GE(platform_.now - start, 50u + 150u);
  EXPECT_LT(platform_.now - start, 50u + 150u + 20u);
  EXPECT_EQ(stageSong_.path, Path("a.kba"));
  EXPECT_EQ(stageSong_.title, "single");
  EXPECT_EQ(state_.phase, kPhaseDecided);
}

TEST_F(SelectScreenTest, TwoPlayersAndFourCoursesTakeThreeDecisions) {
  Write("four.kba", kFourCourses);
  BuildList();
  playerCount_ = 2;
  Press(vk::Space, 50);   // phase 1, player 1 on Easy
  Press(vk::Down, 150);   // player 1: Normal
  Press(vk::Space, 250);  // player 2 asked, on Easy
  Press(vk::Down, 350);   // player 2: Normal
  Press(vk::Down, 450);   // player 2: Hard
  Press(vk::Space, 550);  // decided
  EXPECT_EQ(Run(), Path("four.kba"));
  EXPECT_EQ(course_[0], 1);
  EXPECT_EQ(course_[1], 2);
}

// P decides the course as Space does, for a practice play; Space chooses a play as it is.
struct DecideKeyCase {
  int key;
  bool practice;
};
class DecideKeyTest : public SelectScreenTest,
                      public ::testing::WithParamInterface<DecideKeyCase> {};

TEST_P(DecideKeyTest, PDecidesTheCourseForPracticeAndSpaceForPlay) {
  const DecideKeyCase c = GetParam();
  Write("four.kba", kFourCourses);
  BuildList();
  Press(vk::Space, 50);  // the course choice, on Easy
  Press(vk::Down, 150);  // Normal
  Press(c.key, 250);
  EXPECT_EQ(Run(), Path("four.kba"));
  EXPECT_EQ(outcome_, SelectOutcome::Chosen);
  EXPECT_EQ(course_[0], 1);
  EXPECT_EQ(practice_, c.practice);
}

INSTANTIATE_TEST_SUITE_P(Keys, DecideKeyTest,
                         ::testing::Values(DecideKeyCase{'P', true},
                                           DecideKeyCase{vk::Space, false}));

TEST_F(SelectScreenTest, PBrowsingTheListChoosesNothing) {
  Write("four.kba", kFourCourses);
  BuildList();
  Press('P', 50);
  EscapeAt(300);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(outcome_, SelectOutcome::Left) << "P acts only on the course choice";
  EXPECT_FALSE(practice_);
}

TEST_F(SelectScreenTest, BothCursorKeysCancelTheChoiceUntilBothAreReleased) {
  Write("four.kba", kFourCourses);
  Chart("z.kba", "other");
  BuildList();
  Press(vk::Space, 50);
  const uint32_t t = platform_.now;
  platform_.At(t + 150, [&] { platform_.SetKeyDown(vk::Up, true); });
  platform_.At(t + 160, [&] { platform_.SetKeyDown(vk::Down, true); });
  int phaseAfterCancel = -1;
  std::string entryWhileBlocked;
  platform_.At(t + 300, [&] {
    phaseAfterCancel = state_.phase;
    platform_.SetKeyDown(vk::Up, false);  // Down still held: blocked, no move, no repeat
  });
  platform_.At(t + 900, [&] {
    entryWhileBlocked = Current();
    platform_.SetKeyDown(vk::Down, false);
  });
  EscapeAt(1000);
  Run();
  EXPECT_EQ(phaseAfterCancel, kPhaseBrowse);
  // The Up press moved once (in phase 1 it moved the course); nothing moved while blocked.
  EXPECT_EQ(entryWhileBlocked, "four.kba");
  EXPECT_EQ(state_.cursorRow, 0);
}

TEST_F(SelectScreenTest, HoldingDownRepeatsAfterFourHundredMsThenEveryHundred) {
  // Appended rather than "s" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
  for (int i = 0; i < 30; ++i)
    Chart(std::string("s").append(std::to_string(100 + i)) + ".kba", "t");
  BuildList();
  std::vector<uint32_t> moveTimes;
  const SongEntry* last = nullptr;
  host_.onPump = [&] {
    if (state_.current != last && last) moveTimes.push_back(platform_.now);
    last = state_.current;
  };
  const uint32_t t0 = platform_.now + 20;
  platform_.At(t0, [&] { platform_.SetKeyDown(vk::Down, true); });
  platform_.At(t0 + 1000, [&] { platform_.SetKeyDown(vk::Down, false); });
  EscapeAt(1100);
  Run();
  ASSERT_GE(moveTimes.size(), 6u);
  EXPECT_LT(moveTimes[0] - t0, 20u);
  // The first repeat comes a little over 400 ms after the press ...
  EXPECT_GT(moveTimes[1] - moveTimes[0], 400u);
  EXPECT_LT(moveTimes[1] - moveTimes[0], 420u);
  // ... then one about every 100 ms: 1 + 1 + 5 or 6 moves in the held second.
  for (size_t i = 2; i < moveTimes.size(); ++i) {
    EXPECT_GT(moveTimes[i] - moveTimes[i - 1], 100u) << i;
    EXPECT_LT(moveTimes[i] - moveTimes[i - 1], 120u) << i;
  }
  EXPECT_LE(moveTimes.size(), 8u);
}

TEST_F(SelectScreenTest, ADoublePressOfRightChangesTheSortOnlyWithin500Ms) {
  Genre("G", "");
  Chart("G/a.kba", "b");
  Chart("G/b.kba", "a");
  BuildList();
  Press(vk::Right, 50);
  Press(vk::Right, 650);  // 600 ms apart: nothing
  std::string messageAfterSlow;
  platform_.At(platform_.now + 700, [&] { messageAfterSlow = state_.optionMessage; });
  Press(vk::Right, 1300);
  Press(vk::Right, 1500);  // 200 ms after the one before: FileName -> Level
  EscapeAt(1600);
  Run();
  EXPECT_EQ(messageAfterSlow, "");
  EXPECT_EQ(list_.sortMode, 1);
  EXPECT_EQ(state_.optionMessage, "Sort : Level");
  // Left twice goes back.
  Press(vk::Left, 50);
  Press(vk::Left, 200);
  EscapeAt(300);
  Run();
  EXPECT_EQ(list_.sortMode, 0);
  EXPECT_EQ(state_.optionMessage, "Sort : FileName");
}

TEST_F(SelectScreenTest, TwentyAlternatingMovesSwitchTheSide) {
  Chart("a.kba", "both");
  Write("b.kba", "TITLE:normal\nSIDE:Normal\n");
  Write("c.kba", "TITLE:ex\nSIDE:Ex\n");
  Chart("d.kba", "both too");
  BuildList();
  EXPECT_EQ(state_.side, 1);
  // Down, then Up/Down alternating: the 20th alternation is the 21st move.
  for (int i = 0; i < 21; ++i) Press(i % 2 ? vk::Up : vk::Down, 50 + 60 * i);
  std::vector<std::string> seen;
  platform_.At(platform_.now + 1400, [&] { platform_.SetKeyDown(vk::Down, true); });
  EscapeAt(2600);
  host_.onPump = [&] {
    if (seen.empty() || seen.back() != Current()) seen.push_back(Current());
  };
  Run();
  EXPECT_EQ(state_.side, 2);
  EXPECT_EQ(state_.optionMessage, "SIDE : Ex");
  // Held down after the switch: the Normal-only chart never comes again.
  const auto after = std::find(seen.begin() + 20, seen.end(), "c.kba");
  ASSERT_NE(after, seen.end());
  EXPECT_EQ(std::find(after, seen.end(), "b.kba"), seen.end());
}

TEST_F(SelectScreenTest, MovingPastTheLastVisibleEntryWrapsToTheFirst) {
  Chart("a.kba", "a");
  Genre("G", "");
  Chart("G/in.kba", "hidden while closed");
  Chart("z.kba", "z");
  BuildList();
  Press(vk::Down, 50);   // G
  Press(vk::Down, 150);  // z
  std::string atEnd;
  platform_.At(platform_.now + 200, [&] { atEnd = Current(); });
  Press(vk::Down, 250);  // wraps to a
  Press(vk::Up, 350);    // back to z
  std::string afterUp;
  platform_.At(platform_.now + 400, [&] { afterUp = Current(); });
  EscapeAt(500);
  Run();
  EXPECT_EQ(atEnd, "z.kba");
  EXPECT_EQ(afterUp, "z.kba");
}

TEST_F(SelectScreenTest, DecideOpensAGenreAndBothCursorKeysCloseIt) {
  Genre("G", "");
  Genre("G/Inner", "");
  Chart("G/a.kba", "a");
  Chart("G/Inner/b.kba", "b");
  BuildList();
  const SongEntry* g = Find(list_, "G");
  Press(vk::Space, 50);  // open G
  Press(vk::Down, 150);  // into G
  std::string inside;
  bool openMeanwhile = false;
  platform_.At(platform_.now + 200, [&] {
    inside = Current();
    openMeanwhile = g->open != 0;
  });
  platform_.At(platform_.now + 300, [&] {
    platform_.SetKeyDown(vk::Up, true);
    platform_.SetKeyDown(vk::Down, true);
  });
  platform_.At(platform_.now + 400, [&] {
    platform_.SetKeyDown(vk::Up, false);
    platform_.SetKeyDown(vk::Down, false);
  });
  EscapeAt(500);
  Run();
  EXPECT_TRUE(openMeanwhile);
  EXPECT_EQ(inside, "G/Inner");
  EXPECT_EQ(g->open, 0);
  // The cursor stands on the folder of the genre it was in.
  EXPECT_EQ(Current(), "G");
}

TEST_F(SelectScreenTest, BackFromAStageTheCurrentEntryRereadsItsHighScore) {
  Chart("a.kba", "a");
  Chart("b.kba", "b");
  BuildList();
  state_.current = const_cast<SongEntry*>(Find(list_, "b.kba"));
  stageSong_ = *state_.current;  // the stage just played b and wrote its record
  HighScoreTable table;
  table.highScore[3] = 777;
  ASSERT_TRUE(WriteHighScoreFile(Path("b.dat"), table));
  EscapeAt(100);
  Run();
  EXPECT_EQ(Current(), "b.kba");
  EXPECT_EQ(state_.current->highScore[3], 777u);
  // A first visit starts on the first song instead.
  SelectScreenState fresh;
  state_ = fresh;
  state_.current = nullptr;
  stageSong_ = SongEntry{};
  EscapeAt(100);
  Run();
  EXPECT_EQ(Current(), "a.kba");
}

TEST_F(SelectScreenTest, EscapeLeavesWithNoPathAndEndsTheProgram) {
  Chart("a.kba", "a");
  BuildList();
  EscapeAt(100);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(outcome_, SelectOutcome::Left);
}

// Tab leaves for the assignment screen; coming back from it, the cursor is where it was.
TEST_F(SelectScreenTest, TabLeavesForTheAssignmentScreenAndTheCursorWaitsForTheReturn) {
  Chart("a.kba", "a");
  Chart("b.kba", "b");
  BuildList();
  Press(vk::Down, 50);
  Press(vk::Tab, 150);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(outcome_, SelectOutcome::Assign);
  EXPECT_EQ(Current(), "b.kba");
  EscapeAt(100);
  SelectContext back = Context();
  back.choice.outcome = SelectOutcome::Assign;
  Keep(SelectSong(back));
  EXPECT_EQ(Current(), "b.kba");
}

TEST_F(SelectScreenTest, ADroppedFileEndsTheScreenWithItsPath) {
  Chart("a.kba", "a");
  BuildList();
  platform_.At(platform_.now + 100, [&] { pending_ = "/some/dropped.kba"; });
  EXPECT_EQ(Run(), "/some/dropped.kba");
  EXPECT_EQ(outcome_, SelectOutcome::Dropped);
}

TEST_F(SelectScreenTest, TheDemoStartsAfter200MsOfRestAndNeverForMp3) {
  Write("a.kba", "TITLE:a\nWAVE:a.ogg\nDEMOSTART:1\n");
  Write("b.kba", "TITLE:b\nWAVE:b.mp3\n");
  Write("c.kba", "TITLE:c\nWAVE:c.wav\n");
  BuildList();
  options_.PlaySongDemo = 1;
  const uint32_t entered = platform_.now;
  Press(vk::Down, 400, 100);  // to b (mp3): stops a's demo
  Press(vk::Down, 1000, 30);  // to c (wav)
  platform_.At(entered + 1600, [&] { host_.demoEnded = true; });
  EscapeAt(1900);
  Run();
  ASSERT_EQ(host_.demoStarts.size(), 3u);
  EXPECT_EQ(Relative(host_.demoStarts[0].path), "a.kba");
  EXPECT_GE(host_.demoStarts[0].time - entered, 200u);
  EXPECT_LT(host_.demoStarts[0].time - entered, 215u);
  // c: 200 ms after the key was last seen held (it was held from 1000 to 1030), then again
  // when the WAV demo ended.
  EXPECT_EQ(Relative(host_.demoStarts[1].path), "c.kba");
  EXPECT_GE(host_.demoStarts[1].time - (entered + 1000), 215u);
  EXPECT_LT(host_.demoStarts[1].time - (entered + 1000), 245u);
  EXPECT_EQ(Relative(host_.demoStarts[2].path), "c.kba");
  EXPECT_GE(host_.demoStarts[2].time, entered + 1600);
  // Stopped by the move away from a, and finally on leaving.
  EXPECT_EQ(host_.stops, (std::vector<bool>{false, true}));
  EXPECT_EQ(host_.kas, 2);
}

TEST_F(SelectScreenTest, F5TogglesPlayersOnlyWhileBrowsingInTheScoreStripWindow) {
  Write("four.kba", kFourCourses);
  BuildList();
  Press(vk::F5, 50);
  Press(vk::Space, 150);  // phase 1
  Press(vk::F5, 250);     // ignored
  EscapeAt(400);
  Run();
  EXPECT_EQ(playerCount_, 2);
  EXPECT_EQ(state_.optionMessage, "PlayStyle : Double");
  options_.Windowmode = 0;
  Press(vk::F5, 50);
  EscapeAt(200);
  Run();
  EXPECT_EQ(playerCount_, 2);
}

TEST_F(SelectScreenTest, FunctionKeysCycleTheirOptions) {
  Chart("a.kba", "a");
  BuildList();
  playerCount_ = 2;
  std::vector<std::string> messages;
  for (int i = 0; i < 4; ++i) {
    Press(vk::F1, 50 + 100 * i);
    platform_.At(platform_.now + 100 + 100 * i, [&] { messages.push_back(state_.optionMessage); });
  }
  Press(vk::F2, 500);
  Press(vk::F4, 600);
  Press(vk::F6, 700);
  EscapeAt(800);
  Run();
  EXPECT_EQ(messages, (std::vector<std::string>{"AutoPlay : ON", "AutoPlay : 1P Auto",
                                                "AutoPlay : 2P Auto", "AutoPlay : OFF"}));
  EXPECT_EQ(options_.KeyAction, 1);
  EXPECT_EQ(players_[0].gaugeMode, 1);
  EXPECT_EQ(players_[1].gaugeMode, 1);
  EXPECT_TRUE(stable_);
  EXPECT_EQ(state_.optionMessage, "SCORE : Stable");
}

TEST_F(SelectScreenTest, VerticalModeTurnsTheArrowKeys) {
  Write("four.kba", kFourCourses);
  Chart("z.kba", "z");
  BuildList();
  options_.SongSelect = 2;
  Press(vk::Right, 50);  // next entry
  std::string moved;
  platform_.At(platform_.now + 100, [&] { moved = Current(); });
  Press(vk::Left, 150);   // previous entry: four.kba
  Press(vk::Space, 250);  // Easy
  Press(vk::Right, 350);  // in vertical mode the course keys swap: previous course (Oni)
  Press(vk::Space, 450);
  EXPECT_EQ(Run(), Path("four.kba"));
  EXPECT_EQ(moved, "z.kba");
  EXPECT_EQ(course_[0], 3);
}

}  // namespace
}  // namespace kb
