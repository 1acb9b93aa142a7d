/*
 * Checks the stored form of high-score records and the rules for when a play changes them. The
 * format tests work on byte strings in memory: they encode a table, decode it and compare both
 * with bytes written out by hand. The file tests give each case a folder of its own and go through
 * the layers above: whole tables to and from a path, then a SongEntry whose path picks the file,
 * then a finished play that may raise a score or mark. Write failures are forced with a
 * process-wide file-size limit, which has to be lifted again before the results are checked.
 */
#include "play/high_score.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "chart/song_entry.h"
#include "play/player_state.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

// Takes ints so that values above 0x7F can be listed without a narrowing error, and appends them
// one by one so that zero bytes stay in the string instead of ending it.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Course 3, score 1000, 10 Greats, mark 2: the 0x0A of the Great count is stored as 0D 0A.
const std::string kOniRecord = Bytes({0x03, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x0D, 0x0A, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00});

// The decoded form of kOniRecord. Many tests use one as the expected result of the other, so the
// two must be changed together.
HighScoreTable OniTable() {
  HighScoreTable t;
  t.highScore[3] = 1000;
  t.highScoreCounts[3] = {10, 0, 0, 0};
  t.highScoreMark[3] = 2;
  return t;
}

// Uses EXPECT rather than ASSERT, so one run reports differences in scores, counts and marks
// together.
void ExpectSameTable(const HighScoreTable& a, const HighScoreTable& b) {
  EXPECT_EQ(a.highScore, b.highScore);
  EXPECT_EQ(a.highScoreCounts, b.highScoreCounts);
  EXPECT_EQ(a.highScoreMark, b.highScoreMark);
}

// A record is the course (2 bytes), score (4), four counts (2 each) and mark (2), low byte first:
// 16 bytes. Here 1000 is E8 03 00 00, and the Great count 0A 00 grows to 0D 0A 00, which makes 17.
TEST(HighScoreFormat, OneRecordIsSeventeenBytesWithTheLineFeedTranslated) {
  EXPECT_EQ(EncodeHighScoreFile(OniTable()), kOniRecord);
  ExpectSameTable(DecodeHighScoreFile(kOniRecord), OniTable());
}

TEST(HighScoreFormat, RecordsInRisingCourseOrderAndZeroScoresLeftOut) {
  HighScoreTable t;
  t.highScore[5] = 0x0102;
  t.highScoreMark[5] = 4;
  t.highScore[0] = 7;
  t.highScoreCounts[0] = {1, 2, 3, 4};
  t.highScoreMark[2] = 1;  // a mark without a score is not stored
  t.highScoreCounts[2] = {9, 9, 9, 9};
  const std::string expected = Bytes({0, 0, 7, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0,  // course 0
                                      5, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0});
  EXPECT_EQ(EncodeHighScoreFile(t), expected);
  // Course 2 had a mark and counts but no score, so it is absent from the bytes and must come back
  // as zeros, not as what the first table held.
  const HighScoreTable back = DecodeHighScoreFile(expected);
  EXPECT_EQ(back.highScore[0], 7u);
  EXPECT_EQ(back.highScore[5], 0x0102u);
  EXPECT_EQ(back.highScoreMark[2], 0);
  EXPECT_EQ(back.highScoreCounts[2], (std::array<uint16_t, 4>{0, 0, 0, 0}));
  // A table without scores encodes to no bytes at all, not to six empty records.
  EXPECT_TRUE(EncodeHighScoreFile(HighScoreTable{}).empty());
}

