/*
 * Checks how LoadLayout turns dispconf.ini into a Layout, the frame size and the lane viewports,
 * and what it writes back to the file. A test usually writes a file into its own folders, loads it
 * for one or two players, then compares the values in memory with the keys that Key reads from
 * disk. Field height and centre are limited first, because the defaults of other positions are
 * worked out from them. The strip modes are the exception to memory and file agreeing: their
 * values must never reach the file.
 */
#include "skin/layout.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "platform/files.h"
#include "platform/ini.h"
#include "skin_files.h"

namespace kb {
namespace {

using test::SkinFolders;

// Mode 2 is the one in which the file's layout applies unchanged; the strip modes would override
// the values these tests look at.
Options FullWindow() {
  Options o;
  o.Windowmode = 2;
  return o;
}

// Reads the file on disk, not the loaded layout. The fallback -99999 is no position used here, so
// it stands for a key that is absent.
int Key(const SkinFolders& f, const char* file, const char* section, const char* key) {
  return GetPrivateProfileInt(section, key, -99999, f.Path(file));
}

TEST(LoadLayout, NoFileAnywhereWritesTheDefaultsToTheProgramDirectory) {
  SkinFolders f("nofile1");
  FrameBuffer frame;
  // Sizes that loading must replace with 512 by 384, so that a pass can't come from values already
  // there.
  frame.width = 100;
  frame.height = 48;
  Layout layout;
  LaneViewports lanes{};
  LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
  EXPECT_EQ(frame.width, 512);
  EXPECT_EQ(frame.height, 384);
  ASSERT_TRUE(f.Exists("prog/dispconf.ini"));
  EXPECT_FALSE(f.Exists("song/dispconf.ini"));
  const char* file = "prog/dispconf.ini";
  // Several of these follow from the field: with centre 192 and half height 28, RollBalloonY is
  // 192 - 28 - 20 = 144 and BranchBalloonY is 192 - 28 - 60 = 104.
  struct Expect {
    const char* key;
    int value;
  } single[] = {{"ScrollFieldHeight", 56},
                {"ScrollFieldY", 192},
                {"SENotesY", 230},
                {"NormaGaugeX", 348},
                {"RollBalloonY", 144},
                {"BranchBalloonY", 104},
                {"ComboBalloonY", 154},
                {"DancerY", 312},
                {"SongTitleY", 254},
                {"PotatoNumberX", 256},
                {"PlayerCharacterBalloonY", 182}},
    result[] = {{"ResultBoardP1X", 128}, {"ResultBoardP2X", 384},    {"ResultBoardP1Y", 204},
                {"ResultScoreP2X", 416}, {"ResultRateP2Y", 282},     {"ResultGaugeWidth", 160},
                {"ResultGaugeP2X", 384}, {"ResultSongSubTitleY", 90}};
  for (const Expect& e : single) EXPECT_EQ(Key(f, file, "SingleLayout", e.key), e.value) << e.key;
  for (const Expect& e : result) EXPECT_EQ(Key(f, file, "ResultLayout", e.key), e.value) << e.key;
  EXPECT_EQ(layout.play.player[0].rollBalloonY, 144);
  EXPECT_EQ(layout.play.songTitleY, 254);
  EXPECT_EQ(layout.result.player[1].boardX, 384);
  const std::string text = f.Read(file);
  // Some keys carry a space before the equals sign and some don't. Key finds both kinds, so only
  // the raw text can show that the spelling is kept.
  EXPECT_NE(text.find("ResultBoardP1X =128"), std::string::npos);
  EXPECT_NE(text.find("ResultSongTitleY =70"), std::string::npos);
  EXPECT_NE(text.find("ResultGaugeWidth=160"), std::string::npos);
  // A load for one player does not create the section for two.
  EXPECT_EQ(text.find("DoubleLayout"), std::string::npos);
  // Table order in the file.
  EXPECT_LT(text.find("ScrollFieldHeight="), text.find("ScrollFieldY="));
  EXPECT_LT(text.find("BurstNumberY="), text.find("PotatoBalloonX="));
  EXPECT_LT(text.find("PotatoNumberY="), text.find("ComboBalloonX="));
  EXPECT_LT(text.find("DancerY="), text.find("SongTitleY="));
  EXPECT_LT(text.find("ResultNewRecordP2Y "), text.find("ResultGaugeWidth="));
}

TEST(LoadLayout, TwoPlayersUseTheDoubleSectionAndLeaveTheSingleOneAlone) {
  SkinFolders f("double");
  // Values unlike the defaults 192 and 56 rows would give, so any rewriting of this section would
  // show.
  const std::string single = "[SingleLayout]\r\nScrollFieldY=150\r\nScoreX=7\r\n";
  f.Write("prog/dispconf.ini", single);
  FrameBuffer frame;
  Layout layout;
  LaneViewports lanes{};
  LoadLayout(f.paths, 2, FullWindow(), frame, layout, lanes);
  const char* file = "prog/dispconf.ini";
  // The second player's places are not simply the first's moved down: with the field centred at
  // 234, the burst balloon lies above it at 234 - 28 - 20 = 186, but the roll balloon below it at
  // 302.
  struct Expect {
    const char* key;
    int value;
  } cases[] = {{"ScrollFieldP1Y", 130},  {"ScrollFieldP2Y", 234},
               {"SENotesP2Y", 272},      {"NormaGaugeP2Y", 327},
               {"RollBalloonP2Y", 302},  {"BurstBalloonP2Y", 186},
               {"ComboNumberP2Y", 292},  {"BranchBalloonP1Y", 82},
               {"CourseSymbolP2Y", 302}, {"PlayerCharacterBalloonP2Y", 224},
               {"SongTitleY", 192},      {"ScoreP2X", 450}};
  for (const auto& c : cases) EXPECT_EQ(Key(f, file, "DoubleLayout", c.key), c.value) << c.key;
  // The section for two players has no dancer position, so the key must not appear.
  EXPECT_EQ(Key(f, file, "DoubleLayout", "DancerY"), -99999);
  EXPECT_EQ(Key(f, file, "SingleLayout", "ScrollFieldY"), 150);
  EXPECT_EQ(Key(f, file, "SingleLayout", "ScoreX"), 7);
  // The section not in use isn't completed either: its missing keys stay missing.
  EXPECT_EQ(Key(f, file, "SingleLayout", "ScrollFieldHeight"), -99999);
  EXPECT_EQ(layout.play.player[1].scrollFieldY, 234);
  EXPECT_EQ(layout.play.player[1].playerCharacterY, 302);
  const std::string text = f.Read(file);
  // Keys are grouped by coordinate, not by player: both x values come before the first y.
  EXPECT_LT(text.find("NormaGaugeP1X="), text.find("NormaGaugeP2X="));
  EXPECT_LT(text.find("NormaGaugeP2X="), text.find("NormaGaugeP1Y="));
  EXPECT_LT(text.find("BurstNumberP2Y="), text.find("PotatoBalloonX="));
}

// Our own section is read beside the standard ones, and the write-back keeps it and the lines
// before the first section (the build's mark on its own file) as they were.
TEST(LoadLayout, OurOwnSectionIsReadAndSurvivesTheWriteBack) {
  struct Case {
    const char* name;
    // Appended to the file as it stands and later searched for as one piece, so order, spacing and
    // line ends must all survive.
    std::string own;
    bool newestOnly;
  } cases[] = {{"on", "[Korinbo]\r\nAddScoreNewestOnly=1\r\n", true},
               {"off", "[Korinbo]\r\nAddScoreNewestOnly=0\r\n", false},
               {"absent", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinFolders f(std::string("own_") + c.name);
    const std::string mark = "; written by the build\r\n";
    f.Write("prog/dispconf.ini", mark + "[SingleLayout]\r\nScoreX=7\r\n" + c.own);
    FrameBuffer frame;
    Layout layout;
    LaneViewports lanes{};
    LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
    EXPECT_EQ(layout.play.addScoreNewestOnly, c.newestOnly);
    // The standard section is still read when the own one stands beside it.
    EXPECT_EQ(layout.play.player[0].scoreX, 7);
    const std::string text = f.Read("prog/dispconf.ini");
    // A match at position 0 means that the mark is still the very start of the file.
    EXPECT_EQ(text.rfind(mark, 0), 0u) << text;
    // Proves that the file really was rewritten; without this the checks that text survives would
    // also pass on an untouched file.
    EXPECT_NE(text.find("ScrollFieldY=192"), std::string::npos) << "the keys were written back";
    if (!c.own.empty()) {
      EXPECT_NE(text.find(c.own), std::string::npos) << text;
    }
  }
}

TEST(LoadLayout, ReadValuesAreClampedAndFeedTheDerivedDefaults) {
  struct Case {
    const char* name;
    std::string body;
    // The centre is kept half a field away from both edges of the 384 rows: a height of 56 allows
    // 28 to 356, so 370 becomes 356 and 10 becomes 28. A height of 384 leaves only 192. The
    // balloon default is then centre - half height - 20, which may be negative, while seNotesY
    // stays 230 wherever the field goes. A height of 1024 is not limited to 384 but read as a
    // missing key, giving 56.
    int height, y, rollBalloonY, seNotesY;
  } cases[] = {
      {"height above H", "ScrollFieldHeight=500\r\n", 384, 192, 192 - 192 - 20, 230},
      {"centre too low", "ScrollFieldY=370\r\n", 56, 356, 356 - 28 - 20, 230},
      {"centre too high", "ScrollFieldY=10\r\n", 56, 28, 28 - 28 - 20, 230},
      {"tall field pushes the centre", "ScrollFieldHeight=500\r\nScrollFieldY=100\r\n", 384, 192,
       -20, 230},
      {"read values drive defaults", "ScrollFieldHeight=60\r\nScrollFieldY=200\r\n", 60, 200, 150,
       230},
      {"marker value counts as absent", "ScrollFieldHeight=1024\r\nSENotesY=5\r\n", 56, 192, 144,
       5},
  };
  for (const auto& c : cases) {
    SkinFolders f("clamp");
    f.Write("prog/dispconf.ini", "[SingleLayout]\r\n" + c.body);
    FrameBuffer frame;
    Layout layout;
    LaneViewports lanes{};
    LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
    EXPECT_EQ(layout.play.scrollFieldHeight, c.height) << c.name;
    EXPECT_EQ(layout.play.player[0].scrollFieldY, c.y) << c.name;
    EXPECT_EQ(layout.play.player[0].rollBalloonY, c.rollBalloonY) << c.name;
    EXPECT_EQ(layout.play.player[0].seNotesY, c.seNotesY) << c.name;
    // The limited values go back to the file, not the ones it came with.
    EXPECT_EQ(Key(f, "prog/dispconf.ini", "SingleLayout", "ScrollFieldHeight"), c.height);
    EXPECT_EQ(Key(f, "prog/dispconf.ini", "SingleLayout", "ScrollFieldY"), c.y);
    EXPECT_EQ(lanes[0].height, c.height);
    // The lane's centre counts from the lane's own top, not from the top of the frame.
    EXPECT_EQ(lanes[0].centreY, c.height / 2);
  }
}

// A gauge far wider than the frame would be drawn unit by unit every frame: widths from the
// file are kept to the frame's 512 pixels (the play gauge's default x follows the kept width).
TEST(LoadLayout, GaugeWidthsAreKeptToTheFrame) {
  struct Case {
    std::string body;
    // The default x is 220 plus half the kept width: 220 + 256 = 476 for the limited 512, and 220
    // + 150 = 370 for 300. Had the x been worked out from the unlimited width, it would lie far
    // outside the frame.
    int normaWidth, normaX, resultWidth;
  } cases[] = {
      {"[SingleLayout]\r\nNormaGaugeWidth=2000000000\r\n[ResultLayout]\r\nResultGaugeWidth="
       "99999\r\n",
       512, 476, 512},
      {"[SingleLayout]\r\nNormaGaugeWidth=300\r\n[ResultLayout]\r\nResultGaugeWidth=200\r\n", 300,
       370, 200},
  };
  for (const auto& c : cases) {
    SkinFolders f("gauge_width");
    f.Write("prog/dispconf.ini", c.body);
    FrameBuffer frame;
    Layout layout;
    LaneViewports lanes{};
    LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
    EXPECT_EQ(layout.play.normaGaugeWidth, c.normaWidth) << c.body;
    EXPECT_EQ(layout.play.player[0].normaGaugeX, c.normaX) << c.body;
    EXPECT_EQ(layout.result.gaugeWidth, c.resultWidth) << c.body;
  }
}

// A lane of no rows (or fewer) from the file would turn every lane computation negative: the
// field gets the built-in 56 rows and the defaults follow from that.
TEST(LoadLayout, FieldHeightsOfZeroOrLessBecomeTheBuiltInHeight) {
  struct Case {
    const char* name;
    int players;
    std::string body;
    const char* key;
    // Written as sums to show the path: the first player's centre is 192 - 28 - 34 = 130, so the
    // balloon is at 130 - 28 - 20 = 82. In the second case the largest centre is limited to 384 -
    // 28 = 356, giving 268.
    int32_t expected;
  } cases[] = {
      // The first field's centre H / 2 - 28 - 34, then its centre - 28 - 20.
      {"two players, lowest height", 2, "ScrollFieldHeight=-2147483648\r\n", "RollBalloonP1Y",
       130 - 28 - 20},
      {"one player, lowest height, highest centre", 1,
       "ScrollFieldHeight=-2147483648\r\nScrollFieldY=2147483647\r\n", "BranchBalloonY",
       (384 - 28) - 28 - 60},
      {"one player, height 0", 1, "ScrollFieldHeight=0\r\n", "BranchBalloonY", 192 - 28 - 60},
      {"one player, height -1", 1, "ScrollFieldHeight=-1\r\n", "RollBalloonY", 192 - 28 - 20},
  };
  for (const auto& c : cases) {
    SkinFolders f("extreme");
    // The player count picks the section, so the file has to use the matching name or its height
    // would not be read.
    const char* section = c.players == 2 ? "DoubleLayout" : "SingleLayout";
    f.Write("prog/dispconf.ini", std::string("[") + section + "]\r\n" + c.body);
    FrameBuffer frame;
    Layout layout;
    LaneViewports lanes{};
    LoadLayout(f.paths, c.players, FullWindow(), frame, layout, lanes);
    EXPECT_EQ(Key(f, "prog/dispconf.ini", section, c.key), c.expected) << c.name;
    // The replacement height is stored too, so the next load starts from 56.
    EXPECT_EQ(Key(f, "prog/dispconf.ini", section, "ScrollFieldHeight"), 56) << c.name;
    EXPECT_EQ(layout.play.scrollFieldHeight, 56) << c.name;
    EXPECT_EQ(lanes[0].height, 56) << c.name;
    EXPECT_EQ(lanes[0].centreY, 28) << c.name;
  }
}

TEST(LoadLayout, TheChartFoldersFileIsUsedAndRewrittenThere) {
  SkinFolders f("chart");
  const std::string program = "[SingleLayout]\r\nScoreX=1\r\n";
  f.Write("prog/dispconf.ini", program);
  f.Write("song/dispconf.ini", "[SingleLayout]\r\nScoreX=2\r\n");
  FrameBuffer frame;
  Layout layout;
  LaneViewports lanes{};
  LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
  EXPECT_EQ(layout.play.player[0].scoreX, 2);
  EXPECT_EQ(Key(f, "song/dispconf.ini", "SingleLayout", "ScoreX"), 2);
  // Absent from both files, so it can only have been added here by the load.
  EXPECT_EQ(Key(f, "song/dispconf.ini", "SingleLayout", "ScrollFieldY"), 192);
  EXPECT_EQ(Key(f, "song/dispconf.ini", "ResultLayout", "ResultGoodP1Y"), 224);
  // The whole text is compared: the program's file gains no keys when the song folder has one of
  // its own.
  EXPECT_EQ(f.Read("prog/dispconf.ini"), program);
}

// Gives 0 for a file that does not exist, which lets the first case below ask before there is one.
uint64_t Inode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The file is completed in one replacement holding both its sections (a crash can never leave
// the play section without the result one), and a read that changes nothing writes nothing.
TEST(LoadLayout, WrittenOnceWholeAndOnlyWhenItChanges) {
  // One folder serves all the cases, and each starts from the file the one before it left, so
  // their order matters.
  SkinFolders f("once");
  const std::string file = f.Path("prog/dispconf.ini");
  FrameBuffer frame;
  Layout layout;
  LaneViewports lanes{};
  struct Case {
    const char* name;
    const char* before;  // written first; "" removes the file, nullptr keeps it as it is
    int players;
    uint64_t replaces;
  };
  // Loading for one player completes two sections; the first load for two adds a third, which
  // costs one more replacement. After that neither player count finds anything to change.
  for (const Case& c :
       {Case{"no file", "", 1, 1}, Case{"one key set", "[SingleLayout]\r\nScoreX=7\r\n", 1, 1},
        Case{"complete already", nullptr, 1, 0},
        Case{"two players add their section", nullptr, 2, 1},
        Case{"then nothing more", nullptr, 2, 0}, Case{"nor for one player", nullptr, 1, 0}}) {
    SCOPED_TRACE(c.name);
    if (c.before) {
      // Removing a file that isn't there is no error, so this also works for the first case.
      std::filesystem::remove(file);
      if (*c.before) f.Write("prog/dispconf.ini", c.before);
    }
    // Both readings are taken after the case's own file is in place, so that only the load is
    // measured.
    const uint64_t inode = Inode(file);
    const uint64_t before = AtomicReplaceCount();
    LoadLayout(f.paths, c.players, FullWindow(), frame, layout, lanes);
    EXPECT_EQ(AtomicReplaceCount() - before, c.replaces);
    // The inode is compared only where no write is expected.
    if (c.replaces == 0) {
      EXPECT_EQ(Inode(file), inode) << "rewritten unchanged";
    }
    // Checked after every load, so each state of the file holds the play and the result section
    // together.
    EXPECT_EQ(Key(f, "prog/dispconf.ini", "ResultLayout", "ResultGoodP1Y"), 224);
    EXPECT_EQ(Key(f, "prog/dispconf.ini", "SingleLayout", "ScrollFieldY"), 192);
  }
  // Set by the second case and carried through the four loads after it.
  EXPECT_EQ(Key(f, "prog/dispconf.ini", "SingleLayout", "ScoreX"), 7) << "the user's key kept";
}

// An installed program's own files are read and never written: defaults stay in memory, a
// song folder's file is still completed where it lies.
TEST(LoadLayout, AReadOnlyProgramDirectoryIsNeverWritten) {
  SkinFolders f("readonly");
  f.paths.programDirectoryReadOnly = true;
  FrameBuffer frame;
  Layout layout;
  LaneViewports lanes{};
  LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
  // With no file and no permission to make one, the defaults exist in memory alone.
  EXPECT_FALSE(f.Exists("prog/dispconf.ini"));
  EXPECT_EQ(layout.play.scrollFieldHeight, 56) << "the defaults still apply";

  const std::string program = "[SingleLayout]\r\nScoreX=1\r\n";
  // Placed there by the test itself; the flag only holds back LoadLayout.
  f.Write("prog/dispconf.ini", program);
  LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
  EXPECT_EQ(layout.play.player[0].scoreX, 1);
  // The file lacks most keys, so a load that completed it would change this text.
  EXPECT_EQ(f.Read("prog/dispconf.ini"), program);

  f.Write("song/dispconf.ini", "[SingleLayout]\r\nScoreX=2\r\n");
  LoadLayout(f.paths, 1, FullWindow(), frame, layout, lanes);
  EXPECT_EQ(Key(f, "song/dispconf.ini", "SingleLayout", "ScrollFieldY"), 192);
}

TEST(LoadLayout, StripModesOverrideOnlyInMemory) {
  struct Case {
    int windowmode, showscore;
    // Between the two strip modes the top moves from 0 to 32, and the score and course symbol move
    // with it (-8 to 24, -16 to 16), but the combo balloon stays at 22.
    int height, top, scoreY, courseSymbolY, comboY;
  } cases[] = {
      {1, 0, 48, 0, -8, -16, 22},
      {0, 1, 48, 32, 24, 16, 22},
      {2, 0, 60, 7, 150, 200 - 30 - 20, 200 - 30 - 10},  // the full window keeps the file
  };
  for (const auto& c : cases) {
    SkinFolders f("strip");
    f.Write("prog/dispconf.ini", "[SingleLayout]\r\nScrollFieldHeight=60\r\nScrollFieldY=200\r\n");
    Options options;
    options.Windowmode = static_cast<uint16_t>(c.windowmode);
    options.Showscore = static_cast<uint16_t>(c.showscore);
    FrameBuffer frame;
    Layout layout;
    LaneViewports lanes{};
    // A mark to tell a written top from an untouched one: the full window must leave the 7, the
    // strip modes must replace it.
    lanes[0].top = 7;
    LoadLayout(f.paths, 1, options, frame, layout, lanes);
    EXPECT_EQ(layout.play.scrollFieldHeight, c.height) << c.windowmode;
    EXPECT_EQ(lanes[0].height, c.height);
    // The second lane gets the height too, even with one player.
    EXPECT_EQ(lanes[1].height, c.height);
    EXPECT_EQ(lanes[0].centreY, c.height / 2);
    EXPECT_EQ(lanes[0].top, c.top);
    EXPECT_EQ(layout.play.player[0].scoreY, c.scoreY);
    EXPECT_EQ(layout.play.player[0].courseSymbolY, c.courseSymbolY);
    EXPECT_EQ(layout.play.player[0].comboBalloonY, c.comboY);
    if (c.windowmode != 2) {
      EXPECT_EQ(layout.play.normaGaugeWidth, 192);
      EXPECT_EQ(layout.play.player[0].normaGaugeX, 312);
    }
    // The file keeps its own 60 rows and is completed with the full window's values, such as a
    // gauge width of 256, even where memory holds 48 and 192. Otherwise one run in a strip mode
    // would spoil the layout for later full-window runs.
    EXPECT_EQ(Key(f, "prog/dispconf.ini", "SingleLayout", "ScrollFieldHeight"), 60);
    EXPECT_EQ(Key(f, "prog/dispconf.ini", "SingleLayout", "NormaGaugeWidth"), 256);
    EXPECT_EQ(Key(f, "prog/dispconf.ini", "SingleLayout", "ScoreY"), 150);
  }
}

}  // namespace
}  // namespace kb
