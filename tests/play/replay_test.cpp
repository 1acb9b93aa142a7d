// Replay files: their lines, their place beside the program, their atomic replacement.
#include "play/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"

namespace kb {
namespace {

TEST(Replay, LinesInTheInputsFormat) {
  // Players are stored from 0 but written from 1, while the slot is written as it is: {1000, 1, 3}
  // becomes "1000 2 3". Presses before chart time 0 keep their minus sign.
  const std::vector<RecordedPress> presses = {{-5, 0, 1}, {1000, 1, 3}, {2147483647, 0, 0}};
  EXPECT_EQ(ReplayText(presses, "song.kba", 3),
            "# korinbo replay: song.kba, course 3\n# time_ms player slot\n"
            "-5 1 1\n1000 2 3\n2147483647 1 0\n");
}

TEST(Replay, ThePathStaysInTheReplaysFolder) {
  struct Case {
    const char* chart;
    // Just the last part of the chart's path is used, so no folder in it can lead elsewhere; an
    // empty part or ".." becomes "chart". The extension stays, which keeps b.kba and b.kbf apart.
    const char* expected;
  } cases[] = {{"/songs/a/b.kba", "/p/replays/b.kba.3.replay"},
               {"b.kbf", "/p/replays/b.kbf.3.replay"},
               {"../../etc/passwd", "/p/replays/passwd.3.replay"},
               {"/songs/a/", "/p/replays/chart.3.replay"},
               {"..", "/p/replays/chart.3.replay"}};
  for (const Case& c : cases) EXPECT_EQ(ReplayPath("/p", c.chart, 3), c.expected) << c.chart;
}

TEST(Replay, TheNewestPlayReplacesTheOlderFile) {
  const std::string dir = testing::TempDir() + "/kb_replay_" + std::to_string(::getpid());
  // Clears what an earlier run with the same process id may have left, since the file count below
  // must be exactly 1.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(WriteReplay(dir, "/x/song.kba", 2, {{100, 0, 0}, {200, 0, 2}}));
  // Same chart name and course, so the same path as the first write.
  ASSERT_TRUE(WriteReplay(dir, "/x/song.kba", 2, {{300, 1, 1}}));
  const auto text = ReadWholeFile(dir + "/replays/song.kba.2.replay");
  ASSERT_TRUE(text.has_value());
  // 22 is the length of the column header with its line break; what follows it must be the second
  // play's single press.
  EXPECT_EQ(text->substr(text->rfind("# time_ms player slot\n") + 22), "300 2 1\n");
  EXPECT_EQ(ListDirectory(dir + "/replays").size(), 1u);  // no temporary file left behind
  // A folder that cannot be made: nothing written, no crash.
  EXPECT_FALSE(WriteReplay(dir + "/replays/song.kba.2.replay", "/x/song.kba", 2, {}));
}

}  // namespace
}  // namespace kb
