// The program taking over what the player chose on the select screen.
#include <gtest/gtest.h>

#include <memory>

#include "app/select_host.h"

namespace kb {
namespace {

struct Taken {
  int quitRequested = 0;
  int stageMode = 0;
  int nextStagePending = 0;
  std::string pendingPath;
  std::string stageSongPath;
};

Taken Take(SelectOutcome outcome) {
  auto game = std::make_unique<GameState>();
  game->flags.stageMode = kStageSelect;
  game->flags.nextStagePending = 1;
  game->stage.pendingChartPath = "/some/dropped.kba";
  game->stageSong.path = "/played/before.kba";
  SelectChoice choice;
  choice.outcome = outcome;
  choice.song.path = "/chosen/song.kba";
  TakeSelectChoice(*game, choice);
  return {game->flags.quitRequested.load(), game->flags.stageMode.load(),
          game->flags.nextStagePending.load(), game->stage.pendingChartPath,
          game->stageSong.path};
}

TEST(SelectChoice, EachOutcomeActsOnTheProgramAsTheScreenEnded) {
  struct Case {
    SelectOutcome outcome;
    int quit, stageMode, next;
    const char* pending;
    const char* stageSong;
  };
  const Case cases[] = {
      // Escape ends the program; no stage follows.
      {SelectOutcome::Left, 1, kStageOpenPending, 1, "/some/dropped.kba", "/played/before.kba"},
      // A dropped file is played now: it is not pending for the stage after.
      {SelectOutcome::Dropped, 0, kStageSelect, 0, "", "/played/before.kba"},
      // The chosen entry becomes the stage's song record.
      {SelectOutcome::Chosen, 0, kStageSelect, 1, "/some/dropped.kba", "/chosen/song.kba"},
      {SelectOutcome::Closed, 0, kStageSelect, 1, "/some/dropped.kba", "/played/before.kba"},
      // Off to the assignment screen: nothing changes for the program.
      {SelectOutcome::Assign, 0, kStageSelect, 1, "/some/dropped.kba", "/played/before.kba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    const Taken t = Take(c.outcome);
    EXPECT_EQ(t.quitRequested, c.quit);
    EXPECT_EQ(t.stageMode, c.stageMode);
    EXPECT_EQ(t.nextStagePending, c.next);
    EXPECT_EQ(t.pendingPath, c.pending);
    EXPECT_EQ(t.stageSongPath, c.stageSong);
  }
}

TEST(SelectChoice, CoursesPlayersAndOptionsAreTakenWhateverTheOutcome) {
  auto game = std::make_unique<GameState>();
  SelectChoice choice;
  choice.outcome = SelectOutcome::Left;
  choice.courses = {1, 2};
  choice.playerCount = 2;
  choice.stableScoreMode = true;
  choice.autoplay = {1, 0};
  choice.gaugeMode = {1, 2};
  TakeSelectChoice(*game, choice);
  EXPECT_EQ(game->charts.charts[0].course, 1);
  EXPECT_EQ(game->charts.charts[1].course, 2);
  EXPECT_EQ(game->stage.playerCount, 2);
  EXPECT_TRUE(game->stage.stableScoreMode);
  EXPECT_EQ(game->players[0].autoplay, 1);
  EXPECT_EQ(game->players[1].autoplay, 0);
  EXPECT_EQ(game->players[0].gaugeMode, 1);
  EXPECT_EQ(game->players[1].gaugeMode, 2);
}

}  // namespace
}  // namespace kb
