/*
 * Takes the chart path from the first source that applies and strips one pair of surrounding
 * quotes, whichever source gave it.
 */
#include "app/chart_choice.h"

namespace kb {

ChartChoice ChooseChartPath(bool courseRunning, const std::string& pendingPath,
                            bool selectScreenOn, Platform& platform,
                            const std::function<std::string()>& selectScreen) {
  ChartChoice choice;
  if (courseRunning) return choice;
  if (!pendingPath.empty()) {
    choice.path = pendingPath;
    choice.passedAsPath = true;
  } else if (selectScreenOn) {
    if (selectScreen) choice.path = selectScreen();
  } else if (!platform.OpenFileDialog(choice.path)) {
    choice.path.clear();
  }
  std::string& path = choice.path;
  // The length test keeps a lone quote from counting as both ends, which would make size() - 2
  // wrap.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  return choice;
}

}  // namespace kb
