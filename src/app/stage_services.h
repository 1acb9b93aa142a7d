// What the stage loop asks of the other subsystems, one interface per subsystem it fronts: the
// charts, the music, the skin, the play engine and the window's picture. The loop's own control
// flow lives in stage.cpp; everything it does not decide itself goes through these, so tests can
// drive a whole stage with scripted answers. The defaults are what a stage does while a
// subsystem is missing: the chart read fails, there is no music, nothing is drawn.
#pragma once

#include "app/services/chart_services.h"
#include "app/services/music_services.h"
#include "app/services/play_services.h"
#include "app/services/skin_services.h"
#include "app/services/view_services.h"

namespace kb {

class StageServices {
 public:
  StageServices(ChartServices& charts_, MusicServices& music_, SkinServices& skin_,
                PlayServices& play_, ViewServices& view_)
      : charts(charts_), music(music_), skin(skin_), play(play_), view(view_) {}
  virtual ~StageServices() = default;
  StageServices(const StageServices&) = delete;
  StageServices& operator=(const StageServices&) = delete;

  ChartServices& charts;
  MusicServices& music;
  SkinServices& skin;
  PlayServices& play;
  ViewServices& view;
};

}  // namespace kb
