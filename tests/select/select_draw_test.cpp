// Frames of the select screen: background or black, level texts, stars, clear marks, the
// score-strip-less layout and vertical mode. Every frame is also written as a PNG.
#include "select/select_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fake/fake_platform.h"
#include "png_fixture.h"
#include "select/select_paint.h"
#include "song_tree.h"

namespace kb {
namespace {

using test::SelectTree;

constexpr uint32_t kGoldText = 0xFFC933;
constexpr uint32_t kBadgeFill = 0x3A2A4A;
constexpr uint32_t kP1 = 0xE8412F, kP2 = 0x2F8FE8;

void SaveFrame(const FrameBuffer& fb, const std::string& name) {
  std::filesystem::create_directories(KB_FRAME_DIR);
  const std::string path = std::string(KB_FRAME_DIR) + "/" + name + ".png";
  ASSERT_TRUE(test::WriteRgbaPng(path, fb.width, fb.height, [&](int x, int y) {
    return 0xFF000000u | (fb.section[static_cast<size_t>(y) * fb.width + x] & 0xFFFFFFu);
  })) << path;
}

// A picture of five frames side by side, each one solid colour.
void WriteClearMark(const std::string& path, const std::array<uint32_t, 5>& colours) {
  test::WriteRgbaPng(path, 100, 16,
                     [&](int x, int) { return 0xFF000000u | (colours[x / 20] & 0xFFFFFFu); });
}

class SelectDrawTest : public SelectTree {
 protected:
  void SetUp() override {
    SelectTree::SetUp();
    options_.SongSelect = 1;
    options_.Windowmode = 2;
    options_.Showscore = 1;
    LoadLanguage(dir_, "japanese", texts_);
    CreateFrameBuffer(fb_, 384);
    platform_.now = 5000;
  }
  void Build() {
    BuildList();
    SearchPaths paths;
    paths.programDirectory = dir_;
    LoadSelectArt(art_, paths, platform_, "");
  }
  void Draw(const std::string& name, const std::string& current) {
    state_.current = const_cast<SongEntry*>(Find(list_, current));
    ASSERT_NE(state_.current, nullptr) << current;
    SelectContext ctx = ContextFor(host_, "");
    ctx.helpLineCp932 = helpLine_;
    // Long after the opening wipe.
    state_.decisionTime = platform_.now - 2000;
    DrawSelectFrame(fb_, art_, ctx, platform_.now);
    SaveFrame(fb_, name);
  }
  uint32_t At(int x, int y) const {
    return fb_.section[static_cast<size_t>(y) * fb_.width + x] & 0xFFFFFF;
  }
  int Lit(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(fb_.height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(fb_.width, x1); ++x) n += At(x, y) != 0;
    return n;
  }
  // The current entry's row centre in horizontal mode with the score strip.
  int CurrentCentre() const { return 384 / 2 - 16; }

