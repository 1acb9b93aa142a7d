// The asset generator writes the same bytes on every run: a second run into a fresh folder
// matches, file for file, what the build wrote into the program directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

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
    EXPECT_TRUE(Bytes(e.path()) == Bytes(built)) << relative;
    ++files;
  }
  // Pictures, sounds, three songs with their charts and the genre file.
  EXPECT_GT(files, 100);
  fs::remove_all(out);
}

}  // namespace
}  // namespace kb::test