// The values put 0x0A and 0x0D side by side in both orders. A count of 0x0A0D is the bytes 0D 0A
// and is stored as 0D 0D 0A; reading must turn only the last two back into 0A, or the original 0D
// would be lost.
TEST(HighScoreFormat, EveryLineFeedByteSurvivesARoundTrip) {
  HighScoreTable t;
  for (int c = 0; c < kHighScoreCourses; ++c) {
    t.highScore[c] = 0x0A0D0A0Au + c;
    t.highScoreCounts[c] = {0x0A0A, 0x0D0A, 0x0A0D, static_cast<uint16_t>(0x000A + c)};
    t.highScoreMark[c] = 0x0A;
  }
  const std::string stored = EncodeHighScoreFile(t);
  // 16 bytes per record plus one 0x0D per 0x0A byte.
  size_t lineFeeds = 0;
  // Translation adds a 0x0D but keeps the 0x0A, so counting line feeds in the stored bytes gives
  // the number of added bytes. Original 0x0D bytes are not counted, since they cost nothing extra.
  for (char ch : stored) lineFeeds += ch == '\n';
  EXPECT_EQ(stored.size(), 6 * kHighScoreRecordBytes + lineFeeds);
  ExpectSameTable(DecodeHighScoreFile(stored), t);
}

// The inputs stop after the first count and rely on fields read whole being kept. In the CR CR LF
// case the score bytes become 0D 0A 00 00, which is 0x0A0D, and only one byte is left for the
// count, so it stays 0. Ctrl-Z is tried because text-mode reading on Windows can take it as the
// end of the file.
TEST(HighScoreFormat, ReadingTranslatesOnlyCarriageReturnLineFeedPairs) {
  struct Case {
    const char* name;
    std::string stored;
    uint32_t score;  // course 1
    uint16_t great;  // course 1
  };
  const Case cases[] = {
      {"lone CR stays", Bytes({1, 0, 0x0D, 0, 0, 0, 0x0D, 0}), 0x0D, 0x0D},
      {"CR CR LF gives CR LF", Bytes({1, 0, 0x0D, 0x0D, 0x0A, 0, 0, 0}), 0x0A0D, 0},
      {"LF without CR stays", Bytes({1, 0, 0x0A, 0, 0, 0, 0x0A, 0}), 0x0A, 0x0A},
      {"Ctrl-Z is plain data", Bytes({1, 0, 0x1A, 0, 0, 0, 0x1A, 0}), 0x1A, 0x1A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HighScoreTable t = DecodeHighScoreFile(c.stored);
    EXPECT_EQ(t.highScore[1], c.score);
    EXPECT_EQ(t.highScoreCounts[1][0], c.great);
  }
}

// Lengths count stored bytes, before translation. At 8 the pair 0D 0A has become a single 0x0A,
// only half of the two-byte count, so the count is still 0; the ninth byte completes it as 10. At
// 16 the mark has one of its two bytes and stays 0.
TEST(HighScoreFormat, ATruncatedFileKeepsTheFieldsReadWhole) {
  struct Case {
    size_t length;  // stored bytes of kOniRecord kept
    uint32_t score;
    uint16_t great;
    uint16_t mark;
  };
  const Case cases[] = {
      {0, 0, 0, 0},      {1, 0, 0, 0},     {5, 0, 0, 0},       // score cut
      {6, 1000, 0, 0},   {7, 1000, 0, 0},                      // only the CR of the count
      {8, 1000, 0, 0},   {9, 1000, 10, 0}, {16, 1000, 10, 0},  // mark cut
      {17, 1000, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const HighScoreTable t = DecodeHighScoreFile(std::string_view(kOniRecord).substr(0, c.length));
    EXPECT_EQ(t.highScore[3], c.score);
    EXPECT_EQ(t.highScoreCounts[3][0], c.great);
    EXPECT_EQ(t.highScoreMark[3], c.mark);
  }
}

TEST(HighScoreFormat, CourseIndexesAboveFiveAreSkippedTwoBytesAtATime) {
  // Index 6 and index 0xFFFF, then the real record: each bad index costs only its own two bytes.
  const std::string stored = Bytes({6, 0, 0xFF, 0xFF}) + kOniRecord;
  ExpectSameTable(DecodeHighScoreFile(stored), OniTable());

  // A later record of the same course wins.
  HighScoreTable other;
  // The score must not be 0, or the encoder would leave the record out and there would be nothing
  // to override the first one.
  other.highScore[3] = 5;
  const HighScoreTable t = DecodeHighScoreFile(kOniRecord + EncodeHighScoreFile(other));
  EXPECT_EQ(t.highScore[3], 5u);
  // The later record replaces the earlier one as a whole: the mark 2 from kOniRecord does not
  // survive next to the new score.
  EXPECT_EQ(t.highScoreMark[3], 0);
}

TEST(HighScoreFormat, GarbageDecodesToWhatItsRewriteHolds) {
  // Every prefix of a byte soup decodes without reading past it (the sanitizers watch), and
  // writing the result back keeps exactly the courses that have a score.
  std::string soup;
  for (int i = 0; i < 300; ++i) soup.push_back(static_cast<char>((i * 37 + 11) % 256));
  // The bound is inclusive, so both the empty input and the full 300 bytes are decoded.
  for (size_t n = 0; n <= soup.size(); ++n) {
    SCOPED_TRACE(n);
    const HighScoreTable t = DecodeHighScoreFile(std::string_view(soup).substr(0, n));
    const HighScoreTable again = DecodeHighScoreFile(EncodeHighScoreFile(t));
    for (int c = 0; c < kHighScoreCourses; ++c) {
      // The score decides whether a course is written. With a score of 0 its mark and counts are
      // dropped by the encoder, so after the rewrite they are expected to be 0 whatever the first
      // decode gave.
      const bool kept = t.highScore[c] != 0;
      EXPECT_EQ(again.highScore[c], t.highScore[c]);
      EXPECT_EQ(again.highScoreMark[c], kept ? t.highScoreMark[c] : 0);
      const std::array<uint16_t, 4> counts =
          kept ? t.highScoreCounts[c] : std::array<uint16_t, 4>{};
      EXPECT_EQ(again.highScoreCounts[c], counts);
    }
  }
}

// Only the part after the last dot of the file name is replaced, so a.b.kbf keeps its "a.b"; a
// name without a dot gets .dat appended.
TEST(HighScoreFormat, PathReplacesTheExtensionOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"songs/b.kba", "songs/b.dat"},
      {"songs/c.kbc", "songs/c.dat"},
      {"songs/a.b.kbf", "songs/a.b.dat"},
      {"songs.v2/x", "songs.v2/x.dat"},  // a dot in a folder name is not an extension
      {"x", "x.dat"},
  };
  for (const auto& [chart, dat] : cases) EXPECT_EQ(HighScorePath(chart), dat) << chart;
}

