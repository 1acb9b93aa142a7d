// The --list-songs command: the list in display order as JSON, the sort option, failures.
#include "app/song_list_dump.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace kb {
namespace {

using nlohmann::json;

// Gives each test its own temporary song folder and runs the command on it in-process, capturing
// both output streams. The tests look entries up by position, so a file added to SetUp can shift
// the indexes they check.
class SongListDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/kb_list_XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The genre name is written as CP932 bytes, while the listing test expects the same title back
    // in UTF-8.
    Write("Pop/genre.ini", "[Genre]\nGenreName=\x83\x7C\x83\x62\x83\x76\nGenreColor=#FF0000\n");
    // File names and titles sort in opposite ways, b.kba being Alpha and a.kba Zulu, so the tests
    // can tell the two orders apart.
    Write("Pop/b.kba", "TITLE:Alpha\nSUBTITLE:--sub\nCOURSE:Oni\nLEVEL:8\n#START\n#BRANCHSTART\n");
    Write("Pop/a.kba", "TITLE:Zulu\nCOURSE:Easy\nLEVEL:2\n#START P1\n#START P2\n");
    Write("loose.kbc", "TITLE:Course\nCOURSE:Oni\nSONG:Pop/a.kba\nSONG:Pop/b.kba\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& relative, const std::string& bytes) {
    const auto path = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the command reads it. Binary mode keeps the bytes exact.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  int Run(std::vector<std::string> args, std::string& out, std::string& err,
          const std::string* folder = nullptr) {
    // Insert before taking any pointers: argv points into these strings, and a later insertion
    // would invalidate it.
    args.insert(args.begin(), {"korinbo", "--list-songs"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunSongListDump(static_cast<int>(argv.size()), argv.data(),
                                       PortablePaths(folder ? *folder : dir_));
    // Both captures must be collected before the next Run, because gtest allows one active capture
    // per stream.
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  std::string dir_;
};

TEST_F(SongListDumpTest, PrintsTheEntriesInDisplayOrder) {
  std::string out, err;
  ASSERT_EQ(Run({}, out, err), 0) << err;
  const json doc = json::parse(out);
  EXPECT_EQ(doc["sortMode"], 0);  // config.ini's SortMode
  const json& e = doc["entries"];
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0]["kind"], 3);
  EXPECT_EQ(e[0]["path"], "Pop");
  EXPECT_EQ(e[0]["title"], "\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x97");  // UTF-8
  EXPECT_EQ(e[1]["path"], "Pop/a.kba");
  EXPECT_EQ(e[1]["genre"], e[0]["title"]);
  EXPECT_EQ(e[1]["genreIndex"], 1);
  EXPECT_EQ(e[1]["depth"], 1);
  // Easy is course 0, so the mask is 1 << 0 = 1. Oni is course 3, which is why b.kba's level 8
  // sits at index 3 below.
  EXPECT_EQ(e[1]["courseMask"], 1);
  EXPECT_EQ(e[1]["playStyles"], json::array({6, 0, 0, 0, 0, 0}));
  EXPECT_EQ(e[1]["firstCourse"], 0);
  EXPECT_EQ(e[2]["path"], "Pop/b.kba");
  EXPECT_EQ(e[2]["subtitle"], "sub");
  EXPECT_EQ(e[2]["level"], json::array({0, 0, 0, 8, 0, 0}));
  EXPECT_EQ(e[2]["hasBranches"], 1);
  EXPECT_EQ(e[2]["highScore"], json::array({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(e[3]["kind"], 4);
  EXPECT_EQ(e[3]["genre"], "");
  EXPECT_EQ(e[3]["genreIndex"], 0);
  EXPECT_EQ(e[3]["songCount"], 2);
  EXPECT_EQ(e[3]["side"], 3);
}

TEST_F(SongListDumpTest, TheSortOptionReordersInsideGenres) {
  std::string out, err;
  ASSERT_EQ(Run({"--sort", "2"}, out, err), 0) << err;
  const json doc = json::parse(out);
  EXPECT_EQ(doc["sortMode"], 2);
  // Only the songs swap places; the genre heading keeps index 0.
  EXPECT_EQ(doc["entries"][1]["title"], "Alpha");
  EXPECT_EQ(doc["entries"][2]["title"], "Zulu");
}

TEST_F(SongListDumpTest, FailuresGoToStandardError) {
  std::string out, err;
  EXPECT_EQ(Run({"--sort", "3"}, out, err), 2);
  EXPECT_NE(err.find("usage"), std::string::npos);
  EXPECT_EQ(Run({"--bogus"}, out, err), 2);
  Write("bad.kbc", "SONG:Pop/none.kba\n");
  // A course naming a missing song is reported on standard error, yet the run still succeeds and
  // prints valid JSON.
  ASSERT_EQ(Run({}, out, err), 0);
  EXPECT_NE(err.find("Pop/none.kba\" is not found"), std::string::npos);
  // bad.kbc is still listed and sorts ahead of loose.kbc, taking index 3. It has no COURSE line,
  // and its side is 0 rather than 3.
  EXPECT_EQ(json::parse(out)["entries"][3]["side"], 0);
  const std::string missing = dir_ + "/missing";
  EXPECT_EQ(Run({}, out, err, &missing), 1);
  EXPECT_TRUE(out.empty());
}

// A file name that is not UTF-8 is shown with U+FFFD; its entry also carries the exact bytes,
// which open the file. UTF-8 names carry no bytes field.
TEST_F(SongListDumpTest, NamesThatAreNotUtf8CarryTheirExactBytes) {
  struct Case {
    std::string name;
    bool bytesGiven;
  };
  const Case cases[] = {
      {"\xc3\xa9t\xc3\xa9.kba", false},  // UTF-8
      {"\x83\x7c\x83\x76.kba", true},    // CP932
      {"\xff.kba", true},                // never UTF-8
      {"\xc0\xaf.kba", true},            // an overlong "/"
      {"\xed\xa0\x80.kba", true},        // a surrogate
  };
  for (const Case& c : cases) Write("Pop/" + c.name, "TITLE:odd\nCOURSE:Oni\n#START\n#END\n");
  std::string out, err;
  ASSERT_EQ(Run({}, out, err), 0) << err;
  // Copied by value because the parsed document is a temporary; found later points into this copy.
  const json entries = json::parse(out)["entries"];
  for (const Case& c : cases) {
    // The pointer difference is the case's index, and works only while c is a reference into the
    // array.
    SCOPED_TRACE(&c - cases);
    const std::string wanted = "Pop/" + c.name;
    const json* found = nullptr;
    for (const json& e : entries) {
      const std::string shown = e["path"];
      // Without the field this is empty, so decoded stays empty and only the shown path can match.
      const std::string bytes = e.value("pathBytes", "");
      std::string decoded;
      // Two hex digits make one byte, so "837c" becomes 0x83 0x7C.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        decoded += static_cast<char>(std::stoi(bytes.substr(i, 2), nullptr, 16));
      if (shown == wanted || decoded == wanted) found = &e;
    }
    ASSERT_NE(found, nullptr) << "the entry is listed and its path leads to the file";
    EXPECT_EQ(found->contains("pathBytes"), c.bytesGiven);
    if (c.bytesGiven) {
      EXPECT_NE((*found)["path"].get<std::string>(), wanted) << "the shown path is replaced";
      EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + wanted));
    }
  }
}

}  // namespace
}  // namespace kb
