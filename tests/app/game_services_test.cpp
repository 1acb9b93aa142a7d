// The game's own services on a stage's path, with a fake platform and a hand-made chart set.
#include "app/game_services.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "platform/fake/fake_platform.h"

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

}  // namespace
}  // namespace kb
