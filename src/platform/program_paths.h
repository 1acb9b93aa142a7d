// Where the program reads its own files and where it keeps the user's. Two layouts, told apart
// by where the skin lies, never by permissions (root may write anywhere):
// - portable: img/ beside the executable (a build tree, an unpacked copy). Everything lives in
//   the executable's folder, settings and replays included, as it always has.
// - installed: the executable in <prefix>/bin and its data in <prefix>/share/korinbo. The
//   program's own files are read from there and never written; settings live in
//   $XDG_CONFIG_HOME/korinbo, replays, the user's songs and the records of charts in folders
//   the user cannot write in $XDG_DATA_HOME/korinbo.
#pragma once

#include <string>
#include <vector>

namespace kb {

struct ProgramPaths {
  bool installed = false;
  std::string programDirectory;  // skin, sounds, language files, the program's own songs
  std::string configDirectory;   // config.ini, keyconf.ini, latency.ini, songfolders.ini
  std::string dataDirectory;     // replays/, songs/, scores/
  std::string cacheDirectory;    // the decoded music of the song being played
};

// The path made absolute against the working folder and normalised, without a trailing '/'.
std::string AbsolutePath(const std::string& path);

// Everything in one folder, as a build tree or an unpacked copy has it (the cache in its
// cache/).
ProgramPaths PortablePaths(const std::string& folder);

// The environment the layout is worked out from; an empty field counts as unset.
struct XdgEnvironment {
  std::string configHome;  // XDG_CONFIG_HOME
  std::string dataHome;    // XDG_DATA_HOME
  std::string home;        // HOME
  std::string cacheHome;   // XDG_CACHE_HOME
};
XdgEnvironment XdgEnvironmentOfProcess();

// The layout of a program whose executable lies in executableDirectory (no trailing '/').
// XDG homes that are not absolute are ignored, as the base-directory rules ask.
ProgramPaths FindProgramPaths(const std::string& executableDirectory, const XdgEnvironment& env);
// The process's own layout.
ProgramPaths ProgramPathsOfProcess();

// The folders the user's files go to, made when missing: the config folder, the data folder and
// its songs/ for the user to fill (installed layout only; a portable program directory exists
// already). False when one could not be made.
bool MakeUserFolders(const ProgramPaths& paths);

// True when files may be written beside the chart or course file (its high score, the music
// cache): its folder is writable and, installed, is not inside the program's own data.
bool MayWriteBeside(const std::string& chartPath, const ProgramPaths& paths);

// Where the records of a chart that may not be written beside live: the data folder's
// scores/ followed by the chart's absolute path, its extension replaced by newExtension
// ("/mnt/cd/a/b.kba" -> "<data>/scores/mnt/cd/a/b.dat").
std::string DerivedRecordPath(const std::string& chartPath, const ProgramPaths& paths,
                              const std::string& newExtension);

// The collection a chart or course file belongs to: the longest of the song folders holding
// it, else the program directory. A course file's SONG: paths are relative to it.
std::string CollectionRootOf(const std::string& path, const std::string& programDirectory,
                             const std::vector<std::string>& songFolders);

// The file in the cache folder that keeps a chart's decoded music: "tmpsng-" and a hash of the
// chart's absolute path, so charts in folders nobody may write have one too, and two songs
// never share one.
std::string MusicCacheFile(const std::string& chartPath, const std::string& cacheDirectory);

// The song folders of songfolders.ini in the config folder, section [SongFolders]: every
// "name=folder" line of it is one folder (names are free: Folder1=, Folder2=, ...). A folder
// starting with "~/" is under HOME; a relative one is taken from the config folder. A missing
// file is written with lines explaining it, so the user finds where to add theirs.
std::vector<std::string> ReadSongFolders(const ProgramPaths& paths, const XdgEnvironment& env);

}  // namespace kb
