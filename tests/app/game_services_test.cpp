// The game's own services on a stage's path, with a fake platform and a hand-made chart set.
#include "app/game_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/game_state.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "platform/files.h"
#include "platform/program_paths.h"
#include "wav_fixture.h"

namespace kb {
namespace {

// Runs the services that CreateGameServices builds, with GameState carrying everything between the
// calls: a test fills in settings, stage and chart fields, calls a service, then reads what
// changed there, on disk or on the fake platform. The play service is checked by the cursors it
// sets, the charts service by the replay it leaves, the song list it builds and the chart it
// picks, and the music service by one load, save, reload, trim and release. The tests work in
// temporary folders and remove their own leftovers where a fixed name could meet them again.
TEST(GameServicesPlay, PlayStartsWithTheCursorsAtTheStartPoint) {
  FakePlatform platform;
  platform.now = 10000;
  auto services = CreateGameServices(platform);
  GameState game;
  game.charts.measureStartTimes = {0, 2000, 4000, 6000, 8000, 10000, 12000};
  // The measure cursor is looked up a second behind the chart time. A start at measure 4 is 8000,
  // and 7000 lies between the starts 6000 and 8000, so it gets 3 while the bar cursor gets 4. A
  // start at measure 6 is 12000, the last entry, where the bar cursor would be 6 but stops at 5.
  struct Case {
    int32_t startMeasure;
    uint16_t measureCursor, barCursor;
  } cases[] = {
      {-1, 0, 0},  // two seconds before the first measure
      {0, 0, 0},
      {4, 3, 4},  // the measure cursor trails by a second
      {6, 5, 5},  // held below the table's closing entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startMeasure);
    game.stage.startMeasure = c.startMeasure;
    // The table has no entry for -1, so the time before the chart is given directly.
    game.clock.chartTime =
        c.startMeasure < 0 ? -2000 : game.charts.measureStartTimes[c.startMeasure];
    // No case expects a 2, so a cursor that BeginPlay leaves alone fails in each of them.
    game.clock.measureCursor = game.clock.barCursor = 2;  // left from a stage before
    services->play.BeginPlay(game);
    EXPECT_EQ(game.clock.measureCursor, c.measureCursor);
    EXPECT_EQ(game.clock.barCursor, c.barCursor);
  }
}

TEST(GameServicesPlay, AStagePlayedByHandLeavesItsReplayAtItsEnd) {
  FakePlatform platform;
  auto services = CreateGameServices(platform);
  GameState game;
  const std::string dir = testing::TempDir() + "/kb_services_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  game.settings.programDirectory = dir;
  game.stage.currentChartPath = "/songs/genre/tune.kba";
  game.charts.charts[0].course = 3;
  services->charts.ReleaseCharts(game);  // nothing played by hand: no replay
  EXPECT_FALSE(DirectoryExists(dir + "/replays"));
  // Time, player and slot. The file counts players from 1, so {1250, 0, 3} becomes the line "1250
  // 1 3".
  game.engine.recordedPresses = {{1000, 0, 0}, {1250, 0, 3}};
  services->charts.ReleaseCharts(game);
  const auto text = ReadWholeFile(dir + "/replays/tune.kba.3.replay");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\n1000 1 0\n1250 1 3\n"), std::string::npos);
  // ReleaseCharts empties the list, so these presses cannot turn up again in the next stage's
  // replay.
  EXPECT_TRUE(game.engine.recordedPresses.empty());
  // A replays folder that cannot be made: the presses are lost, and said once naming the file.
  std::filesystem::remove_all(dir + "/replays");
  // A plain file already holding the name makes creating the folder fail, whatever rights the user
  // has.
  std::ofstream(dir + "/replays") << "a file where the folder should be";
  game.engine.recordedPresses = {{1000, 0, 0}};
  testing::internal::CaptureStderr();
  services->charts.ReleaseCharts(game);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(dir + "/replays/tune.kba.3.replay"), std::string::npos) << said;
  // The first newline has to be the last character, which means a single line was printed.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "once: " << said;
}

// The decoded music goes to the user's cache folder, one file per chart, never beside the
// chart: a song folder nobody may write still moves its start point, and nothing lands in it.
TEST(GameServicesMusic, TheMusicCacheLivesInTheCacheFolderKeyedByTheChart) {
  FakePlatform platform;
  FakeWaveOut out{&platform};
  auto services = CreateGameServices(platform);
  GameState game;
  const std::string dir = testing::TempDir() + "/kb_cache_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  game.settings.programDirectory = dir + "/prog";
  game.settings.cacheDirectory = dir + "/cache";  // made when first needed
  test::WriteBytes(dir + "/prog/snd/dong.wav", test::BuildWav({}, "abcd"));
  const std::string songs = dir + "/shared";
  test::WriteBytes(songs + "/chart.kba", "");
  // These 352800 bytes are expected to last 2000 ms, so one second of this music is 176400 bytes.
  test::WriteBytes(songs + "/music.wav", test::BuildWav({}, std::string(176400 * 2, '\x02')));
  // Taken away only after the chart and music are written, since the folder accepts no new files
  // from here on.
  std::filesystem::permissions(
      songs, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  game.audioLink.givenOut = &out;
  game.stage.currentChartPath = songs + "/chart.kba";
  game.charts.charts[0].musicPath = songs + "/music.wav";
  game.charts.measureStartTimes = {0, 500, 1000};
  game.stage.startMeasure = 2;
  // The order matters: the cache is saved from the whole music, and only the reloaded copy is
  // trimmed. Measure 2 starts at 1000 ms, so one second goes and 176400 bytes stay in the buffer,
  // while musicLength keeps the full 2000 and the cache file its full 352800 bytes.
  ASSERT_EQ(services->music.MusicLoader(game), 0);
  services->music.SaveMusicCache(game);
  services->music.LoadMusicCache(game);
  services->music.TrimMusicToStart(game);
  EXPECT_EQ(game.clock.musicLength, 2000);
  EXPECT_EQ(game.audio.music.header.bufferLength, 176400u) << "cut to the start measure";
  for (const auto& m : platform.messageBoxes) ADD_FAILURE() << "message: " << m.text;

  const std::string cache = MusicCacheFile(songs + "/chart.kba", dir + "/cache");
  EXPECT_EQ(FileSize(cache).value_or(0), 176400u * 2);
  EXPECT_EQ(FolderOf(cache), dir + "/cache/");
  std::vector<std::string> names;
  for (const DirEntry& e : ListDirectory(songs)) names.push_back(e.name);
  // Root can write here despite the permissions, so the listing is compared as well.
  EXPECT_EQ(names, (std::vector<std::string>{"chart.kba", "music.wav"})) << "nothing beside";
  services->music.StopAudioThread(game);
  services->music.ReleaseStageAudio(game, false);
  services->music.EndProgramAudio(game);
  EXPECT_FALSE(FileExists(cache)) << "the cache goes with the program";
  // Entries can only be deleted from a folder that is writable, so the rights come back before the
  // cleanup.
  std::filesystem::permissions(songs, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

// A program folder with one genre and one single-course chart. TearDown deletes it while the
// services still exist, as members are destroyed after it.
class GameServicesSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char tmpl[] = "/tmp/kb_services_XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::create_directories(dir_ + "/G");
    std::ofstream(dir_ + "/G/genre.ini") << "[Genre]\nGenreName=G\n";
    std::ofstream(dir_ + "/G/a.kba") << "TITLE:a\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1,\n#END\n";
    game_.settings.programDirectory = dir_;
    game_.settings.options.SongSelect = 1;
    game_.settings.options.Windowmode = 2;
    game_.settings.options.Framerate = 125;
    game_.window.frameHeight = 384;
    game_.stage.sortMode = 2;
    platform_.now = 1000;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  FakePlatform platform_;
  // Declared after platform_, because members are initialised in that order and this one needs the
  // platform already built.
  std::unique_ptr<StageServices> services_ = CreateGameServices(platform_);
  GameState game_;
};

TEST_F(GameServicesSelectTest, TheSongListIsBuiltWithTheRunsSortModeAndShownProgress) {
  services_->charts.BuildSongList(game_);
  EXPECT_EQ(game_.songList.entries.size(), 2u);
  EXPECT_EQ(game_.songList.sortMode, 2);
  EXPECT_GT(platform_.framesPresented, 0);
  services_->charts.FreeSongList(game_);
  EXPECT_TRUE(game_.songList.entries.empty());
  // A program directory that cannot be listed turns the select screen off.
  game_.settings.programDirectory = dir_ + "/missing";
  services_->charts.BuildSongList(game_);
  EXPECT_EQ(game_.settings.options.SongSelect, 0);
  // The count covers the whole test, so the successful build before it must have shown no message.
  EXPECT_EQ(platform_.messageBoxes.size(), 1u);
}

TEST_F(GameServicesSelectTest, TheChartReaderRunsTheSelectScreenAndReadsTheChoice) {
  services_->charts.BuildSongList(game_);
  // Open the genre, move into it, decide (a single course decides at once).
  const uint32_t t = platform_.now;
  for (const auto& [at, key] : {std::pair{100u, vk::Space}, {200u, vk::Down}, {300u, vk::Space}}) {
    // The key is captured by value, since the action runs after the loop has ended. Each key is
    // let go 30 ms later, well before the next one at 100 ms intervals, so the second Space counts
    // as a new press.
    platform_.At(t + at, [this, key] { platform_.SetKeyDown(key, true); });
    platform_.At(t + at + 30, [this, key] { platform_.SetKeyDown(key, false); });
  }
  // ChooseChart is an argument, so the select screen has run to its decision before ReadChart
  // starts on the chart it returned.
  ASSERT_EQ(services_->charts.ReadChart(game_, services_->charts.ChooseChart(game_)), 0);
  EXPECT_EQ(game_.stage.currentChartPath, dir_ + "/G/a.kba");
  EXPECT_EQ(game_.stageSong.path, dir_ + "/G/a.kba");
  EXPECT_EQ(game_.charts.charts[0].course, 3);
  EXPECT_EQ(game_.stage.sortMode, 2);
  EXPECT_FALSE(game_.skin.frame.section.empty());
  services_->charts.ReleaseCharts(game_);
}

}  // namespace
}  // namespace kb
