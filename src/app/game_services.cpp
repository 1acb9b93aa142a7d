#include "app/game_services.h"

#include "chart/chart.h"
#include "chart/chart_reader.h"
#include "platform/files.h"
#include "platform/search_folder.h"
#include "skin/image_settings.h"
#include "skin/layout.h"

namespace kb {
namespace {

SearchPaths SearchPathsOf(const GameState& game) {
  SearchPaths paths;
  paths.courseMode = game.course.courseMode;
  paths.courseFilePath = game.course.courseFilePath;
  paths.currentChartPath = game.stage.currentChartPath;
  paths.programDirectory = game.settings.programDirectory;
  return paths;
}

class GameServices : public StageServices {
 public:
  explicit GameServices(Platform& platform) : platform_(platform) {}

  void LoadLayoutSettings(GameState& game) override {
    LoadLayout(SearchPathsOf(game), game.stage.playerCount, game.settings.options,
               game.skin.frame, game.skin.layout, game.window.lanes);
  }
  void LoadImageSettings(GameState& game) override {
    kb::LoadImageSettings(SearchPathsOf(game), game.skin.imageSettings);
  }
  int ScrollFieldHeight(const GameState& game) override {
    return game.skin.layout.play.scrollFieldHeight;
  }

  int ReadChart(GameState& game) override {
    ChartReadContext context{platform_,       game.settings.texts, game.settings.options,
                             game.charts,     game.players,        game.stageSong,
                             game.course};
    context.playerCount = game.stage.playerCount;
    context.stageMode = game.flags.stageMode;
    context.stableScoreMode = game.stage.stableScoreMode;
    context.pendingChartPath = game.stage.pendingChartPath;
    context.programDirectory = game.settings.programDirectory;
    const int result = readChart(context);
    game.stage.currentChartPath = game.charts.currentChartPath;
    return result;
  }
  void ReleaseCharts(GameState& game) override { freeChart(game.charts); }

 private:
  Platform& platform_;
};

}  // namespace

std::unique_ptr<StageServices> CreateGameServices(Platform& platform) {
  return std::make_unique<GameServices>(platform);
}

}  // namespace kb