// Gives each test a folder named after the process id and the test, so that test processes running
// side by side do not touch each other's files.
class HighScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kb_high_score_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and process ids are reused, so an old folder
    // of this name may still hold files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  // Reads the raw bytes, with no decoding, so tests can see the stored 0D 0A pairs. A file that
  // cannot be opened gives an empty string.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_F(HighScoreFileTest, WriteThenReadGivesTheSameTable) {
  const std::string path = PathOf("song.dat");
  ASSERT_TRUE(WriteHighScoreFile(path, OniTable()));
  EXPECT_EQ(Slurp(path), kOniRecord);
  ExpectSameTable(ReadHighScoreFile(path), OniTable());
}

TEST_F(HighScoreFileTest, MissingOrOversizedFileReadsAsZeros) {
  ExpectSameTable(ReadHighScoreFile(PathOf("none.dat")), HighScoreTable{});
  const std::string big = PathOf("big.dat");
  {
    // The inner scope closes the stream, so the bytes are in the file before it is read.
    std::ofstream out(big, std::ios::binary);
    // The file starts with a valid record and is 17 bytes over the limit. A reader that merely
    // stopped at the limit would return the score 1000; all zeros shows that the whole file is
    // refused.
    out << kOniRecord << std::string(kHighScoreFileLimit, '\0');
  }
  ExpectSameTable(ReadHighScoreFile(big), HighScoreTable{});
}

