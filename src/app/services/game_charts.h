// The game's chart side: the song list with its progress screen, the choice of a chart (the
// select screen, the dialog) and the chart read, the replay and the charts' release.
#pragma once

#include "app/services/chart_services.h"
#include "platform/platform.h"

namespace kb {

class GameCharts : public ChartServices {
 public:
  explicit GameCharts(Platform& platform) : platform_(platform) {}
  void BuildSongList(GameState& game) override;
  void FreeSongList(GameState& game) override;
  ChartChoice ChooseChart(GameState& game) override;
  int ReadChart(GameState& game, const ChartChoice& choice) override;
  bool MarkerImageMissing(const GameState& game) override;
  void WriteReplay(GameState& game) override;
  void ReleaseCharts(GameState& game) override;

 private:
  Platform& platform_;
};

}  // namespace kb
