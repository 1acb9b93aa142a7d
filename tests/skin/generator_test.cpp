// The asset generator writes the same bytes on every run: a second run into a fresh folder
// matches, file for file, what the build wrote into the program directory; and it never
// replaces a layout file of the user's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kb::test {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(AssetGenerator, EveryRunWritesTheSameBytes) {
  // A folder of this process's own: two build trees' runs at once must not share it.
  const fs::path out =
      fs::path(::testing::TempDir()) / ("kb_generator_again_" + std::to_string(::getpid()));
  fs::remove_all(out);
  const std::string command = "\"" + std::string(KB_SKIN_GEN) + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    const fs::path relative = fs::relative(e.path(), out);
    const fs::path built = fs::path(KB_PROGRAM_DIR) / relative;
    ASSERT_TRUE(fs::exists(built)) << relative;
    ++files;
    if (relative == "dispconf.ini") {
      // Every run of the game writes the layout back with all its keys: the built one keeps
      // the generator's mark, by which the next build knows it may replace it.
      const std::string mark = "; Korinbo default skin layout";
      EXPECT_EQ(Bytes(e.path()).rfind(mark, 0), 0u);
      EXPECT_EQ(Bytes(built).rfind(mark, 0), 0u);
      continue;
    }
    EXPECT_TRUE(Bytes(e.path()) == Bytes(built)) << relative;
  }
  // Pictures, sounds, three songs with their charts and the genre file.
  EXPECT_GT(files, 100);
  fs::remove_all(out);
}

// The layout goes where there is none or where the one there still carries the generator's mark;
// a layout of the user's own is left as it is.
TEST(AssetGenerator, NeverReplacesALayoutOfTheUsersOwn) {
  struct Case {
    const char* name;
    std::string before;
    bool replaced;
  } cases[] = {
      {"own", "[SingleLayout]\r\nScoreX=7\r\n", false},
      {"ours", "; Korinbo default skin layout\r\n[SingleLayout]\r\nScoreX=7\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out =
        fs::path(::testing::TempDir()) /
        ("kb_generator_layout_" + std::string(c.name) + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(out / "dispconf.ini", std::ios::binary) << c.before;
    const std::string command = "\"" + std::string(KB_SKIN_GEN) + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string after = Bytes(out / "dispconf.ini");
    if (c.replaced) {
      EXPECT_NE(after.find("[DoubleLayout]"), std::string::npos) << after;
      EXPECT_EQ(after.find("ScoreX=7"), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, c.before);
    }
    fs::remove_all(out);
  }
}

}  // namespace
}  // namespace kb::test
