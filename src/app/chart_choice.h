// Which chart a stage plays, chosen before the chart is read: the path the stage was given
// (command line, a dropped file, a retry's own chart), else the select screen or the open-file
// dialog. A course file's songs are not a choice: the chart read takes them from the course.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace kb {

struct ChartChoice {
  std::string path;           // "" when nothing was chosen: the read fails, the stage ends
  bool passedAsPath = false;  // given to the stage rather than picked: its first course plays
};

// The choice for a stage: nothing while a course runs; the pending path; the select screen
// when it is on (selectScreen returns the chosen path, "" for none); else the dialog. Quotes
// around a path are dropped.
ChartChoice ChooseChartPath(bool courseRunning, const std::string& pendingPath,
                            bool selectScreenOn, Platform& platform,
                            const std::function<std::string()>& selectScreen);

}  // namespace kb
