/*
 * Writes small song folders, builds the list from them and checks the order of its display chain
 * in sort modes 0 (path), 1 (level) and 2 (title). A test writes its genres and charts first,
 * since BuildSongList works from what is on disk when Sorted calls it. The built list stays in
 * list_, where Titles, Find and a second SortSongList call pick it up.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "select/song_list.h"
#include "song_tree.h"

namespace kb {
namespace {

using test::SongTree;

class SongSortTest : public SongTree {
 protected:
  std::vector<std::string> Sorted(uint16_t mode) {
    SongListInputs in = Inputs();
    in.sortMode = mode;
    EXPECT_EQ(BuildSongList(list_, in, platform_), SongListResult::Built);
    return Chain(list_);
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (const SongEntry* e = list_.root.displayNext; e; e = e->displayNext)
      out.push_back(e->title);
    return out;
  }

  SongList list_;
  FakePlatform platform_;
};

TEST_F(SongSortTest, TitlesSortWithoutCaseAndTiesKeepScanOrder) {
  Genre("G", "GenreName=G\n");
  Chart("G/1.kba", "Gamma");
  Chart("G/2.kba", "same");
  Chart("G/3.kba", "beta");
  Chart("G/4.kba", "abcd");
  Chart("G/5.kba", "same");
  Chart("G/6.kba", "Ab");
  Sorted(2);
  // "Ab" leads "abcd" because "ab" is its prefix once case is ignored; by raw bytes "Gamma" would
  // stand before "abcd" and "beta".
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{"G", "Ab", "abcd", "beta", "Gamma", "same", "same"}));
  // The two "same" keep their scan order, and list indexes follow the moves.
  const SongEntry* a = Find(list_, "G/2.kba");
  const SongEntry* b = Find(list_, "G/5.kba");
  EXPECT_EQ(a->displayNext, b);
  int previous = -1;
  for (const SongEntry* e = list_.root.displayNext; e; e = e->displayNext) {
    EXPECT_GT(e->listIndex, previous) << e->path;
    previous = e->listIndex;
  }
}

TEST_F(SongSortTest, LevelsSortAsNumbersOfPlayerOnesCourse) {
  Genre("G", "");
  Chart("G/a.kba", "three", 3);
  Chart("G/b.kba", "seven", 7);
  Chart("G/c.kba", "five", 5);
  // As text, "10" would come before "3"; as a number it comes last.
  Chart("G/d.kba", "ten", 10);
  Sorted(1);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"G", "three", "five", "seven", "ten"}));
  // Another course: every level is 0 there, so nothing moves back.
  list_.sortMode = 1;
  EXPECT_EQ(SortSongList(list_, 0), 0);
}

TEST_F(SongSortTest, PathsSortOnTheirLowerCaseCopies) {
  Genre("G", "");
  Chart("G/B.kba", "1");
  Chart("G/a.kba", "2");
  Chart("G/c.kba", "3");
  // By raw bytes "B" (0x42) would come before "a" (0x61). The lower-case copies decide the order,
  // while the paths themselves keep their case.
  EXPECT_EQ(Sorted(0), (std::vector<std::string>{"G", "G/a.kba", "G/B.kba", "G/c.kba"}));
}

TEST_F(SongSortTest, EntriesOutsideEveryGenreKeepTheScanOrder) {
  Chart("x/z.kba", "a");
  Chart("y/a.kba", "b");
  Genre("G", "");
  Chart("G/b.kba", "z");
  Chart("G/a.kba", "y");
  // Titles "a" and "b" would sort before "y" and "z", yet their charts follow those of G.
  EXPECT_EQ(Sorted(2), (std::vector<std::string>{"G", "G/a.kba", "G/b.kba", "x/z.kba", "y/a.kba"}));
}

TEST_F(SongSortTest, EachGenreSortsInsideItselfAndANestedGenreComesFirst) {
  Genre("A", "");
  Chart("A/1.kba", "d");
  Chart("A/2.kba", "a");
  Genre("A/N", "");
  Chart("A/N/1.kba", "z");
  Chart("A/N/2.kba", "y");
  Chart("A/z.kba", "b");
  Genre("B", "");
  Chart("B/1.kba", "c");
  Chart("B/2.kba", "a");
  EXPECT_EQ(Sorted(2), (std::vector<std::string>{"A", "A/N", "A/N/2.kba", "A/N/1.kba", "A/2.kba",
                                                 "A/z.kba", "A/1.kba", "B", "B/2.kba", "B/1.kba"}));
  // Sorting again moves nothing.
  EXPECT_EQ(SortSongList(list_, 3), 0);
}

TEST(LowerCaseCopyTest, OnlyAToZChangeEvenInsideDoubleByteCharacters) {
  // "@" and "[" are the bytes just outside A to Z, "`" and "{" those just outside a to z.
  EXPECT_EQ(LowerCaseCopy("AbZ@[`{"), "abz@[`{");
  // 0x83 0x41 is one CP932 character: its trail byte is still mapped.
  EXPECT_EQ(LowerCaseCopy("\x83\x41X"), "\x83\x61x");
  EXPECT_EQ(LowerCaseCopy(""), "");
}

}  // namespace
}  // namespace kb
