/*
 * Settles which directories a run uses and converts them to and from ProgramPaths. An empty
 * config, data or cache setting is resolved at each read and stays empty in the settings. PathsOf
 * hands out the resolved paths, while SetProgramPaths stores what it is given unchanged, so
 * passing one's result to the other fixes the fallbacks in place.
 */
#include "app/game_state.h"

namespace kb {

std::string ConfigDirectory(const RunSettings& settings) {
  return settings.configDirectory.empty() ? settings.programDirectory : settings.configDirectory;
}

std::string DataDirectory(const RunSettings& settings) {
  return settings.dataDirectory.empty() ? settings.programDirectory : settings.dataDirectory;
}

// Unlike the other two, the fallback is a subfolder: program directory "/k" with no cache setting
// gives "/k/cache".
std::string CacheDirectory(const RunSettings& settings) {
  return settings.cacheDirectory.empty() ? settings.programDirectory + "/cache"
                                         : settings.cacheDirectory;
}

ProgramPaths PathsOf(const RunSettings& settings) {
  ProgramPaths paths;
  paths.installed = settings.installed;
  paths.programDirectory = settings.programDirectory;
  paths.configDirectory = ConfigDirectory(settings);
  paths.dataDirectory = DataDirectory(settings);
  paths.cacheDirectory = CacheDirectory(settings);
  return paths;
}

void SetProgramPaths(RunSettings& settings, const ProgramPaths& paths) {
  settings.installed = paths.installed;
  settings.programDirectory = paths.programDirectory;
  settings.configDirectory = paths.configDirectory;
  settings.dataDirectory = paths.dataDirectory;
  settings.cacheDirectory = paths.cacheDirectory;
}

// The data directory's songs come first, and just for an installed program; the added folders
// follow in their given order, with duplicates kept.
std::vector<std::string> ListedSongFolders(const RunSettings& settings) {
  std::vector<std::string> folders;
  if (settings.installed) folders.push_back(DataDirectory(settings) + "/songs");
  folders.insert(folders.end(), settings.songFolders.begin(), settings.songFolders.end());
  return folders;
}

}  // namespace kb
