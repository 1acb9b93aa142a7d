// Start-up takes away the temporary files a killed run left in the folders of the user's files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "app/game_state.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/program_paths.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

// The stale list is written and back-dated, the kept list is written beside it, then loading the
// settings runs the clean-up over both. Each kept name tests a different reason to survive: age,
// name, or both.
TEST(StartUp, RemovesStaleTemporaryFilesAndKeepsFreshOnes) {
  const std::string dir = testing::TempDir() + "/kb_startclean_" + std::to_string(::getpid());
  fs::remove_all(dir);
  const char* stale[] = {"config.ini.tmp-Ab12Cd", "img/imgdet.ini.tmp-Ab12Cd",
                         "replays/a.kba.3.replay.tmp-Ab12Cd", "cache/tmpsng-0123456789abcdef",
                         "scores/mnt/cd/songs/a.dat.tmp-Ab12Cd"};
  const char* kept[] = {"latency.ini.tmp-Zz99Zz",  // fresh: a live writer may own it
                        "replays/a.kba.3.replay", "cache/notes.txt"};
  const int64_t now = WallClockSeconds();
  // utimensat takes the access time first and the modification time second; both go two days back.
  const struct timespec old[2] = {{now - 2 * 24 * 3600, 0}, {now - 2 * 24 * 3600, 0}};
  for (const char* name : stale) {
    fs::create_directories(FolderOf(dir + "/" + name));
    ASSERT_TRUE(WriteFileAtomic(dir + "/" + name, "x"));
    // Back-dating has to follow the write, which leaves the file with the current time.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/" + name).c_str(), old, 0), 0);
  }
  // No folders are made here: the stale loop has already created replays and cache.
  for (const char* name : kept) ASSERT_TRUE(WriteFileAtomic(dir + "/" + name, "x"));
  // This replay is now as old as the stale files, so only its name can save it.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/replays/a.kba.3.replay").c_str(), old, 0), 0);
  RunSettings settings;
  SetProgramPaths(settings, PortablePaths(dir));
  LoadRunSettings(settings);
  for (const char* name : stale) EXPECT_FALSE(FileExists(dir + "/" + name)) << name;
  for (const char* name : kept) EXPECT_TRUE(FileExists(dir + "/" + name)) << name;
  // Start-up's own writes (config.ini, keyconf.ini...) leave no temporary file either.
  size_t temporaries = 0;
  for (const DirEntry& e : ListDirectory(dir))
    temporaries += TemporaryKindOf(e.name) == TemporaryKind::Write;
  // The one left is latency.ini.tmp-Zz99Zz, which was never back-dated.
  EXPECT_EQ(temporaries, 1u) << "only the fresh one";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kb
