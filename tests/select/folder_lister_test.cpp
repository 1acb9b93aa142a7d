#include "select/folder_lister.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kb {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<DirEntry>& items) {
  std::vector<std::string> names;
  for (const DirEntry& e : items) names.push_back(e.name + (e.isDirectory ? "/" : ""));
  return names;
}

class FolderListerTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kb_lister_XXXXXX";
    dir_ = mkdtemp(tmpl);
    for (int f = 0; f < 30; ++f) {
      const fs::path folder = fs::path(dir_) / ("f" + std::to_string(f));
      fs::create_directories(folder / "sub");
      for (int i = 0; i <= f % 4; ++i) std::ofstream(folder / ("c" + std::to_string(i) + ".kba"));
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Folder(int f) const { return dir_ + "/f" + std::to_string(f); }
  std::string dir_;
};

// Whatever was asked ahead, and however often, each listing is what ListDirectory gives now.
TEST_P(FolderListerTest, EveryListingIsTheFoldersOwn) {
  FolderLister lister(GetParam());
  for (int f = 0; f < 30; ++f) lister.Ahead(Folder(f));
  lister.Ahead(Folder(3));  // asked twice
  for (int f = 0; f < 30; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Names(lister.List(Folder(f))), Names(ListDirectory(Folder(f))));
  }
  // Taken once already, or never asked ahead, or gone: listed on the spot.
  EXPECT_EQ(Names(lister.List(Folder(3))), Names(ListDirectory(Folder(3))));
  EXPECT_EQ(Names(lister.List(Folder(5) + "/sub")), std::vector<std::string>{});
  EXPECT_TRUE(lister.List(dir_ + "/missing").empty());
  EXPECT_EQ(Names(lister.List(dir_)).size(), 30u);
}

// Asked ahead and never taken (a link the walk did not follow): the lister still ends.
TEST_P(FolderListerTest, FoldersNeverTakenDoNotHoldItUp) {
  FolderLister lister(GetParam());
  for (int f = 0; f < 30; ++f) lister.Ahead(Folder(f));
  EXPECT_EQ(Names(lister.List(Folder(29))), Names(ListDirectory(Folder(29))));
}

INSTANTIATE_TEST_SUITE_P(Workers, FolderListerTest, ::testing::Values(0u, 1u, 4u));

}  // namespace
}  // namespace kb