  class NoHost : public SelectHost {
    void PumpMessagesFor(uint32_t) override {}
  } host_;
  SelectArt art_;
  FrameBuffer fb_;
  std::string helpLine_;  // the key help the program would give (CP932)
};

const char kTwoCourses[] =
    "TITLE:Two courses\nSUBTITLE:--by someone\nCOURSE:Hard\nLEVEL:6\n#START\n#END\n"
    "COURSE:Oni\nLEVEL:8\n#START\n#BRANCHSTART\n#END\n";

TEST_F(SelectDrawTest, WithoutABackgroundTheListIsDrawnOnBlack) {
  Write("a.kba", kTwoCourses);
  Chart("b.kba", "Second", 4);
  Write("c.kba", "TITLE:Easy only\nCOURSE:Easy\nLEVEL:3\n#START\n");
  Build();
  Draw("horizontal_plain", "a.kba");
  EXPECT_EQ(At(511, 383), 0u);
  EXPECT_EQ(At(300, 5), 0u);
  const int c = CurrentCentre();
  EXPECT_GT(Lit(25, c - 8, 200, c + 8), 20) << "the title";
  // Two course rows below it, the stars of the first (Hard, 6 of 8) at 245 + 18k.
  const int hardRow = c + 22;
  for (int k = 0; k < 8; ++k)
    EXPECT_GT(Lit(245 + 18 * k, hardRow - 8, 260 + 18 * k, hardRow + 8), 0);
  EXPECT_EQ(Lit(245 + 18 * 8, hardRow - 8, 245 + 18 * 10, hardRow + 8), 0);
  // The entries after: b (Oni 4) shows its level on its row, c (no Oni) shows none.
  const int bRow = c + 22 * 3, cRow = c + 22 * 4;
  EXPECT_GT(Lit(400, bRow - 8, 512, bRow + 8), 0);
  EXPECT_GT(Lit(25, cRow - 8, 200, cRow + 8), 0) << "c's title";
  EXPECT_EQ(Lit(400, cRow - 8, 512, cRow + 8), 0);
}

TEST_F(SelectDrawTest, GenreBarsTakeTheGenreColoursAndPlainOnesTheDefault) {
  Genre("Rock", "GenreName=Rock\nGenreColor=#C02020\nFontColor=#FFFFFF\n");
  Genre("Plain", "GenreColor=C02020\n");
  Write("Rock/a.kba", kTwoCourses);
  Chart("Rock/b.kba", "Second", 4);
  Chart("Plain/c.kba", "Third", 2);
  Build();
  const_cast<SongEntry*>(Find(list_, "Rock"))->open = 1;
  Draw("genres", "Rock/a.kba");
  const int c = CurrentCentre();
  // The current chart's bar starts at 10 x indent 1 + 2, filled with the genre colour.
  EXPECT_EQ(At(14, c + 5), 0xC02020u);
  EXPECT_EQ(At(11, c + 5), 0u);
  // Its outline: the font colour's channels x 0.4.
  EXPECT_EQ(At(12, c + 5), Rgb(102, 102, 102));
  // The Rock folder one row above, at indent 0; Plain (no '#') above it in #222222.
  EXPECT_EQ(At(5, c - 22 + 5), 0xC02020u);
  EXPECT_EQ(At(5, c - 44 + 5), 0x222222u);
  // The stars of the last course row stay on top of its box.
  const int oniRow = c + 44;
  EXPECT_NE(At(250, oniRow), 0xC02020u);
  int white = 0;
  for (int y = oniRow - 8; y < oniRow + 8; ++y)
    for (int x = 245; x < 261; ++x) white += At(x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 10);
}

// A solid picture of the given size.
void WriteSolid(const std::string& path, int w, int h, uint32_t colour) {
  test::WriteRgbaPng(path, w, h, [colour](int, int) { return 0xFF000000u | (colour & 0xFFFFFFu); });
}

TEST_F(SelectDrawTest, TheBackgroundTheOptionMessageForASecondAndTheDecision) {
  Chart("a.kba", "a", 7);
  std::filesystem::create_directories(dir_ + "/img");
  WriteSolid(dir_ + "/img/songselectbg.png", 512, 384, 0x102030);
  Build();
  state_.optionMessage = "Sort : Level";
  state_.optionMessageTime = platform_.now - 500;
  Draw("background_message", "a.kba");
  EXPECT_EQ(At(511, 383), 0x102030u);
  auto messageLit = [&] {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 100; ++x) n += At(x, y) != 0x102030u;
    return n;
  };
  EXPECT_GT(messageLit(), 20);
  state_.optionMessageTime = platform_.now - 1000;
  Draw("background_message_gone", "a.kba");
  EXPECT_EQ(messageLit(), 0);
  // A background of another size is not used.
  WriteSolid(dir_ + "/img/songselectbg.png", 256, 192, 0x102030);
  SearchPaths paths;
  paths.programDirectory = dir_;
  SelectArt other;
  LoadSelectArt(other, paths, platform_, "");
  EXPECT_EQ(other.background.pixels, nullptr);
}

// With the default skin's row tab the screen takes our own look: dark bars lined in the genre's
// colour with its tab, a gold frame round the current entry, cream outlined titles, gold stars,
// the option message as a badge and a line of the keys at the bottom; the vertical columns
// start below the header.
TEST_F(SelectDrawTest, TheRowTabBringsOurOwnLook) {
  Genre("Rock", "GenreName=Rock\nGenreColor=#3050A0\nFontColor=#C02020\n");
  Write("Rock/a.kba", kTwoCourses);
  Chart("Rock/b.kba", "Second", 4);
  std::filesystem::create_directories(dir_ + "/img");
  WriteSolid(dir_ + "/img/songselectrow.png", 20, 14, 0xFFFFFF);
  Build();
  ASSERT_NE(art_.rowTab.pixels, nullptr);
  const_cast<SongEntry*>(Find(list_, "Rock"))->open = 1;
  state_.optionMessage = "AutoPlay : ON";
  state_.optionMessageTime = platform_.now - 500;
  helpLine_ = "Up/Down:Choose   Space:Decide   Tab:Keys   P:Practice   Esc:Quit";
  Draw("own_look", "Rock/a.kba");
  const int c = CurrentCentre();
  auto count = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
    return n;
  };
  // The current bar (indent 1, from x 12): gold outside, the genre's line inside, dark within.
  EXPECT_EQ(At(11, c + 5), 0xFFC933u);
  EXPECT_EQ(At(13, c + 5), 0x3050A0u);
  EXPECT_EQ(At(300, c - 6), 0x2A2136u);
  // The genre's tab (the white picture tinted, a step short by the blend) before the title.
  const uint32_t tab = At(24, c);
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>((tab >> shift) & 0xFF), (0x3050A0 >> shift) & 0xFF, 4) << tab;
  // The title in cream, not the genre's font colour, over the dark outline.
  EXPECT_GT(count(40, c - 8, 200, c + 8, 0xFFF6E8), 20);
  EXPECT_EQ(count(40, c - 8, 200, c + 8, 0xC02020), 0);
  EXPECT_GT(count(40, c - 8, 200, c + 8, 0x1B1420), 20);
  // Hard 6 of 8: gold stars on the first course row; its level text at the right end, in cream
  // while the course has no best score (short of the current entry's gold frame).
  EXPECT_GT(count(245, c + 22 - 8, 245 + 18 * 6, c + 22 + 8, 0xFFC933), 30);
  EXPECT_GT(count(440, c + 22 - 8, 505, c + 22 + 8, 0xFFF6E8), 20);
  EXPECT_EQ(count(440, c + 22 - 8, 505, c + 22 + 8, 0xFFC933), 0);
  // The badge and the key line.
  EXPECT_GT(count(2, 34, 120, 54, 0x3A2A4A), 100);
  EXPECT_GT(count(0, 384 - 18, 512, 384, 0xFFF6E8), 30);
  EXPECT_GT(count(0, 384 - 18, 512, 384, 0x1B1420), 2000);
  // A best score on Oni replaces that row's level text with the score in gold.
  const_cast<SongEntry*>(Find(list_, "Rock/a.kba"))->highScore[3] = 987654;
  Draw("own_look_best", "Rock/a.kba");
  EXPECT_GT(count(440, c + 44 - 8, 505, c + 44 + 8, 0xFFC933), 10);
  EXPECT_EQ(count(440, c + 44 - 8, 505, c + 44 + 8, 0xFFF6E8), 0);
  EXPECT_GT(count(440, c + 22 - 8, 505, c + 22 + 8, 0xFFF6E8), 20) << "Hard keeps its level";
  // Vertical: no column reaches into the header's 34 rows.
  options_.SongSelect = 2;
  Draw("own_look_vertical", "Rock/a.kba");
  EXPECT_EQ(count(0, 0, 512, 34, 0x2A2136), 0);
  EXPECT_GT(count(0, 34, 512, 384 - 20, 0x2A2136), 1000);
}

