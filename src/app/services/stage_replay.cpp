#include "app/services/stage_replay.h"

#include <cstdio>
#include <string>

#include "play/play_notice.h"
#include "play/replay.h"

namespace kb {

void WriteStageReplay(GameState& game) {
  auto& presses = game.engine.recordedPresses;
  // A practice play leaves no replay (its loop repeats chart times; a slowed play is not the
  // song as it is played).
  if (game.practiceRun.active) presses.clear();
  if (presses.empty()) return;
  const std::string& data = DataDirectory(game.settings);
  const int course = game.charts.charts[0].course;
  if (!WriteReplay(data, game.stage.currentChartPath, course, presses)) {
    const std::string file = ReplayPath(data, game.stage.currentChartPath, course);
    std::fprintf(stderr,
                 "korinbo: the replay %s could not be written; this play's presses are lost\n",
                 file.c_str());
    AddLossNotice(game.engine.notice, LostRecord::Replay, file);
  }
  // No room left: presses made on the result screen would only overwrite the play's replay
  // at the stage's end. Play gives it room again when it begins.
  presses.clear();
  presses.shrink_to_fit();
}

}  // namespace kb
