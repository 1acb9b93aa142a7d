/*
 * Exercises the file helpers on real temporary folders, then the search-folder choice and the
 * process helpers. Pattern, path and search-order checks run from tables or plain strings and
 * touch no files, while the write and clean-up tests build a mkdtemp folder and empty it
 * themselves. Steps inside those two tests depend on each other: a later count or listing assumes
 * exactly the files the earlier lines left. Optional results keep failure apart from a valid
 * value, such as an empty file or a non-zero exit status.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/process.h"
#include "platform/search_folder.h"

namespace kb {
namespace {

// The whole name must match, without regard to ASCII case. A star may take nothing, a question
// mark takes exactly one character, and stars in a row act as one: in "**a*" against "bab" the
// leading stars take the first b and the last star takes the second.
TEST(FilesTest, FileNamePatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"voice_*combo_p1.wav", "voice_100combo_p1.wav", true},
      {"voice_*combo_p1.wav", "VOICE_50COMBO_P1.WAV", true},
      {"voice_*combo_p1.wav", "voice_100combo_p2.wav", false},
      {"*.kba", "song.kba", true},
      {"*.kba", "song.kbax", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"**a*", "bab", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchFileName(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FilesTest, PathPieces) {
  // The slash stays on the result, so a file name can be appended directly, and a bare name gives
  // an empty folder that still works as a prefix.
  EXPECT_EQ(FolderOf("songs/pop/a.kba"), "songs/pop/");
  EXPECT_EQ(FolderOf("a.kba"), "");
  EXPECT_EQ(ReplaceExtension("songs/a.kba", ".dat"), "songs/a.dat");
  // A dot counts as the start of an extension only after the last slash. Here the dot belongs to
  // the folder, so the new extension is appended instead of cutting the path at "so".
  EXPECT_EQ(ReplaceExtension("so.ngs/a", ".dat"), "so.ngs/a.dat");
  EXPECT_NE(GetProgramDirectory().find('/'), std::string::npos);
  // Unlike FolderOf, this result has no trailing slash, so callers must add one before a file
  // name.
  EXPECT_NE(GetProgramDirectory().back(), '/');
}

TEST(FilesTest, AtomicWriteReplacesAndListingIsSorted) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char tmpl[] = "/tmp/kb_files_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  ASSERT_TRUE(WriteFileAtomic(dir + "/b.txt", "old"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/b.txt", "new"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/a.txt", ""));
  EXPECT_EQ(ReadWholeFile(dir + "/b.txt"), "new");
  EXPECT_EQ(FileSize(dir + "/b.txt"), 3u);
  EXPECT_FALSE(ReadWholeFile(dir + "/b.txt", 2).has_value());  // over the limit
  auto entries = ListDirectory(dir);
  ASSERT_EQ(entries.size(), 2u);  // no temporary file left behind
  EXPECT_EQ(entries[0].name, "a.txt");
  EXPECT_EQ(entries[1].name, "b.txt");
  EXPECT_TRUE(RemoveFile(dir + "/a.txt"));
  EXPECT_FALSE(RemoveFile(dir + "/a.txt"));
  // The write does not create parent folders; it reports failure.
  EXPECT_FALSE(WriteFileAtomic(dir + "/missing/c.txt", "x"));
  // The same bytes again: the file is not replaced (same inode, no replace counted).
  ASSERT_TRUE(WriteFileIfChanged(dir + "/a.txt", "same"));
  struct stat first {};
  ASSERT_EQ(stat((dir + "/a.txt").c_str(), &first), 0);
  // Read after the set-up write, so that only replacements made from here on are counted.
  const uint64_t replaces = AtomicReplaceCount();
  EXPECT_TRUE(WriteFileIfChanged(dir + "/a.txt", "same"));
  EXPECT_EQ(AtomicReplaceCount(), replaces);
  struct stat now {};
  ASSERT_EQ(stat((dir + "/a.txt").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, first.st_ino);
  // Each text differs from the one before it: in case only, by a longer tail, by a shorter prefix
  // and by being empty. A comparison of sizes alone would miss the first, and one of common
  // prefixes the others. That makes the four replacements expected below.
  for (const char* other : {"Same", "same!", "sam", ""}) {
    EXPECT_TRUE(WriteFileIfChanged(dir + "/a.txt", other));
    EXPECT_EQ(ReadWholeFile(dir + "/a.txt"), other);
  }
  EXPECT_EQ(AtomicReplaceCount(), replaces + 4);
  // A scratch file is replaced whole the same way, only not waited for on the disk: it is not
  // counted among the synced replacements, and a failure keeps the old content.
  ASSERT_TRUE(WriteScratchFileAtomic(dir + "/a.txt", std::string(100000, 's')));
  EXPECT_EQ(ReadWholeFile(dir + "/a.txt"), std::string(100000, 's'));
  // One byte after 100000 shows that nothing of the longer content survives.
  ASSERT_TRUE(WriteScratchFileAtomic(dir + "/a.txt", "t"));
  EXPECT_EQ(ReadWholeFile(dir + "/a.txt"), "t");
  EXPECT_FALSE(WriteScratchFileAtomic(dir + "/missing/c.txt", "x"));
  EXPECT_FALSE(WriteScratchFileAtomic("", "x"));
  EXPECT_EQ(AtomicReplaceCount(), replaces + 4);
  EXPECT_EQ(ListDirectory(dir).size(), 2u) << "no temporary file left behind";
  RemoveFile(dir + "/a.txt");
  RemoveFile(dir + "/b.txt");
  rmdir(dir.c_str());
}

// Files a killed run left behind go at start-up once stale; anyone else's files, fresh ones a
// live writer may own, folders and links stay.
TEST(FilesTest, StaleTemporaryFilesOfOursAreRemovedAndFreshOnesKept) {
  // Two age limits are at work. Names ending in ".tmp-" and six letters or digits go somewhere
  // between 9 and 11 minutes, while "tmpsng", alone or with a dash and 16 lower-case hex digits,
  // goes between 23 and 25 hours. "tmpsng.tmp-Q9q9Q9" falls under the short limit because of its
  // suffix.
  char tmpl[] = "/tmp/kb_stale_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const int64_t now = WallClockSeconds();
  constexpr int64_t kMinute = 60, kHour = 60 * kMinute;
  struct Case {
    const char* name;
    int64_t age;
    bool removed;
  } cases[] = {
      {"config.ini.tmp-Ab12Cd", 11 * kMinute, true},
      {"keyconf.ini.tmp-zzzzzz", 11 * kMinute, true},
      {"song.dat.tmp-000000", 9 * kMinute, false},  // a write that may still run
      {"tmpsng.tmp-Q9q9Q9", 11 * kMinute, true},
      {"tmpsng", 25 * kHour, true},
      {"tmpsng", 2 * kHour, false},  // a stage of another running copy
      {"tmpsng-0123456789abcdef", 25 * kHour, true},
      {"tmpsng-0123456789abcdef", 23 * kHour, false},
      {"tmpsng-0123456789ABCDEF", 25 * kHour, false},  // not a name we make
      {"tmpsng-0123", 25 * kHour, false},
      {"tmpsngs", 25 * kHour, false},
      {"notes.tmp-abc", kHour, false},
      {"notes.tmp-abcde!", kHour, false},
      {".tmp-abcdef", kHour, false},  // no name before the suffix
      {"song.kba", 100 * kHour, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.age));
    const std::string path = dir + "/" + c.name;
    ASSERT_TRUE(WriteFileAtomic(path, "x"));
    // Backdates the file relative to the same now that the clean-up is given, so no case has to
    // wait for real time to pass.
    const struct timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir, now), c.removed ? 1u : 0u);
    EXPECT_EQ(FileExists(path), !c.removed);
    // Clears the files that were meant to stay; otherwise they would be in the folder for the next
    // case, which expects to be alone in it.
    RemoveFile(path);
  }
  // Only files: a folder or a link of that name stays, and subfolders only as deep as asked.
  const std::string sub = dir + "/a.tmp-Ab12Cd";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileAtomic(sub + "/b.tmp-Ab12Cd", "x"));
  const struct timespec old[2] = {{now - kHour, 0}, {now - kHour, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (sub + "/b.tmp-Ab12Cd").c_str(), old, 0), 0);
  ASSERT_EQ(symlink((sub + "/b.tmp-Ab12Cd").c_str(), (dir + "/c.tmp-Ab12Cd").c_str()), 0);
  // Ages the link itself and not its target, so the link is kept for being a link and not for
  // being fresh.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/c.tmp-Ab12Cd").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir, now), 0u);
  EXPECT_TRUE(FileExists(sub + "/b.tmp-Ab12Cd"));
  // With a depth of 1 the scan enters the subfolder. The one removal is the file inside it, which
  // leaves the link dangling but present.
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir, now, 1), 1u);
  EXPECT_FALSE(FileExists(sub + "/b.tmp-Ab12Cd"));
  EXPECT_TRUE(DirectoryExists(sub));
  unlink((dir + "/c.tmp-Ab12Cd").c_str());
  rmdir(sub.c_str());
  rmdir(dir.c_str());
}

// Kind 0 tries the course folder (in course mode only), then the chart folder, then the program
// folder; kind 1 starts at the chart and kind 2 goes straight to the program folder. An empty path
// is passed over, so kind 1 without a chart gives 2 and "/opt/kb" even though a course is set. The
// return value tells which step was used.
TEST(FilesTest, SearchFolderOrder) {
  SearchPaths p{true, "courses/c.kbc", "songs/pop/a.kba", "/opt/kb"};
  struct Case {
    bool courseMode;
    const char* course;
    const char* chart;
    int kind;
    int used;
    const char* folder;
  } cases[] = {
      {true, "courses/c.kbc", "songs/a.kba", 0, 0, "courses/"},
      {false, "courses/c.kbc", "songs/a.kba", 0, 1, "songs/"},
      {true, "", "songs/a.kba", 0, 1, "songs/"},
      {true, "courses/c.kbc", "songs/a.kba", 1, 1, "songs/"},
      {true, "courses/c.kbc", "", 1, 2, "/opt/kb"},
      {false, "", "", 0, 2, "/opt/kb"},
      {true, "courses/c.kbc", "songs/a.kba", 2, 2, "/opt/kb"},
  };
  for (const Case& c : cases) {
    // Only the program folder keeps its initial value; the other three fields are set anew for
    // each case.
    p.courseMode = c.courseMode;
    p.courseFilePath = c.course;
    p.currentChartPath = c.chart;
    std::string folder;
    EXPECT_EQ(ResolveSearchFolder(p, c.kind, folder), c.used);
    EXPECT_EQ(folder, c.folder);
  }
}

TEST(ProcessTest, RunsWithoutAShell) {
  std::string out;
  // A shell would end the command at the semicolon and expand $HOME. Here echo gets both as plain
  // arguments and joins them with a space.
  EXPECT_EQ(RunProcessCapture({"echo", "a;b", "$HOME"}, out), 0);
  EXPECT_EQ(out, "a;b $HOME\n");  // arguments reach the program untouched
  EXPECT_EQ(RunProcess({"false"}), 1);
  // A program that cannot be started gives no value, which differs from one that ran and returned
  // non-zero, as "false" does.
  EXPECT_FALSE(RunProcess({"/no/such/program"}).has_value());
  EXPECT_TRUE(ProgramOnPath("sh"));
  EXPECT_FALSE(ProgramOnPath("no-such-program-kb"));
}

}  // namespace
}  // namespace kb