// Our own look with its course symbols: a symbol before each course row's name, the clear mark
// beside the best score after the stars, a collapsed chart's level with its course's symbol
// (its highest course when it lacks the first player's), the players as badges and what stays
// switched on as badges in the header. A skin without the row tab draws none of it.
TEST_F(SelectDrawTest, OurOwnLookMarksCoursesScoresPlayersAndStatus) {
  Write("a.kba", kTwoCourses);
  Chart("b.kba", "Oni only", 4);
  Write("c.kba", "TITLE:Easy only\nCOURSE:Easy\nLEVEL:3\n#START\n");
  std::filesystem::create_directories(dir_ + "/img");
  const std::array<uint32_t, 6> symbol = {0x110000, 0x220000, 0x330000,
                                          0x440000, 0x550000, 0x660000};
  test::WriteRgbaPng(dir_ + "/img/songselectcourse.png", 108, 18,
                     [&](int x, int) { return 0xFF000000u | symbol[x / 18]; });
  const std::array<uint32_t, 5> mark = {0x000011, 0x000022, 0x000033, 0x000044, 0x000055};
  WriteClearMark(dir_ + "/img/clearmark.png", mark);
  auto count = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
    return n;
  };
  const int c = CurrentCentre();
  const int hardRow = c + 22, oniRow = c + 44, bRow = c + 66, cRow = c + 88;
  course_[0] = 0;  // Easy: b lacks it, c has it
  Build();
  SongEntry& a = *const_cast<SongEntry*>(Find(list_, "a.kba"));
  a.highScore[3] = 1234567;
  a.highScoreMark[3] = 4;
  // Without the row tab: the plain rows, the mark at 80, no symbols, no level for b.
  Draw("plain_with_symbols", "a.kba");
  EXPECT_EQ(At(85, oniRow), mark[4]);
  for (uint32_t colour : symbol) EXPECT_EQ(count(0, 0, 512, 384, colour), 0) << colour;
  EXPECT_EQ(Lit(380, bRow - 8, 512, bRow + 8), 0);

  WriteSolid(dir_ + "/img/songselectrow.png", 20, 14, 0xFFFFFF);
  art_ = SelectArt{};
  Build();
  SongEntry& own = *const_cast<SongEntry*>(Find(list_, "a.kba"));
  own.highScore[3] = 1234567;
  own.highScoreMark[3] = 4;
  Draw("own_symbols", "a.kba");
  // The symbols of Hard and Oni at 102, before the names at 125.
  EXPECT_EQ(At(111, hardRow), symbol[2]);
  EXPECT_EQ(At(111, oniRow), symbol[3]);
  // The marks after the star places: Hard never played (frame 0), Oni a full combo, none at 80;
  // Oni's best score in gold right of its mark.
  EXPECT_EQ(At(435, hardRow), mark[0]);
  EXPECT_EQ(At(435, oniRow), mark[4]);
  EXPECT_NE(At(85, oniRow), mark[4]);
  EXPECT_GT(count(448, oniRow - 8, 505, oniRow + 8, kGoldText), 20);
  // b shows its Oni level with Oni's symbol, c its Easy level with Easy's.
  EXPECT_GT(count(380, bRow - 9, 450, bRow + 9, symbol[3]), 100);
  EXPECT_GT(count(450, bRow - 8, 512, bRow + 8, 0xFFF6E8), 10);
  EXPECT_GT(count(380, cRow - 9, 450, cRow + 9, symbol[0]), 100);
  // Nothing stays switched on: no badge in the header.
  EXPECT_EQ(count(0, 0, 200, 30, kBadgeFill), 0);

  // Two players choosing, player 2 asked, with autoplay and the hard gauge: P1 on Oni, P2 on
  // Hard as badges in their colours, the cursor on P2's course in gold, no clear marks.
  playerCount_ = 2;
  course_ = {3, 2};
  players_[0].autoplay = 1;
  players_[0].gaugeMode = 1;
  state_.phase = kPhaseCourse;
  state_.askedPlayer = 1;
  Draw("own_two_players", "a.kba");
  EXPECT_GT(count(18, oniRow - 8, 38, oniRow + 9, kP1), 60);
  EXPECT_EQ(count(18, hardRow - 8, 58, hardRow + 9, kP1), 0);
  EXPECT_GT(count(38, hardRow - 8, 58, hardRow + 9, kP2), 60);
  // The thin cursor is mostly the text's blend: count the pixels near gold.
  auto goldish = [&](int y0) {
    int n = 0;
    for (int y = y0 - 8; y < y0 + 8; ++y)
      for (int x = 78; x < 100; ++x) {
        const uint32_t v = At(x, y);
        n += (v >> 16) > 0xC0 && ((v >> 8) & 0xFF) > 0x90 && (v & 0xFF) < 0x70;
      }
    return n;
  };
  EXPECT_GT(goldish(hardRow), 6);
  EXPECT_EQ(goldish(oniRow), 0);
  EXPECT_NE(At(435, oniRow), mark[4]);
  // "1Pオート", "ふたりで" and "ハード": three badges side by side in the header.
  // Each badge crosses the header's middle row at its two gold edges.
  EXPECT_EQ(count(0, 14, 300, 15, kGoldText), 6);
  EXPECT_GT(count(0, 0, 250, 30, kBadgeFill), 300);
  EXPECT_GT(count(0, 0, 250, 30, 0xFFF6E8), 15) << "their cream words";
}

