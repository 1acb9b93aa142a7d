/*
 * Writes small chart trees to disk, has BuildSongList scan them, and checks which files and
 * folders are listed, which folders become genres, how entries are linked and numbered, and what
 * is reported when a build fails. A list test lays out its files first, builds next, and then
 * looks entries up by their path relative to the tree's root. The list and the fake platform
 * belong to the fixture, so message boxes raised during a build can be read after it. The progress
 * tests need no tree: they drive SongListProgress with a fake clock and compare the frames it
 * presents pixel by pixel.
 */
#include "select/song_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/fake/fake_platform.h"
#include "platform/files.h"
#include "play/high_score.h"
#include "select/song_list_progress.h"
#include "song_tree.h"

namespace kb {
namespace {

using test::SongTree;

// The builds of one test share list_ and platform_ unless the test brings its own list. Take
// pointers from Find after the last build into a list, as they point at that list's entries.
class SongListTest : public SongTree {
 protected:
  SongListResult Build(SongListInputs in) { return BuildSongList(list_, in, platform_); }
  SongListResult Build() { return Build(Inputs()); }
  // Only the path counts here, not the kind, so a plain folder that has an entry is listed too.
  bool Listed(const std::string& relative) const { return Find(list_, relative) != nullptr; }

  SongList list_;
  FakePlatform platform_;
};

// One chart in an otherwise empty tree, with the result expected from a normal scan and from one
// with searchAllDirectory set.
struct DepthCase {
  const char* chart;
  const char* genreFolder;  // "" none
  bool listed, listedWithSearchAll;
};

class SongListDepthTest : public SongListTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(SongListDepthTest, ChartsAreFoundUpToTwoLevelsBelowTheRootOrTheirGenre) {
  const DepthCase& c = GetParam();
  Chart(c.chart, "song");
  // With an empty genreFolder no genre is written, and the depth counts from the root alone.
  if (*c.genreFolder) Genre(c.genreFolder, "GenreName=G\n");
  ASSERT_EQ(Build(), SongListResult::Built);
  EXPECT_EQ(Listed(c.chart), c.listed);
  // The same tree is scanned again with only this switch changed, so a different result can come
  // only from the depth limit.
  SongListInputs all = Inputs();
  all.searchAllDirectory = true;
  ASSERT_EQ(Build(all), SongListResult::Built);
  EXPECT_EQ(Listed(c.chart), c.listedWithSearchAll);
}

// Without a genre, two folders below the root is the last depth reached: a/b/two.kba is listed,
// a/b/c/three.kba is not. A genre at a/G moves the limit: a/G/x lies three folders down and is
// still searched, while a/G/x/y is not.
INSTANTIATE_TEST_SUITE_P(
    Depths, SongListDepthTest,
    ::testing::Values(DepthCase{"top.kba", "", true, true},
                      DepthCase{"a/b/two.kba", "", true, true},
                      DepthCase{"a/b/c/three.kba", "", false, true},
                      DepthCase{"a/b/c/d/four.kba", "", false, true},
                      // A genre two levels down: one more folder below it is searched.
                      DepthCase{"a/G/x/in_genre.kba", "a/G", true, true},
                      DepthCase{"a/G/x/y/too_deep.kba", "a/G", false, true},
                      // A genre three levels down is never reached without SearchAllDirectory.
                      DepthCase{"a/b/G/hidden.kba", "a/b/G", false, true}));

TEST_F(SongListTest, ALinkBackToAFolderBeingScannedIsNotFollowed) {
  Genre("G", "");
  Chart("G/a.kba", "a");
  // A relative target is resolved from the folder that holds the link, so G/up leads to the root,
  // and following it would find G inside itself. G/self leads straight back to G.
  ASSERT_EQ(symlink("..", Path("G/up").c_str()), 0);
  ASSERT_EQ(symlink(Path("G").c_str(), Path("G/self").c_str()), 0);
  SongListInputs all = Inputs();
  // With the depth limit lifted, only the recognition of the links can end this scan.
  all.searchAllDirectory = true;
  ASSERT_EQ(Build(all), SongListResult::Built);
  // Each link is listed as a folder, and nothing is found through it.
  EXPECT_EQ(Chain(list_), (std::vector<std::string>{"G", "G/a.kba"}));
  EXPECT_EQ(Find(list_, "G/up")->kind, kEntryFolder);
  // G/self leads to a folder that has a genre.ini, yet it must not count as a second genre.
  EXPECT_EQ(list_.genreCount, 1);
}

// What a folder's genre.ini may be, and whether the folder becomes a genre. The folder itself
// is reached directly or through a link, whose listing says nothing about what it leads to.
struct GenreIniCase {
  // Used as the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Puts the case's genre.ini into folder. The second argument is a folder that already holds
  // file.ini and folder.ini as link targets.
  void (*make)(const std::string& folder, const std::string& elsewhere);
  bool genre;
};

class SongListGenreIniTest : public SongListTest,
                             public ::testing::WithParamInterface<GenreIniCase> {};

TEST_P(SongListGenreIniTest, OnlyAFileOrALinkToOneMakesAGenre) {
  const GenreIniCase& c = GetParam();
  Write("elsewhere/file.ini", "[Genre]\nGenreName=Linked\n");
  std::filesystem::create_directories(Path("elsewhere/folder.ini"));
  // Each kind is set up twice, once in a folder reached directly and once in the folder that L
  // will link to.
  for (const char* folder : {"G", "store/T"}) {
    Chart(std::string(folder) + "/a.kba", "a");
    c.make(Path(folder), Path("elsewhere"));
  }
  ASSERT_EQ(symlink(Path("store/T").c_str(), Path("L").c_str()), 0);
  ASSERT_EQ(Build(), SongListResult::Built);
  for (const char* folder : {"G", "L"}) {
    SCOPED_TRACE(folder);
    ASSERT_NE(Find(list_, folder), nullptr);
    EXPECT_EQ(Find(list_, folder)->kind, c.genre ? kEntryGenre : kEntryFolder);
    // A folder that fails to become a genre is still scanned as a plain folder, so its chart is
    // expected in every case.
    EXPECT_TRUE(Listed(std::string(folder) + "/a.kba"));
  }
}

// The temporary stream closes at the end of the statement, so the text is on disk before the scan
// starts.
void IniFile(const std::string& folder, const std::string&) {
  std::ofstream(folder + "/genre.ini") << "[Genre]\nGenreName=Plain\n";
}
// The makers return void because ASSERT_EQ needs that. A failure here leaves only the maker; the
// calling test records it and goes on.
void IniLinkToFile(const std::string& folder, const std::string& elsewhere) {
  ASSERT_EQ(symlink((elsewhere + "/file.ini").c_str(), (folder + "/genre.ini").c_str()), 0);
}
// symlink does not check its target, so this succeeds and leaves a link to a name that was never
// written.
void IniLinkToNothing(const std::string& folder, const std::string& elsewhere) {
  ASSERT_EQ(symlink((elsewhere + "/gone.ini").c_str(), (folder + "/genre.ini").c_str()), 0);
}
void IniFolder(const std::string& folder, const std::string&) {
  std::filesystem::create_directories(folder + "/genre.ini");
}
void IniLinkToFolder(const std::string& folder, const std::string& elsewhere) {
  ASSERT_EQ(symlink((elsewhere + "/folder.ini").c_str(), (folder + "/genre.ini").c_str()), 0);
}
// The name differs from genre.ini only in its capital G, so the test needs a file system that
// tells case apart.
void IniOtherCase(const std::string& folder, const std::string&) {
  std::ofstream(folder + "/Genre.ini") << "[Genre]\nGenreName=Case\n";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SongListGenreIniTest,
                         ::testing::Values(GenreIniCase{"File", IniFile, true},
                                           GenreIniCase{"LinkToFile", IniLinkToFile, true},
                                           GenreIniCase{"LinkToNothing", IniLinkToNothing, false},
                                           GenreIniCase{"Folder", IniFolder, false},
                                           GenreIniCase{"LinkToFolder", IniLinkToFolder, false},
                                           GenreIniCase{"OtherCase", IniOtherCase, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SongListTest, OnlyExactExtensionsAreListedAndSkinFoldersAreSkipped) {
  Chart("s/song.kba", "a");
  Write("s/course.kbc", "TITLE:c\n");
  // On a case-sensitive file system this is a second file beside song.kba. Its title "b" tells the
  // two apart, and the check for title "a" below shows which one was listed.
  Chart("s/SONG.KBA", "b");
  Chart("s/song.kbf", "c");
  Chart("img/in_img.kba", "d");
  Chart("s/snd/in_snd.kba", "e");
  Chart("s/.hidden.kba", "f");
  Chart(".dot/x.kba", "g");
  Write("s/readme.txt", "x");
  ASSERT_EQ(Build(), SongListResult::Built);
  std::vector<std::string> listed;
  // Cuts off the root directory and the slash after it.
  for (const auto& e : list_.entries) listed.push_back(e->path.substr(dir_.size() + 1));
  // A folder comes before its contents, which follow by name. The skipped folders img, s/snd and
  // .dot get no entry of their own either.
  EXPECT_EQ(listed, (std::vector<std::string>{"s", "s/course.kbc", "s/song.kba"}));
  EXPECT_EQ(Find(list_, "s")->kind, kEntryFolder);
  EXPECT_EQ(Find(list_, "s")->title, "s");
  EXPECT_EQ(Find(list_, "s/course.kbc")->kind, kEntryCourseFile);
  EXPECT_EQ(Find(list_, "s/song.kba")->kind, kEntryChart);
  EXPECT_EQ(Find(list_, "s/song.kba")->title, "a");
  // The display chain leaves out the plain folder s, although it has an entry in the list.
  EXPECT_EQ(Chain(list_), (std::vector<std::string>{"s/course.kbc", "s/song.kba"}));
}

TEST_F(SongListTest, GenresTakeTheirNameAndColoursFromGenreIni) {
  Genre("Red", "GenreName=Rock\nGenreColor=#FF0000\nFontColor=#0A141E\n");
  // There is no GenreName, so the folder's name becomes the title, and the colour lacks its '#',
  // so the default is used.
  Genre("Plain", "GenreColor=FF0000\n");
  Chart("Red/a.kba", "a");
  Chart("Red/b.kba", "b");
  Chart("Plain/c.kba", "c");
  ASSERT_EQ(Build(), SongListResult::Built);
  ASSERT_EQ(list_.genreCount, 2);
  const SongEntry* plain = Find(list_, "Plain");
  const SongEntry* red = Find(list_, "Red");
  // Folders are listed by name: Plain is genre 1.
  EXPECT_EQ(plain->kind, kEntryGenre);
  EXPECT_EQ(plain->genreIndex, 1);
  EXPECT_EQ(plain->title, "Plain");
  EXPECT_EQ(plain->genreEntryCount, 1);
  EXPECT_EQ(red->title, "Rock");
  EXPECT_EQ(red->genreIndex, 2);
  EXPECT_EQ(red->genreEntryCount, 2);
  // A genre starts closed.
  EXPECT_EQ(red->open, 0);
  EXPECT_EQ(red->genreColor, 0x0000FFu);  // red in the low byte
  // #0A141E is red 10, green 20, blue 30; with red in the low byte the three bytes come out
  // reversed.
  EXPECT_EQ(red->fontColor, 0x1E140Au);
  EXPECT_EQ(Find(list_, "Red/a.kba")->genreHead, red);
  EXPECT_EQ(Find(list_, "Red/a.kba")->genreIndex, 2);
  // The tables: brushes and pens drawn in 0x00RRGGBB.
  const GenreTables& t = list_.genres;
  // The tables are indexed by genreIndex - 1: Plain, genre 1, is slot 0 and Red, genre 2, is slot
  // 1.
  EXPECT_EQ(t.brushes[0].colour, 0x222222u);  // no '#': the default
  // The same red that the entry holds as 0x0000FF; the two places use opposite byte orders.
  EXPECT_EQ(t.brushes[1].colour, 0xFF0000u);
  EXPECT_EQ(t.fontColor[0], 0xC8C8C8u);
  EXPECT_EQ(t.pens[0].colour, Rgb(80, 80, 80));  // 200 x 0.4
  EXPECT_EQ(t.pens[1].colour, Rgb(4, 8, 12));    // 10, 20, 30 x 0.4, truncated
  EXPECT_EQ(t.pens[1].width, 1);
}

TEST_F(SongListTest, ANestedGenreCountsItsOwnEntries) {
  Genre("Outer", "GenreName=Outer\n");
  Genre("Outer/Inner", "GenreName=Inner\n");
  Chart("Outer/a.kba", "a");
  Chart("Outer/Inner/b.kba", "b");
  Chart("Outer/Inner/c.kba", "c");
  ASSERT_EQ(Build(), SongListResult::Built);
  const SongEntry* outer = Find(list_, "Outer");
  const SongEntry* inner = Find(list_, "Outer/Inner");
  // Only a.kba counts for Outer. Neither the genre Inner nor the two charts in it are added.
  EXPECT_EQ(outer->genreEntryCount, 1);
  EXPECT_EQ(inner->genreEntryCount, 2);
  EXPECT_EQ(inner->parent, outer);
  EXPECT_EQ(inner->depth, 1);
  // An entry belongs to the innermost genre around it.
  EXPECT_EQ(Find(list_, "Outer/Inner/b.kba")->genreHead, inner);
  EXPECT_EQ(Find(list_, "Outer/Inner/b.kba")->depth, 2);
}

TEST_F(SongListTest, TheDisplayChainLinksGenresChartsAndCourseFilesBothWays) {
  Genre("G", "");
  Chart("G/a.kba", "a");
  Chart("loose/b.kba", "b");
  Write("z.kbc", "TITLE:z\n");
  ASSERT_EQ(Build(), SongListResult::Built);
  EXPECT_EQ(Chain(list_), (std::vector<std::string>{"G", "G/a.kba", "loose/b.kba", "z.kbc"}));
  // The root is the head of the chain: the first entry links back to it, not to null.
  EXPECT_EQ(list_.root.displayNext->displayPrevious, &list_.root);
  // Stops at the last entry, whose displayNext is null, so each neighbouring pair is checked once.
  for (const SongEntry* e = list_.root.displayNext; e->displayNext; e = e->displayNext)
    EXPECT_EQ(e->displayNext->displayPrevious, e);
  // Scan order numbers the genre and the songs, not plain folders.
  EXPECT_EQ(Find(list_, "G")->listIndex, 0);
  EXPECT_EQ(Find(list_, "G/a.kba")->listIndex, 1);
  // The plain folder loose lies between G/a.kba and this chart in the scan but takes no number, so
  // the chart gets 2 and not 3.
  EXPECT_EQ(Find(list_, "loose/b.kba")->listIndex, 2);
  EXPECT_EQ(Find(list_, "z.kbc")->listIndex, 3);
}

TEST_F(SongListTest, CourseFilesAreTiedToTheirSongsOrHiddenWithAMessage) {
  Chart("Songs/one.kba", "one");
  Chart("Songs/two.kba", "two");
  // The second SONG line uses a backslash as separator and must still find Songs/one.kba.
  Write("good.kbc", "TITLE:good\nCOURSE:Oni\nSONG:Songs/two.kba\nSONG:Songs\\one.kba\n");
  // One song exists and one does not. A single missing song is enough to leave courseSongs empty
  // and side at 0.
  Write("bad.kbc", "TITLE:bad\nSONG:Songs/one.kba\nSONG:Songs/missing.kba\n");
  Write("case.kbc", "TITLE:case\nSONG:songs/one.kba\n");
  ASSERT_EQ(Build(), SongListResult::Built);
  const SongEntry* good = Find(list_, "good.kbc");
  ASSERT_EQ(good->courseSongs.size(), 2u);
  // The songs keep the order of the SONG lines, not that of the list, and point at the list's own
  // entries.
  EXPECT_EQ(good->courseSongs[0], Find(list_, "Songs/two.kba"));
  EXPECT_EQ(good->courseSongs[1], Find(list_, "Songs/one.kba"));
  EXPECT_EQ(good->side, 3);
  EXPECT_EQ(good->songCount, 2);
  for (const char* name : {"bad.kbc", "case.kbc"}) {
    EXPECT_EQ(Find(list_, name)->side, 0) << name;
    EXPECT_TRUE(Find(list_, name)->courseSongs.empty()) << name;
  }
  // One box for each course file that fails, naming the song it could not find.
  ASSERT_EQ(platform_.messageBoxes.size(), 2u);
  // Files are listed by name: bad.kbc, then case.kbc.
  EXPECT_EQ(platform_.messageBoxes[0].text, "\"" + Path("Songs/missing.kba") + "\" is not found");
  EXPECT_EQ(platform_.messageBoxes[1].text, "\"" + Path("songs/one.kba") + "\" is not found");
  EXPECT_EQ(platform_.messageBoxes[0].caption, "Korinbo");
}

TEST_F(SongListTest, HeadersAndHighScoresAreReadForEveryChart) {
  Write("s/song.kba",
        "TITLE:t\nSUBTITLE:--sub\nWAVE:song.ogg\nDEMOSTART:1.5\nCOURSE:Hard\nLEVEL:6\n#START\n");
  HighScoreTable table;
  // Index 2 is Hard, the course the chart declares, so the record lines up with level[2] below.
  table.highScore[2] = 123456;
  table.highScoreMark[2] = 3;
  ASSERT_TRUE(WriteHighScoreFile(Path("s/song.dat"), table));
  // A chart that cannot be opened is listed as "untitled".
  ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), Path("s/broken.kba").c_str()), 0);
  ASSERT_EQ(Build(), SongListResult::Built);
  const SongEntry* song = Find(list_, "s/song.kba");
  EXPECT_EQ(song->subtitle, "sub");
  EXPECT_EQ(song->musicKind, kSongMusicOgg);
  EXPECT_EQ(song->musicPath, Path("s/song.ogg"));
  // DEMOSTART is in seconds and demoStart in milliseconds: 1.5 becomes 1500.
  EXPECT_EQ(song->demoStart, 1500u);
  // One bit for each course: Hard is index 2, and 1 << 2 is 4.
  EXPECT_EQ(song->courseMask, 4);
  EXPECT_EQ(song->level[2], 6);
  EXPECT_EQ(song->highScore[2], 123456u);
  EXPECT_EQ(song->highScoreMark[2], 3);
  EXPECT_EQ(Find(list_, "s/broken.kba")->title, "untitled");
  // 8 is 1 << 3: a chart that could not be read counts as having the course with index 3 alone.
  EXPECT_EQ(Find(list_, "s/broken.kba")->courseMask, 8);
}

TEST_F(SongListTest, ParallelScansGiveExactlyWhatOneThreadGives) {
  for (int g = 0; g < 6; ++g) {
    Genre("G" + std::to_string(g), "GenreName=g" + std::to_string(g) + "\n");
    // Sixty charts share 11 titles and 10 levels, so many are equal in one or the other: charts 0
    // and 11 are both "T0". The order of equal entries must not depend on which thread finishes
    // first.
    for (int i = 0; i < 60; ++i)
      // Appended rather than "G" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
      Chart(std::string("G").append(std::to_string(g)) + "/s" + std::to_string(i) + ".kba",
            std::string("T").append(std::to_string((i * 37) % 11)), (i * 13) % 10);
  }
  // Folders listed ahead of the walk: a folder per song, nested genres, folders out of reach,
  // a link, folders the walk skips, and an empty one.
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    Chart("Folders/song" + n + "/song.kba", "F" + n);
    // Songs 0, 10, 20 and 30 become genres, which brings their folder "deeper" within reach; for
    // the other 36 it lies three folders below the root and stays out.
    if (i % 10 == 0) Genre("Folders/song" + n, "GenreName=nested" + n + "\n");
    Chart("Folders/song" + n + "/deeper/away.kba", "A" + n);
  }
  Chart("Folders/img/skin.kba", "skin");
  Chart("Folders/.hidden/h.kba", "h");
  std::filesystem::create_directories(Path("Folders/empty"));
  // Unlike a link back to a folder being scanned, this one leads to a folder outside its own path,
  // so it is followed.
  ASSERT_EQ(symlink(Path("G1").c_str(), Path("Folders/link").c_str()), 0);
  SongListInputs in = Inputs();
  in.sortMode = 2;
  // The scan on one thread is the reference that the one on eight must match.
  in.threads = 1;
  SongList one;
  ASSERT_EQ(BuildSongList(one, in, platform_), SongListResult::Built);
  in.threads = 8;
  ASSERT_EQ(Build(in), SongListResult::Built);
  // Asserted, because the loop below uses one index for both lists.
  ASSERT_EQ(one.entries.size(), list_.entries.size());
  EXPECT_EQ(Chain(one), Chain(list_));
  // Below a nested genre one folder more is searched; through the link, G1 is found again.
  EXPECT_TRUE(Listed("Folders/song10/deeper/away.kba"));
  EXPECT_FALSE(Listed("Folders/song11/deeper/away.kba"));
  EXPECT_TRUE(Listed("Folders/link/s0.kba"));
  EXPECT_FALSE(Listed("Folders/img/skin.kba"));
  for (size_t i = 0; i < one.entries.size(); ++i) {
    // The lists own separate entries, so plain values are compared; pointers such as genreHead or
    // parent would differ even between equal lists.
    const SongEntry &a = *one.entries[i], &b = *list_.entries[i];
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.genreIndex, b.genreIndex);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.listIndex, b.listIndex);
    EXPECT_EQ(a.courseMask, b.courseMask);
  }
}

