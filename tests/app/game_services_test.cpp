// The game's own services on a stage's path, with a fake platform and a hand-made chart set.
#include "app/game_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/game_state.h"
#include "platform/fake/fake_platform.h"
#include "platform/files.h"

namespace kb {
namespace {

TEST(GameServicesPlay, PlayStartsWithTheCursorsAtTheStartPoint) {
  FakePlatform platform;
  platform.now = 10000;
  auto services = CreateGameServices(platform);
  GameState game;
  game.charts.measureStartTimes = {0, 2000, 4000, 6000, 8000, 10000, 12000};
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
    game.clock.chartTime =
        c.startMeasure < 0 ? -2000 : game.charts.measureStartTimes[c.startMeasure];
    game.clock.measureCursor = game.clock.barCursor = 2;  // left from a stage before
    services->BeginPlay(game);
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
  services->ReleaseCharts(game);  // nothing played by hand: no replay
  EXPECT_FALSE(DirectoryExists(dir + "/replays"));
  game.engine.recordedPresses = {{1000, 0, 0}, {1250, 0, 3}};
  services->ReleaseCharts(game);
  const auto text = ReadWholeFile(dir + "/replays/tune.kba.3.replay");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\n1000 1 0\n1250 1 3\n"), std::string::npos);
  EXPECT_TRUE(game.engine.recordedPresses.empty());
}

}  // namespace
}  // namespace kb
