/*
 * Picks the folder for one step of an asset search, passing over kinds whose path is unset.
 */
#include "platform/search_folder.h"

#include "platform/files.h"

namespace kb {

int ResolveSearchFolder(const SearchPaths& paths, int kind, std::string& folder) {
  if (kind <= kSearchCourseFolder && !(paths.courseMode && !paths.courseFilePath.empty()))
    kind = kSearchChartFolder;
  // Runs after the course test, so kind 0 with neither path set reaches 2 in one call.
  if (kind == kSearchChartFolder && paths.currentChartPath.empty()) kind = kSearchProgramDirectory;
  if (kind < kSearchChartFolder) {
    folder = FolderOf(paths.courseFilePath);
    return kSearchCourseFolder;
  }
  if (kind == kSearchChartFolder) {
    folder = FolderOf(paths.currentChartPath);
    return kSearchChartFolder;
  }
  folder = paths.programDirectory;
  return kSearchProgramDirectory;
}

}  // namespace kb
