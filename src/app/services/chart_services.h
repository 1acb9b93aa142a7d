// What a stage asks of the chart side: the song list, the choice of a chart and its reading, and
// the charts' release at the stage's end. The defaults are a stage without charts: the read
// fails.
#pragma once

#include "app/chart_choice.h"
#include "app/game_state.h"

namespace kb {

class ChartServices {
 public:
  virtual ~ChartServices() = default;
  virtual void BuildSongList(GameState&) {}
  virtual void FreeSongList(GameState&) {}
  // The stage's chart: the pending path, else the select screen or the open-file dialog;
  // nothing while a course runs. By default the pending path alone.
  virtual ChartChoice ChooseChart(GameState& game) {
    return {game.stage.pendingChartPath, !game.stage.pendingChartPath.empty()};
  }
  // 0 when a chart was read, -1 when none could be (the reader reports why).
  virtual int ReadChart(GameState&, const ChartChoice&) { return -1; }
  virtual bool MarkerImageMissing(const GameState&) { return false; }
  // The presses of a stage played by hand as its replay, once its song is over (and at the
  // charts' release for a stage left before that).
  virtual void WriteReplay(GameState&) {}
  virtual void ReleaseCharts(GameState&) {}  // and the replay of a stage left early
  virtual void ReleaseCourseData(GameState&) {}
};

}  // namespace kb