// The new table has only course 3, so courses 0 and 4 must be gone afterwards: a write stores the
// table it is given and merges nothing from the file.
TEST_F(HighScoreFileTest, AWriteReplacesEveryEarlierRecord) {
  const std::string path = PathOf("x.dat");
  HighScoreTable first;
  first.highScore[0] = 100;
  first.highScore[4] = 400;
  ASSERT_TRUE(WriteHighScoreFile(path, first));
  ASSERT_TRUE(WriteHighScoreFile(path, OniTable()));
  ExpectSameTable(ReadHighScoreFile(path), OniTable());
}

TEST_F(HighScoreFileTest, AFailedWriteKeepsTheOldFile) {
  const std::string path = PathOf("keep.dat");
  HighScoreTable old;
  old.highScore[2] = 42;
  ASSERT_TRUE(WriteHighScoreFile(path, old));
  const std::string before = Slurp(path);

  HighScoreTable big;
  // Six records without line feeds take 96 bytes, so the limit of 20 set below lets a write begin
  // but not finish. The old file, one record of 16 bytes, fits under it.
  for (int c = 0; c < kHighScoreCourses; ++c) big.highScore[c] = 1000 + c;
  // A file-size limit below the new file's size fails its writes the way a full disk does.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Copying the saved limits keeps the hard limit as it was; only the soft one is lowered, so it
  // can be raised again without privileges.
  rlimit tiny = saved;
  tiny.rlim_cur = 20;
  // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit returns
  // an error instead, which is the path under test.
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool written = WriteHighScoreFile(path, big);
  // The limit holds for the whole process, so it is lifted before the checks run and before
  // anything else writes a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(Slurp(path), before);
  ExpectSameTable(ReadHighScoreFile(path), old);
}

// WriteHighScoreFile makes no missing folders, not even the first one of the path. Folders are
// made one level up, in WriteHighScore, for an entry with a recordsPath.
TEST_F(HighScoreFileTest, AnUncreatableFileIsSkippedSilently) {
  EXPECT_FALSE(WriteHighScoreFile(PathOf("no/such/folder/x.dat"), OniTable()));
  EXPECT_FALSE(fs::exists(PathOf("no")));
}

// Leaves recordsPath untouched, so the records file is the one beside the given path unless a test
// sets it.
SongEntry EntryOf(uint16_t kind, std::string path) {
  SongEntry e;
  e.kind = kind;
  e.path = std::move(path);
  return e;
}

TEST_F(HighScoreFileTest, OnlyChartsAndCourseFilesReadTheirFile) {
  ASSERT_TRUE(WriteHighScoreFile(PathOf("x.dat"), OniTable()));
  const std::pair<uint16_t, bool> kinds[] = {
      {kEntryRoot, false},  {kEntryFolder, false},    {kEntryChart, true},
      {kEntryGenre, false}, {kEntryCourseFile, true},
  };
  for (const auto& [kind, reads] : kinds) {
    SCOPED_TRACE(kind);
    // Each kind gets the same path, next to a records file that exists, so a zero result comes
    // from the kind and not from a missing file.
    SongEntry e = EntryOf(kind, PathOf("x.kba"));
    e.highScore.fill(77);  // stale values are always cleared
    e.highScoreMark.fill(3);
    ReadHighScore(e);
    EXPECT_EQ(e.highScore[3], reads ? 1000u : 0u);
    EXPECT_EQ(e.highScoreMark[3], reads ? 2 : 0);
    EXPECT_EQ(e.highScoreCounts[3][0], reads ? 10 : 0);
    EXPECT_EQ(e.highScore[0], 0u);
  }
  SongEntry noPath = EntryOf(kEntryChart, "");
  noPath.highScore.fill(5);
  ReadHighScore(noPath);
  EXPECT_EQ(noPath.highScore, (std::array<uint32_t, 6>{}));
}

