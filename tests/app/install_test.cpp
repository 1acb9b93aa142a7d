// The installed program: `cmake --install` into a staging folder, then the staged korinbo run
// headless with its XDG folders pointed at temporary ones, as a user's would be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/files.h"
#include "platform/process.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

// Every file below a folder with its bytes, to see that a run wrote nothing there.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[e.path().string()] = ReadWholeFile(e.path().string()).value();
  }
  return files;
}

class InstalledProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new fs::path(fs::temp_directory_path() / ("kb_install_" + std::to_string(getpid())));
    fs::remove_all(*work_);
    const std::string log = (*work_ / "install.log").string();
    fs::create_directories(*work_);
    installed_ =
        RunProcess({"sh", "-c", "DESTDIR=\"$0\" cmake --install \"$1\" --prefix /usr >\"$2\"",
                    (*work_ / "stage").string(), KB_BUILD_DIR, log}) == 0;
  }
  static void TearDownTestSuite() {
    fs::remove_all(*work_);
    delete work_;
  }
  void SetUp() override {
    ASSERT_TRUE(installed_) << "cmake --install failed";
    // Each test has its own user.
    user_ = *work_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(user_);
    setenv("XDG_CONFIG_HOME", (user_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (user_ / "data").c_str(), 1);
    setenv("HOME", (user_ / "home").c_str(), 1);
    setenv("KORINBO_NO_DIALOGS", "1", 1);
  }

  static fs::path Prefix() { return *work_ / "stage/usr"; }
  static std::string Program() { return (Prefix() / "bin/korinbo").string(); }
  fs::path Config() const { return user_ / "config/korinbo"; }
  fs::path Data() const { return user_ / "data/korinbo"; }

  // The entries of --list-songs with the given extra arguments, by path.
  std::map<std::string, nlohmann::json> ListSongs(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {Program(), "--list-songs"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::string out;
    EXPECT_EQ(RunProcessCapture(argv, out), 0);
    std::map<std::string, nlohmann::json> entries;
    const nlohmann::json doc = nlohmann::json::parse(out);
    for (const auto& e : doc["entries"]) entries[e["path"]] = e;
    return entries;
  }

  static void WriteChart(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        << "TITLE:Own\r\nBPM:120\r\nCOURSE:Oni\r\nLEVEL:3\r\n#START\r\n1111,\r\n#END\r\n";
  }

  static fs::path* work_;
  static bool installed_;
  fs::path user_;
};

fs::path* InstalledProgram::work_ = nullptr;
bool InstalledProgram::installed_ = false;

TEST_F(InstalledProgram, PutsItsFilesUnderThePrefix) {
  for (const char* file :
       {"bin/korinbo", "share/korinbo/img/notes.png", "share/korinbo/snd/dong.wav",
        "share/korinbo/starter-config.ini", "share/korinbo/songs/01_hajimete/01_hajimete.kba",
        "share/applications/korinbo.desktop", "share/icons/hicolor/48x48/apps/korinbo.png",
        "share/icons/hicolor/256x256/apps/korinbo.png", "share/man/man6/korinbo.6.gz"})
    EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
  EXPECT_TRUE(fs::is_directory(Prefix() / "share/korinbo/lang"));
}

TEST_F(InstalledProgram, ListsTheDemoSongsAndKeepsSettingsInTheConfigFolder) {
  const auto before = Contents(Prefix());
  const auto entries = ListSongs();
  for (const char* song :
       {"songs/01_hajimete/01_hajimete.kba", "songs/02_wakaremichi/02_wakaremichi.kba",
        "songs/03_futari/03_futari.kba"})
    EXPECT_TRUE(entries.count(song)) << song;
  for (const char* file : {"config.ini", "keyconf.ini", "latency.ini", "songfolders.ini"})
    EXPECT_TRUE(fs::is_regular_file(Config() / file)) << file;
  // The first start takes the starter settings: played by hand, on the select screen.
  const std::string config = ReadWholeFile((Config() / "config.ini").string()).value_or("");
  EXPECT_NE(config.find("Playmode=1"), std::string::npos);
  EXPECT_NE(config.find("SongSelect=1"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(Data() / "songs")) << "made for the user's own songs";
  EXPECT_EQ(Contents(Prefix()), before) << "nothing is written under the prefix";
}

TEST_F(InstalledProgram, ListsTheUsersSongFoldersWhereTheyAre) {
  WriteChart(user_ / "charts/genre/own.kba");
  WriteChart(user_ / "cli/other.kba");
  WriteChart(Data() / "songs/copied/copied.kba");
  fs::create_directories(Config());
  std::ofstream(Config() / "songfolders.ini", std::ios::binary)
      << "[SongFolders]\nFolder1=" << (user_ / "charts").string() << "\nFolder2=~/gone\n";
  const auto entries = ListSongs({"--songs", (user_ / "cli").string()});
  EXPECT_TRUE(entries.count((user_ / "charts/genre/own.kba").string()));
  EXPECT_TRUE(entries.count((user_ / "cli/other.kba").string()));
  EXPECT_TRUE(entries.count((Data() / "songs/copied/copied.kba").string()));
  EXPECT_TRUE(entries.count("songs/01_hajimete/01_hajimete.kba")) << "the demo songs stay";
}

// Runs a shell command with the folder read-only to it. Root writes every folder, so there the
// folder is mounted read-only in a mount namespace of the command's own.
std::optional<int> RunWithReadOnlyFolder(const fs::path& folder, const std::string& command,
                                         std::vector<std::string> args) {
  std::vector<std::string> argv;
  if (geteuid() == 0) {
    argv = {"unshare", "-m", "sh", "-c", "mount --bind -o ro \"$R\" \"$R\" && " + command};
  } else {
    argv = {"sh", "-c",
            "chmod -R a-w \"$R\" && " + command + "; s=$?; chmod -R u+w \"$R\"; exit $s"};
  }
  argv.insert(argv.end(), args.begin(), args.end());
  setenv("R", folder.c_str(), 1);
  return RunProcess(argv);
}

// The play's score goes to the data folder when the chart's folder cannot be written, and the
// next song list shows it from there.
TEST_F(InstalledProgram, KeepsTheHighScoreOfAReadOnlyChartInTheDataFolder) {
  // The same mount the test makes, on a folder of its own: a machine without mount namespaces
  // (or without the right to bind mounts) cannot make a folder read-only to root.
  fs::create_directories(user_ / "probe");
  if (geteuid() == 0 && RunProcess({"unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\"",
                                    (user_ / "probe").string()}) != 0)
    GTEST_SKIP() << "root without mount namespaces cannot make a folder read-only to itself";
  const fs::path folder = user_ / "readonly";
  const fs::path chart = folder / "song/ro.kba";
  WriteChart(chart);
  const std::string inputs = (user_ / "inputs.txt").string();
  std::ofstream(inputs) << "0 1 0\n500 1 1\n1000 1 0\n1500 1 1\n";
  ASSERT_EQ(
      RunWithReadOnlyFolder(folder, "\"$0\" --simulate \"$1\" --inputs \"$2\" --record >/dev/null",
                            {Program(), chart.string(), inputs}),
      0);
  EXPECT_FALSE(fs::exists(folder / "song/ro.dat"));
  const fs::path kept = Data() / ("scores" + folder.string()) / "song/ro.dat";
  EXPECT_TRUE(fs::is_regular_file(kept)) << kept;

  const std::string list = (user_ / "list.json").string();
  ASSERT_EQ(RunWithReadOnlyFolder(folder, "\"$0\" --list-songs --songs \"$1\" >\"$2\"",
                                  {Program(), folder.string(), list}),
            0);
  const nlohmann::json doc = nlohmann::json::parse(ReadWholeFile(list).value_or("{}"));
  bool found = false;
  for (const auto& e : doc["entries"]) {
    if (e["path"] != chart.string()) continue;
    found = true;
    EXPECT_GT(e["highScore"][3].get<int>(), 0);
  }
  EXPECT_TRUE(found) << doc.dump();
}

}  // namespace
}  // namespace kb
