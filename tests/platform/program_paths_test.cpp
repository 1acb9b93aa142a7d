// Where the program finds its files and keeps the user's: portable and installed layouts, the
// XDG folders, which chart folders take their records, and the song-folder list.
#include "platform/program_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace kb {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Each test gets an empty scratch folder under the system's temporary directory and uses Make to
// lay out real folders there; the path lookups then run against them and their answers are
// compared as strings. The process id in the folder's name keeps test programs running side by
// side apart. Tests within one process share that name, so they depend on the folder being removed
// before and after each of them.
class ProgramPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kb_paths_" + std::to_string(getpid()));
    // A killed run leaves its folder behind and process ids come round again; leftovers could make
    // a case find a folder it needs to be absent.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Make(const std::string& relative) {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string();
  }
  fs::path root_;
};

// A skin folder in bin makes the layout portable even when share/korinbo exists too. Without one,
// share/korinbo next to bin makes it installed, with or without an img folder inside.
TEST_F(ProgramPathsTest, TheLayoutFollowsWhereTheSkinLies) {
  const std::string home = Make("home");
  struct Case {
    const char* name;
    std::vector<const char*> folders;  // made below the case's prefix
    // The strings stand in the order config, data, home, cache.
    XdgEnvironment env;
    bool installed;
    std::string config, data;  // relative to the root; "" = the executable's folder
    std::string cache;         // relative to the root; "" = the executable's cache/
  } cases[] = {
      {"skin beside the executable", {"bin/img", "share/korinbo"}, {}, false, "", "", ""},
      {"a build tree without its skin", {"bin"}, {}, false, "", "", ""},
      {"installed, XDG unset",
       {"bin", "share/korinbo/img"},
       {"", "", home, ""},
       true,
       "home/.config/korinbo",
       "home/.local/share/korinbo",
       "home/.cache/korinbo"},
      {"installed, XDG set",
       {"bin", "share/korinbo"},
       {(root_ / "c").string(), (root_ / "d").string(), home, (root_ / "k").string()},
       true,
       "c/korinbo",
       "d/korinbo",
       "k/korinbo"},
      {"installed, relative XDG ignored",
       {"bin", "share/korinbo"},
       {"rel/c", "rel/d", home, "rel/k"},
       true,
       "home/.config/korinbo",
       "home/.local/share/korinbo",
       "home/.cache/korinbo"},
  };
  for (const Case& c : cases) {
    // The case's index, taken from its address, so the loop must bind by reference. Separate
    // prefixes (p0, p1, ...) keep the first case's share/korinbo from making the second look
    // installed.
    const std::string prefix = std::string("p") + std::to_string(&c - cases);
    for (const char* folder : c.folders) Make(prefix + "/" + folder);
    const std::string bin = (root_ / prefix / "bin").string();
    const ProgramPaths paths = FindProgramPaths(bin, c.env);
    EXPECT_EQ(paths.installed, c.installed) << c.name;
    const std::string share = (root_ / prefix / "share/korinbo").string();
    EXPECT_EQ(paths.programDirectory, c.installed ? share : bin) << c.name;
    EXPECT_EQ(paths.configDirectory, c.config.empty() ? bin : (root_ / c.config).string())
        << c.name;
    EXPECT_EQ(paths.dataDirectory, c.data.empty() ? bin : (root_ / c.data).string()) << c.name;
    // Unlike the config and data folders, a portable cache is a subfolder of bin, not bin itself.
    EXPECT_EQ(paths.cacheDirectory, c.cache.empty() ? bin + "/cache" : (root_ / c.cache).string())
        << c.name;
  }
}

// One cache file per chart, named by its absolute path however it was spelt.
TEST_F(ProgramPathsTest, EachChartHasItsOwnMusicCacheFile) {
  const std::string cache = (root_ / "cache").string();
  const std::string a = MusicCacheFile("/songs/a/x.kba", cache);
  EXPECT_EQ(FolderOf(a), cache + "/");
  EXPECT_EQ(a.substr(cache.size() + 1, 7), "tmpsng-");
  // The folder and its slash, the 7 characters of the prefix, then 16 more that tell the charts
  // apart.
  EXPECT_EQ(a.size(), cache.size() + 1 + 7 + 16);
  EXPECT_EQ(MusicCacheFile("/songs/b/../a/./x.kba", cache), a);
  EXPECT_NE(MusicCacheFile("/songs/b/x.kba", cache), a) << "same name, other folder";
  EXPECT_NE(MusicCacheFile("/songs/a/y.kba", cache), a);
  // The working folder belongs to the whole process and TearDown deletes root_, so it must be put
  // back before the test ends. The check in between is an EXPECT, which lets a failure still reach
  // that line.
  const fs::path cwd = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(MusicCacheFile("songs/x.kba", cache),
            MusicCacheFile((root_ / "songs/x.kba").string(), cache))
      << "a relative path is taken from the working folder";
  fs::current_path(cwd);
  EXPECT_EQ(MusicCacheFile("", cache), "") << "no chart, no cache";
}

