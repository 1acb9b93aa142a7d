#include "app/game_services.h"

namespace kb {
namespace {

class GameServices : public StageServices {
 public:
  explicit GameServices(Platform& platform) : platform_(platform) {}

 private:
  Platform& platform_;
};

}  // namespace

std::unique_ptr<StageServices> CreateGameServices(Platform& platform) {
  return std::make_unique<GameServices>(platform);
}

}  // namespace kb