TEST_F(SongListTest, ProgressShowsEveryAcceptedNameInScanOrder) {
  Chart("a/x.kba", "x");
  Write("a/skip.txt", "");
  Write("b.kbc", "");
  std::vector<std::string> shown;
  SongListInputs in = Inputs();
  // A string_view does not own its text, so each name is copied into a string.
  in.progress = [&](std::string_view name) { shown.emplace_back(name); };
  ASSERT_EQ(Build(in), SongListResult::Built);
  // Names come without their folder, and a folder's name comes before those inside it. The text
  // file is never reported, while the empty course file is.
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "x.kba", "b.kbc"}));
}

TEST_F(SongListTest, AnUnlistableProgramDirectoryTurnsTheSelectScreenOff) {
  SongListInputs in = Inputs();
  in.programDirectory = dir_ + "/missing";
  EXPECT_EQ(Build(in), SongListResult::ListingFailed);
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].text, kSongListFailedText);
  EXPECT_EQ(platform_.messageBoxes[0].caption, "Korinbo");
}

TEST_F(SongListTest, AFailedAllocationStopsTheBuild) {
  for (int i = 0; i < 5; ++i) Chart("s/" + std::to_string(i) + ".kba", "x");
  // The tree has six entries, the folder s and five charts. The limit makes the fourth append
  // fail, and the three already made stay in the list.
  list_.entryLimit = 3;
  EXPECT_EQ(Build(), SongListResult::NoMemory);
  EXPECT_EQ(list_.entries.size(), 3u);
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].text, kSongListNoMemoryText);
  EXPECT_EQ(platform_.messageBoxes[0].caption, "Error");
  // Every later append fails too.
  EXPECT_EQ(AppendSongEntry(SongEntry{}, list_), nullptr);
}