TEST_F(ProgramPathsTest, RecordsStayBesideWritableChartsOutsideTheInstalledData) {
  ProgramPaths paths;
  paths.installed = true;
  paths.programDirectory = Make("share/korinbo");
  paths.dataDirectory = Make("data");
  // Only the folder is made, not the chart: the answer depends on the folder.
  const std::string own = Make("share/korinbo/songs/a") + "/a.kba";
  const std::string user = Make("mine/b") + "/b.kba";
  EXPECT_FALSE(MayWriteBeside(own, paths)) << "the installed songs are never written";
  EXPECT_TRUE(MayWriteBeside(user, paths));
  // The same folders in a portable layout: everything beside the charts, as always.
  paths.installed = false;
  EXPECT_TRUE(MayWriteBeside(own, paths));
  EXPECT_FALSE(MayWriteBeside((root_ / "gone/c.kba").string(), paths)) << "no folder, no file";

  // The chart's whole path is mirrored below scores and its extension replaced, not appended. The
  // second path reduces to /mnt/cd/songs/x.kbc and so ends at the same x.dat.
  EXPECT_EQ(DerivedRecordPath("/mnt/cd/songs/x.kba", paths, ".dat"),
            paths.dataDirectory + "/scores/mnt/cd/songs/x.dat");
  EXPECT_EQ(DerivedRecordPath("/mnt/cd/songs/./y/../x.kbc", paths, ".dat"),
            paths.dataDirectory + "/scores/mnt/cd/songs/x.dat");
}

TEST_F(ProgramPathsTest, AFolderTheUserCannotWriteKeepsNothingBeside) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every folder; the install test covers this";
  ProgramPaths paths = PortablePaths(Make("prog"));
  const std::string folder = Make("readonly");
  // The folder can still be listed and entered, but no file can be created in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(MayWriteBeside(folder + "/x.kba", paths));
  fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(ProgramPathsTest, SongFoldersAreReadFromTheirSection) {
  ProgramPaths paths = PortablePaths(Make("conf"));
  const std::string file = paths.configDirectory + "/songfolders.ini";
  EXPECT_TRUE(ReadSongFolders(paths, {"", "", "/home/u", ""}).empty());
  const auto starter = ReadWholeFile(file);
  ASSERT_TRUE(starter) << "a missing file is written for the user to fill";
  EXPECT_THAT(*starter, ::testing::StartsWith("[SongFolders]\n;"));

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next read. Folder1 loses its trailing space, Folder2 takes the home folder for its tilde and
  // Folder3 is joined to the config folder. Folder0 and Folder5 lie outside the section; the
  // comment, the empty value and the line without an equals sign give nothing.
  std::ofstream(file, std::ios::binary) << "Folder0=/not/in/a/section\r\n"
                                        << "[SongFolders]\r\n"
                                        << "; a comment=/no\r\n"
                                        << "Folder1 = /srv/charts/ \r\n"
                                        << "Folder2=~/more\r\n"
                                        << "Folder3=relative/here\r\n"
                                        << "Folder4=\r\n"
                                        << "no equals sign\r\n"
                                        << "[Other]\r\nFolder5=/other\r\n";
  EXPECT_THAT(ReadSongFolders(paths, {"", "", "/home/u", ""}),
              ElementsAre("/srv/charts", "/home/u/more", paths.configDirectory + "/relative/here"));
}

TEST_F(ProgramPathsTest, ACourseFileBelongsToTheLongestCollectionHoldingIt) {
  // /srv/a is also a textual prefix of /srv/ab and /srv/abc, so a match has to end at a whole
  // folder name. /srv/a/b/c/x.kbc lies in two collections and goes to the longer, /srv/a/b;
  // /srv/abc/x.kbc lies in none and falls back to /prog.
  const std::vector<std::string> folders = {"/srv/a", "/srv/a/b", "/srv/ab"};
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"/srv/a/x.kbc", "/srv/a"},  {"/srv/a/b/c/x.kbc", "/srv/a/b"}, {"/srv/ab/x.kbc", "/srv/ab"},
      {"/srv/abc/x.kbc", "/prog"}, {"/prog/songs/x.kbc", "/prog"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CollectionRootOf(c.path, "/prog", folders), c.root) << c.path;
}

}  // namespace
}  // namespace kb