// Every message the screen's keys set reads in our own look's words (not the ASCII of the
// message); one it does not know shows as it is.
TEST(SelectOwnWords, EveryOptionMessageHasWords) {
  const char* messages[] = {"AutoPlay : ON",      "AutoPlay : OFF",      "AutoPlay : 1P Auto",
                            "AutoPlay : 2P Auto", "PlayStyle : Double",  "PlayStyle : Single",
                            "NormaGauge : Hard",  "NormaGauge : Normal", "KeyAction : Anytime",
                            "KeyAction : Active", "SCORE : Stable",      "SCORE : Stepwise",
                            "SIDE : Ex",          "SIDE : Normal",       "Sort : FileName",
                            "Sort : Level",       "Sort : SongTitle"};
  std::vector<std::string> seen;
  for (const char* m : messages) {
    const std::string words = select::OwnOptionWords(m);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](char c) { return c & 0x80; }))
        << m << " -> " << words;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), words), 0) << m << " shares its words";
    seen.push_back(words);
  }
  EXPECT_EQ(select::OwnOptionWords("Speed : x2"), "Speed : x2");
}

TEST_F(SelectDrawTest, OnceDecidedTheFrameTurnsBlackAfterTheDelay) {
  Chart("a.kba", "a", 7);
  Build();
  state_.current = const_cast<SongEntry*>(Find(list_, "a.kba"));
  SelectContext ctx = ContextFor(host_, "");
  state_.phase = kPhaseDecided;
  state_.decisionTime = platform_.now;
  DrawSelectFrame(fb_, art_, ctx, platform_.now + 50);  // the closing wipe runs
  EXPECT_GT(Lit(0, 0, 512, 384), 0);
  DrawSelectFrame(fb_, art_, ctx, platform_.now + 150);
  EXPECT_EQ(Lit(0, 0, 512, 384), 0);
}