TEST_F(HighScoreFileTest, ChartAndCourseFileOfOneNameShareTheirRecords) {
  SongEntry chart = EntryOf(kEntryChart, PathOf("x.kba"));
  SongEntry course = EntryOf(kEntryCourseFile, PathOf("x.kbc"));
  chart.highScore[1] = 500;
  chart.highScoreMark[1] = 1;
  ASSERT_TRUE(WriteHighScore(chart, false));
  ReadHighScore(course);
  EXPECT_EQ(course.highScore[1], 500u);

  // The read above put 500 into this entry as well. Without clearing it, the next write would
  // carry course 1 along and the check that it was replaced would fail.
  course.highScore = {};
  course.highScore[4] = 900;
  ASSERT_TRUE(WriteHighScore(course, false));
  ReadHighScore(chart);
  EXPECT_EQ(chart.highScore[1], 0u);  // the course file's write replaced the chart's records
  EXPECT_EQ(chart.highScore[4], 900u);
}

TEST_F(HighScoreFileTest, ARecordsPathTakesTheWritesAndIsReadOnceItExists) {
  // Records shipped beside a chart in a folder that may not be written are shown until the
  // player's own best is kept in the data folder; from then on that file counts.
  ASSERT_TRUE(WriteHighScoreFile(PathOf("shipped.dat"), OniTable()));
  SongEntry e = EntryOf(kEntryChart, PathOf("shipped.kba"));
  e.recordsPath = PathOf("data/scores/deep/shipped.dat");
  ReadHighScore(e);
  EXPECT_EQ(e.highScore[3], 1000u) << "read beside while the data file is missing";

  e.highScore[3] = 2500;
  ASSERT_TRUE(WriteHighScore(e, false)) << "its folders are made";
  EXPECT_EQ(ReadHighScoreFile(PathOf("data/scores/deep/shipped.dat")).highScore[3], 2500u);
  EXPECT_EQ(Slurp(PathOf("shipped.dat")), kOniRecord) << "the file beside is left alone";
  // Cleared so that 2500 can only come from the data file, which is now read instead of the 1000
  // beside the chart.
  e.highScore = {};
  ReadHighScore(e);
  EXPECT_EQ(e.highScore[3], 2500u);
}

TEST_F(HighScoreFileTest, StableModeOrNoPathWritesNothing) {
  SongEntry e = EntryOf(kEntryChart, PathOf("s.kba"));
  e.highScore[0] = 10;
  ASSERT_TRUE(WriteHighScore(e, false));
  const std::string before = Slurp(PathOf("s.dat"));
  e.highScore[0] = 99999;
  // The second argument is the stable score mode. It refuses the write and returns false, but
  // leaves the 99999 in the entry until the next read.
  EXPECT_FALSE(WriteHighScore(e, true));
  EXPECT_EQ(Slurp(PathOf("s.dat")), before);
  ReadHighScore(e);  // the new best made in the stable mode is gone after the next read
  EXPECT_EQ(e.highScore[0], 10u);
  EXPECT_FALSE(WriteHighScore(EntryOf(kEntryChart, ""), false));
}

TEST_F(HighScoreFileTest, AMarkWithoutAScoreIsLostAtTheNextRead) {
  SongEntry e = EntryOf(kEntryChart, PathOf("m.kba"));
  e.highScoreMark[2] = 1;  // played, scored 0
  e.highScore[3] = 20;
  e.highScoreCounts[3] = {10, 10, 10, 10};
  ASSERT_TRUE(WriteHighScore(e, false));
  ReadHighScore(e);
  EXPECT_EQ(e.highScoreMark[2], 0);
  EXPECT_EQ(e.highScoreCounts[3], (std::array<uint16_t, 4>{10, 10, 10, 10}));
}

