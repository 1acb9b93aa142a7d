// A process killed while it writes the high-score file leaves either the old or the new file
// whole, never a short or empty one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "play/high_score.h"

namespace kb {
namespace {

HighScoreTable Table(uint32_t score, int courses) {
  HighScoreTable t;
  for (int c = 0; c < courses; ++c) {
    t.highScore[c] = score + c;
    t.highScoreCounts[c] = {10, 266, 2570, 0x0A0A};  // line feeds to translate as well
    t.highScoreMark[c] = static_cast<uint16_t>(c % 5);
  }
  return t;
}

TEST(HighScoreCrash, AKillDuringTheWriteLeavesOneWholeFile) {
  const std::string dir = testing::TempDir() + "/kb_crash_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/song.dat";
  const HighScoreTable a = Table(1000, 6), b = Table(99999, 2);
  ASSERT_TRUE(WriteHighScoreFile(path, a));
  const std::string bytesA = EncodeHighScoreFile(a), bytesB = EncodeHighScoreFile(b);
  for (int round = 0; round < 6; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {  // writes for ever, the new table and the old in turn, until killed
        WriteHighScoreFile(path, b);
        WriteHighScoreFile(path, a);
      }
    }
    usleep(static_cast<useconds_t>(3000 + 7000 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes.has_value()) << round;
    EXPECT_TRUE(*bytes == bytesA || *bytes == bytesB)
        << "round " << round << ": " << bytes->size() << " bytes";
  }
}

}  // namespace
}  // namespace kb