TEST_F(SelectDrawTest, FilledStarsCountThePlacesUpToTheLevel) {
  Write("Songs/s5.kba", "TITLE:five\nCOURSE:Oni\nLEVEL:5\n#START\n");
  Write("Songs/s6.kba", "TITLE:six\nCOURSE:Oni\nLEVEL:6\n#START\n");
  Write("Songs/s8.kba", "TITLE:eight\nCOURSE:Oni\nLEVEL:8\n#START\n");
  Write("course.kbc",
        "TITLE:Course\nCOURSE:Oni\nSONG:Songs/s5.kba\nSONG:Songs/s6.kba\n"
        "SONG:Songs/s8.kba\n");
  Build();
  Draw("course_file", "course.kbc");
  // The average 6.33 rounds to 6: places 0-5 filled, 6-9 hollow (fewer lit pixels).
  const int row = CurrentCentre() + 22;
  std::vector<int> lit;
  for (int k = 0; k < 10; ++k) lit.push_back(Lit(245 + 18 * k, row - 8, 261 + 18 * k, row + 8));
  for (int k = 1; k < 6; ++k) EXPECT_EQ(lit[k], lit[0]) << k;
  for (int k = 6; k < 10; ++k) EXPECT_LT(lit[k], lit[0]) << k;
  EXPECT_GT(lit[9], 0);
}

