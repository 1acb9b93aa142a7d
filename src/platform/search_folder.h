// Where per-song assets are looked up: the course file's folder, then the chart's folder,
// then the program directory.
#pragma once

#include <string>

namespace kb {

enum SearchFolderKind : int {
  kSearchCourseFolder = 0,
  kSearchChartFolder = 1,
  kSearchProgramDirectory = 2,
};

struct SearchPaths {
  bool courseMode = false;
  std::string courseFilePath;    // the course file being played
  std::string currentChartPath;  // the chart being played
  std::string programDirectory;  // GetProgramDirectory()
  // An installed program's own files are read, never written back.
  bool programDirectoryReadOnly = false;

  bool operator==(const SearchPaths&) const = default;
};

// True when a settings file found in (or missing from every) folder of the search may be
// written back: lastKind is the kind ResolveSearchFolder returned for its folder.
inline bool MayWriteBack(const SearchPaths& paths, int lastKind) {
  return !(paths.programDirectoryReadOnly && lastKind == kSearchProgramDirectory);
}

// Returns the kind actually used. Kind 0 becomes 1 unless course mode is on with a course
// path; kind 1 becomes 2 when there is no chart path. Kinds 0 and 1 give the file's folder
// with a trailing '/'; kind 2 gives the program directory without one. Callers append their
// sub-folder and file; when it is missing they call again with the returned kind + 1.
int ResolveSearchFolder(const SearchPaths& paths, int kind, std::string& folder);

}  // namespace kb
