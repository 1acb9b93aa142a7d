#include "app/game_services.h"

#include <algorithm>
#include <vector>

#include "chart/chart.h"
#include "chart/chart_reader.h"
#include "gfx/blitters.h"
#include "gfx/text_drawers.h"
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
    LoadLayout(SearchPathsOf(game), game.stage.playerCount, game.settings.options, game.skin.frame,
               game.skin.layout, game.window.lanes);
  }
  void LoadImageSettings(GameState& game) override {
    kb::LoadImageSettings(SearchPathsOf(game), game.skin.imageSettings);
  }
  int ScrollFieldHeight(const GameState& game) override {
    return game.skin.layout.play.scrollFieldHeight;
  }

  int ReadChart(GameState& game) override {
    ChartReadContext context{platform_,   game.settings.texts, game.settings.options,
                             game.charts, game.players,        game.stageSong,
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

  void InstallBlitters(GameState& game) override {
    InstallBlitTable(game.skin.blitTable);
    // The frame buffer is made once and lives until the program ends.
    if (game.skin.frame.section.empty())
      CreateFrameBuffer(game.skin.frame, game.window.frameHeight);
  }

  // The window, not the frame buffer: the render thread may be drawing into that.
  void FillWindowBlack(GameState& game) override {
    black_.assign(static_cast<size_t>(kFrameWidth) * game.window.frameHeight, 0);
    platform_.PresentFrame(black_.data(), kFrameWidth, game.window.frameHeight);
  }

  // Until the play screen is drawn, a frame is the black field and the wipe over it.
  void DrawFrame(GameState& game) override {
    FrameBuffer& frame = game.skin.frame;
    if (frame.section.empty()) return;
    std::fill(frame.section.begin(), frame.section.end(), 0u);
    const WipeState wipe{game.stage.wipeStart.load(), game.stage.wipeOpening.load()};
    DrawWipe(frame, wipe, platform_.TimeGetTime(), game.settings.options.playSpeedFactor);
    platform_.PresentFrame(frame.section.data(), frame.width, frame.height);
  }

 private:
  Platform& platform_;
  std::vector<uint32_t> black_;
};

}  // namespace

std::unique_ptr<StageServices> CreateGameServices(Platform& platform) {
  return std::make_unique<GameServices>(platform);
}

}  // namespace kb