TEST_F(SelectDrawTest, TheClearMarkFrameFollowsTheHighScoreMark) {
  Write("a.kba", "TITLE:marked\nCOURSE:Oni\nLEVEL:7\n#START\n");
  std::filesystem::create_directories(dir_ + "/img");
  WriteClearMark(dir_ + "/img/clearmark.png", {0x101010, 0x202020, 0x30C030, 0x404040, 0x505050});
  Build();
  const_cast<SongEntry*>(Find(list_, "a.kba"))->highScoreMark[3] = 2;
  const_cast<SongEntry*>(Find(list_, "a.kba"))->highScore[3] = 654321;
  Draw("clear_mark", "a.kba");
  const int row = CurrentCentre() + 22;
  EXPECT_EQ(At(85, row), 0x30C030u);  // the third frame
  // The high score band at the bottom right.
  EXPECT_GT(Lit(512 - 146, 384 - 20, 512, 384), 10);
  // Two players: no marks.
  playerCount_ = 2;
  Draw("clear_mark_two_players", "a.kba");
  EXPECT_NE(At(85, row), 0x30C030u);
}

TEST_F(SelectDrawTest, WithoutTheScoreStripOnlyPlayerOnesCourseIsShownAndUnderlined) {
  Write("a.kba", kTwoCourses);
  Chart("b.kba", "Second", 4);
  Build();
  options_.Showscore = 0;
  Draw("no_score_strip", "a.kba");
  const int c = 384 / 2;  // 16 lower without the strip
  // The Oni course name at 125 on the title row itself: the next row is b's title.
  EXPECT_GT(Lit(245, c - 8, 420, c + 8), 0) << "stars on the title row";
  for (int x = 0; x < 300; x += 37) EXPECT_NE(At(x, c + 10), 0u) << x;
  EXPECT_EQ(At(310, c + 10), 0u);
}

TEST_F(SelectDrawTest, VerticalModeDrawsColumns) {
  Write("a.kba", kTwoCourses);
  Chart("b.kba", "Second", 4);
  Chart("c.kba", "Third", 2);
  Build();
  options_.SongSelect = 2;
  Draw("vertical", "a.kba");
  // The current entry's column stands left of the centre, its title running down from 25.
  const int column = 512 / 2 - 32;
  EXPECT_GT(Lit(column - 8, 25, column + 8, 120), 20);
  // Nothing is laid out as rows: the horizontal title place is empty.
  EXPECT_EQ(Lit(25, 176 - 8, 60, 176 + 8), 0);
  // Course columns follow it to the right, 60 pixels apart.
  EXPECT_GT(Lit(column + 60 - 8, 125, column + 60 + 8, 200), 0);
}

}  // namespace
}  // namespace kb