// Marks rise from 1 (played) through 2 (cleared) and 3 (cleared on Hard) to 4 (full combo), and a
// play never lowers one. Life matters only on the Hard gauge: clearState 1 with life 0 earns 1 in
// gaugeMode 1 but 2 in gaugeMode 2. A failed play stays at 1 even with fullCombo set.
TEST_F(HighScoreFileTest, RecordMarksFollowHowThePlayEnded) {
  struct Case {
    const char* name;
    uint16_t oldMark;
    bool counts, failed;
    uint16_t clearState, life, gaugeMode;
    bool fullCombo, onePlayer, oneColour;
    uint16_t newMark;
  };
  const Case cases[] = {
      {"a first play is marked played", 0, true, false, 0, 0, 0, false, true, false, 1},
      {"cleared on the normal gauge", 0, true, false, 1, 0, 0, false, true, false, 2},
      {"cleared on the course gauge without life", 1, true, false, 1, 0, 2, false, true, false, 2},
      {"cleared on Hard with life left", 0, true, false, 1, 100, 1, false, true, false, 3},
      {"Hard gauge run out: only played", 0, true, false, 1, 0, 1, false, true, false, 1},
      {"full combo", 2, true, false, 2, 0, 0, true, true, false, 4},
      {"a failed play earns nothing", 1, true, true, 2, 0, 0, true, true, false, 1},
      {"no better mark", 4, true, false, 2, 0, 0, true, true, false, 4},
      {"autoplay does not count", 0, false, false, 1, 0, 0, true, true, false, 0},
      {"two players record nothing", 0, true, false, 1, 0, 0, true, false, false, 0},
      {"RedOnly or BlueOnly record nothing", 0, true, false, 1, 0, 0, true, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongEntry e = EntryOf(kEntryChart, PathOf("r.kba"));
    e.highScoreMark[3] = c.oldMark;
    e.highScore[3] = 5;  // so the file keeps the mark
    PlayerState p1;
    p1.countsForRecords = c.counts;
    p1.failedFlag = c.failed;
    p1.clearState = c.clearState;
    p1.life = c.life;
    p1.gaugeMode = c.gaugeMode;
    p1.fullCombo = c.fullCombo;
    // The cases share one file name, so the file of the previous case must go; otherwise its
    // existence would not show that this case wrote it.
    fs::remove(PathOf("r.dat"));
    const bool changed = RecordHighScore(e, p1, {3, c.onePlayer, false, c.oneColour});
    EXPECT_EQ(e.highScoreMark[3], c.newMark);
    // The result is true exactly when the mark changed, and the file is written only then.
    EXPECT_EQ(changed, c.newMark != c.oldMark);
    EXPECT_EQ(fs::exists(PathOf("r.dat")), changed);
    if (changed) {
      EXPECT_EQ(ReadHighScoreFile(PathOf("r.dat")).highScoreMark[3], c.newMark);
    }
  }
}

TEST_F(HighScoreFileTest, RecordBestScoreWithItsCounts) {
  SongEntry e = EntryOf(kEntryChart, PathOf("b.kba"));
  e.highScore[2] = 1000;
  // Already the highest mark, so no play here can raise it and the results below depend on the
  // score alone. Starting from 0, even the play with 900 points would count as a change, for the
  // mark "played".
  e.highScoreMark[2] = 4;
  PlayerState p1;
  p1.countsForRecords = 1;
  p1.greatCount = 10;
  p1.goodCount = 2;
  p1.badCount = 1;
  p1.rollTotal = 33;

  p1.score = 900;  // not better
  EXPECT_FALSE(RecordHighScore(e, p1, {2, true, false, false}));
  EXPECT_FALSE(fs::exists(PathOf("b.dat")));

  p1.score = 5000;  // better, but the stable score mode keeps no scores
  EXPECT_FALSE(RecordHighScore(e, p1, {2, true, true, false}));
  EXPECT_EQ(e.highScore[2], 1000u);

  // The same play as before with only the stable mode off, so the mode alone made the difference.
  // The four counts are stored with the score in the order Great, Good, Bad, roll hits.
  EXPECT_TRUE(RecordHighScore(e, p1, {2, true, false, false}));
  const HighScoreTable stored = ReadHighScoreFile(PathOf("b.dat"));
  EXPECT_EQ(stored.highScore[2], 5000u);
  EXPECT_EQ(stored.highScoreCounts[2], (std::array<uint16_t, 4>{10, 2, 1, 33}));
  EXPECT_EQ(stored.highScoreMark[2], 4);

  // Courses run from 0 to 5. The index has to be refused before it is used on the six-element
  // arrays.
  EXPECT_FALSE(RecordHighScore(e, p1, {6, true, false, false}));  // no such course
}

// Standard error into a pipe while it lives: a file-size cap holds for files, not pipes, so the
// message of a write the cap fails is read whole.
class StderrPipe {
 public:
  // Flushes first, so text already buffered goes to the real standard error and not into the pipe.
  // The descriptor is duplicated before dup2 replaces it, since Finish needs it to undo the
  // change.
  StderrPipe() {
    if (pipe(ends_) != 0) std::abort();
    std::fflush(stderr);
    saved_ = dup(2);
    dup2(ends_[1], 2);
  }
  // Must be called once to give standard error back. Nothing reads the pipe before this, so what
  // is written meanwhile has to fit into the pipe's buffer, or the writer would block.
  std::string Finish() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    // Descriptor 2 was the other write end and has just been replaced. With this one closed too,
    // read returns 0 after the last byte; were it left open, the loop below would wait for ever.
    close(ends_[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(ends_[0]);
    return text;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

// A new best that cannot be stored (a full disk, a records folder that cannot be made) is said
// on standard error naming the file; the old file stays whole.
TEST_F(HighScoreFileTest, ALostRecordIsSaidNamingTheFile) {
  struct Case {
    const char* name;
    bool diskFull;
    const char* recordsPath;  // relative; "" beside the chart
    bool stableScoreMode;
    bool said;
  };
  // A plain file in the place of a folder makes creating blocker/scores fail for any user, where
  // missing write permission would not stop root.
  std::ofstream(PathOf("blocker")) << "a file where a folder should be";
  for (const Case& c :
       {Case{"stored", false, "", false, false}, Case{"a full disk", true, "", false, true},
        Case{"no records folder", false, "blocker/scores/l.dat", false, true},
        Case{"the stable score mode stores nothing", true, "", true, false}}) {
    SCOPED_TRACE(c.name);
    SongEntry e = EntryOf(kEntryChart, PathOf("l.kba"));
    if (*c.recordsPath) e.recordsPath = PathOf(c.recordsPath);
    const std::string file = *c.recordsPath ? e.recordsPath : PathOf("l.dat");
    // Written anew for each case, because the "stored" case replaces it with the new best.
    std::ofstream(PathOf("l.dat"), std::ios::binary) << kOniRecord;  // a best of 1000
    e.highScore[3] = 1000;
    PlayerState p1;
    p1.countsForRecords = 1;
    p1.score = 2000;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    tiny.rlim_cur = 1;
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    StderrPipe err;
    // Set only after the chart's file has been written and the pipe opened, so that just the
    // recording runs under the limit of one byte.
    if (c.diskFull) setrlimit(RLIMIT_FSIZE, &tiny);
    RecordHighScore(e, p1, {3, true, c.stableScoreMode, false});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    const std::string said = err.Finish();
    if (c.said) {
      EXPECT_NE(said.find(file), std::string::npos) << said;
      // The first line feed must be the last character, so the message is a single line. An empty
      // text would also satisfy this, as npos equals 0 - 1 in size_t; the check before it rules
      // that out.
      EXPECT_EQ(said.find('\n'), said.size() - 1) << "once: " << said;
    } else {
      EXPECT_EQ(said, "");
    }
    // Covers both a write that failed and the stable mode, which tries none: either way the best
    // of 1000 must still be readable.
    if (c.diskFull) {
      EXPECT_EQ(ReadHighScoreFile(PathOf("l.dat")).highScore[3], 1000u) << "the old file is whole";
    }
  }
}

}  // namespace
}  // namespace kb