TEST_F(SongListTest, FreeingKeepsOnlyTheRoot) {
  Chart("a.kba", "a");
  ASSERT_EQ(Build(), SongListResult::Built);
  ASSERT_FALSE(list_.entries.empty());
  FreeSongList(list_);
  EXPECT_TRUE(list_.entries.empty());
  // Both links must be cleared, or the root would still point at entries that are gone.
  EXPECT_EQ(list_.root.next, nullptr);
  EXPECT_EQ(list_.root.displayNext, nullptr);
  EXPECT_EQ(list_.root.path, dir_);
}

TEST(GenreColorTest, HashThenUpToSixHexDigits) {
  // The second argument is the fallback. 7 matches none of the expected colours, so a fallback
  // taken by mistake would show.
  EXPECT_EQ(ParseGenreColor("#FF0000", 7), 0x0000FFu);
  // Lower-case digits count too: red 00, green ff and blue 80 give 0x80FF00.
  EXPECT_EQ(ParseGenreColor("#00ff80", 7), 0x80FF00u);
  EXPECT_EQ(ParseGenreColor("FF0000", 0x222222), 0x222222u);
  EXPECT_EQ(ParseGenreColor("#0000FF77", 7), 0xFF0000u);  // a seventh digit is not read
  EXPECT_EQ(ParseGenreColor("#12", 7), 0x120000u);        // 0x000012: blue
}

}  // namespace
}  // namespace kb

