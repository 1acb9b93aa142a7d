/*
 * Builds one object that owns the chart, music, skin, play and view services and hands it out
 * through the StageServices interface.
 */
#include "app/game_services.h"

#include "app/services/game_charts.h"
#include "app/services/game_music.h"
#include "app/services/game_play.h"
#include "app/services/game_skin.h"
#include "app/services/game_view.h"

namespace kb {
namespace {

// The parts come first, so the joined services can refer to them.
struct GameServiceParts {
  // Members are constructed in declaration order, so skin must stay declared above play, whose
  // constructor is given it.
  explicit GameServiceParts(Platform& platform)
      : charts(platform), music(platform), skin(platform), play(platform, skin), view(platform) {}
  GameCharts charts;
  GameMusic music;
  GameSkin skin;
  GamePlay play;
  GameView view;
};

// Both bases have members with names such as play, so the parts are named through
// GameServiceParts.
class GameServices : private GameServiceParts, public StageServices {
 public:
  explicit GameServices(Platform& platform)
      : GameServiceParts(platform),
        StageServices(GameServiceParts::charts, GameServiceParts::music, GameServiceParts::skin,
                      GameServiceParts::play, GameServiceParts::view) {}
};

}  // namespace

std::unique_ptr<StageServices> CreateGameServices(Platform& platform) {
  return std::make_unique<GameServices>(platform);
}

}  // namespace kb