namespace kb {
namespace {

TEST(SongListProgressTest, TheNameIsDrawnBelowTheWaitTextAndTheLastOneIsAlwaysShown) {
  FakePlatform platform;
  SongListProgress progress(platform, 512, 48);
  progress.Show("first.kba");
  const int afterFirst = platform.framesPresented;
  EXPECT_EQ(afterFirst, 1);
  // Within the same refresh the names are drawn but not presented ...
  progress.Show("second.kba");
  EXPECT_EQ(platform.framesPresented, afterFirst);
  // ... until the end of the scan shows the last one.
  progress.Finish();
  EXPECT_EQ(platform.framesPresented, afterFirst + 1);
  int w = 0, h = 0;
  const std::vector<uint32_t> frame = platform.LastFrame(&w, &h);
  ASSERT_EQ(w, 512);
  ASSERT_EQ(h, 48);
  // Counts the pixels in rows top to bottom - 1 that are not black; the mask leaves out the
  // highest byte, which holds no colour.
  auto litIn = [&](int top, int bottom) {
    int lit = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < w; ++x) lit += (frame[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != 0;
    return lit;
  };
  EXPECT_GT(litIn(0, 20), 0);   // "Wait a moment..."
  EXPECT_GT(litIn(20, 48), 0);  // the name
  // Only the second name is left: drawing it alone gives the same rows.
  SongListProgress alone(platform, 512, 48);
  alone.Show("second.kba");
  EXPECT_EQ(platform.LastFrame(), frame);
}

// The frame a fresh wait screen presents for this name alone.
std::vector<uint32_t> FrameOfOnly(std::string_view name, int width, int height) {
  // A platform of its own keeps the caller's clock and frame count untouched.
  FakePlatform platform;
  SongListProgress alone(platform, width, height);
  alone.Show(name);
  return platform.LastFrame();
}

TEST(SongListProgressTest, AFrameGoesOutEvery16MsWithOnlyItsNameAndTheLastAtTheEnd) {
  // A long name, then shorter and taller ones: none may leave pixels behind. The clock moves
  // only by the table.
  struct Step {
    const char* name;
    // Added to the clock before the name is shown, so the time since the last presented frame is
    // the sum over the steps in between.
    uint32_t advanceMs;  // before the name is shown
    bool presented;
  } steps[] = {
      {"a very long folder name that reaches far to the right.kba", 0, true},
      {"short.kba", 5, false},
      {"æ²å gjpqy.kba", 11, true},  // 16 ms after the last frame
      {"x", 15, false},
      {"Wg", 0, false},
      {"last one.kba", 0, false},
  };
  FakePlatform platform;
  // With so many reads to a millisecond, reading the clock does not move it during the test; only
  // Advance does.
  platform.readsPerMillisecond = 1 << 30;
  constexpr int kW = 400, kH = 120;
  SongListProgress progress(platform, kW, kH);
  int frames = 0;
  // Frames go out at 0 ms and at 5 + 11 = 16 ms. The next three names come 15 ms after that, one
  // short of the interval, so they wait, and Finish presents only the last of them.
  for (const Step& step : steps) {
    platform.Advance(step.advanceMs);
    progress.Show(step.name);
    frames += step.presented;
    ASSERT_EQ(platform.framesPresented, frames) << step.name;
    if (step.presented) {
      // Equality with a fresh screen's frame shows that nothing is left of earlier names,
      // including "short.kba", which was drawn but not presented.
      EXPECT_EQ(platform.LastFrame(), FrameOfOnly(step.name, kW, kH)) << step.name;
    }
  }
  progress.Finish();
  EXPECT_EQ(platform.framesPresented, frames + 1);
  EXPECT_EQ(platform.LastFrame(), FrameOfOnly("last one.kba", kW, kH));
  progress.Finish();  // nothing new: no frame
  EXPECT_EQ(platform.framesPresented, frames + 1);
  // The screen's own count includes the frame that Finish presented.
  EXPECT_EQ(progress.framesShown(), frames + 1);
}

TEST(SongListProgressTest, ClientsShorterThanTheNameRowsAreDrawnClipped) {
  // The name starts at row 20, as the first progress test shows, so heights 1 and 20 have no row
  // for it, while 25 and 40 cut it off part of the way down.
  for (int height : {1, 20, 25, 40}) {
    FakePlatform platform;
    platform.readsPerMillisecond = 1 << 30;
    SongListProgress progress(platform, 64, height);
    progress.Show("first name");
    // A full interval passes, so the second name is presented by Show itself and not held back for
    // Finish.
    platform.Advance(16);
    progress.Show("Wg");
    EXPECT_EQ(platform.LastFrame(), FrameOfOnly("Wg", 64, height)) << height;
  }
}

// The start-up's walk takes away what a killed run left beside the charts (a high score's half
// write, a music cache); a listing that is asked not to (--list-songs) changes nothing.
TEST_F(SongListTest, TheWalkRemovesStaleTemporaryFilesOnlyWhenAsked) {
  Chart("G/a.kba", "a");
  const char* left[] = {"G/a.dat.tmp-Ab12Cd", "G/tmpsng", "G/tmpsng.tmp-x1y2z3"};
  for (const char* name : left) Write(name, "x");
  // Has the same name pattern as the first stale file but keeps its fresh modification time, so
  // only its age can save it.
  Write("G/fresh.dat.tmp-Ab12Cd", "x");
  const int64_t now = WallClockSeconds();
  // The access and the modification time, both set two days back.
  const struct timespec old[2] = {{now - 2 * 24 * 3600, 0}, {now - 2 * 24 * 3600, 0}};
  for (const char* name : left) ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), old, 0), 0);
  // Inputs() sets no removal time, so this build must leave the old files in place.
  ASSERT_EQ(Build(), SongListResult::Built);
  for (const char* name : left) EXPECT_TRUE(FileExists(Path(name))) << name;
  SongListInputs in = Inputs();
  // Giving a time turns the removal on. Files two days older than it go, and the one just written
  // stays.
  in.removeStaleTemporariesAt = now;
  SongList again;
  ASSERT_EQ(BuildSongList(again, in, platform_), SongListResult::Built);
  for (const char* name : left) EXPECT_FALSE(FileExists(Path(name))) << name;
  EXPECT_TRUE(FileExists(Path("G/fresh.dat.tmp-Ab12Cd"))) << "a write that may still run";
  EXPECT_TRUE(Find(again, "G/a.kba")) << "the chart is listed as before";
}

}  // namespace
}  // namespace kb
