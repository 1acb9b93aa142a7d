/*
 * Works out which folders the program uses and derives the paths of files in them.
 * FindProgramPaths picks the layout from the folders on disk and an environment handed to it;
 * ProgramPathsOfProcess supplies the real ones. The resulting ProgramPaths is what the other
 * functions take to make the user's folders, decide where a chart's records go and read the song
 * folder list. Paths are compared as text, so symbolic links are not resolved.
 */
#include "platform/program_paths.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/files.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// An XDG home, or HOME + fallback when it is unset or not absolute.
std::string XdgHome(const std::string& value, const std::string& home, const char* fallback) {
  if (!value.empty() && value[0] == '/') return value;
  return (home.empty() ? std::string("/tmp") : home) + fallback;
}

// Works on the text alone: "/usr/bin/../share" becomes "/usr/share" without a look at the disk. A
// trailing '/' survives lexically_normal, so it is stripped here, except from the root itself.
std::string Normal(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The test for '/' after the prefix keeps "/songs2/a" out of "/songs". The folder itself does not
// count as inside, and folder must come without a trailing '/'.
bool Inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

constexpr char kSongFoldersFile[] = "songfolders.ini";
constexpr char kSongFoldersSection[] = "[SongFolders]";
constexpr char kSongFoldersStarter[] =
    "[SongFolders]\n"
    "; Folders of songs the game lists after its own, each on a line of its own:\n"
    ";   Folder1=/home/you/charts\n"
    ";   Folder2=~/more-charts\n"
    "; They are read where they are (nothing is copied). High scores of charts in a folder\n"
    "; you cannot write are kept in the game's data folder.\n";

// Also drops the '\r' that getline leaves on files with Windows line ends.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  return text.substr(start);
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  // If the working folder cannot be found out, the path is normalised as given and may stay
  // relative.
  return Normal(error ? fs::path(path) : absolute);
}

ProgramPaths PortablePaths(const std::string& folder) {
  ProgramPaths paths;
  paths.programDirectory = paths.configDirectory = paths.dataDirectory = folder;
  paths.cacheDirectory = folder + "/cache";
  return paths;
}

XdgEnvironment XdgEnvironmentOfProcess() {
  // The values follow the field order of XdgEnvironment, where HOME stands before the cache home.
  return {Env("XDG_CONFIG_HOME"), Env("XDG_DATA_HOME"), Env("HOME"), Env("XDG_CACHE_HOME")};
}

ProgramPaths FindProgramPaths(const std::string& executableDirectory, const XdgEnvironment& env) {
  ProgramPaths paths;
  const std::string exe = Normal(executableDirectory);
  const std::string share = Normal(fs::path(exe) / ".." / "share" / "korinbo");
  // An img folder beside the executable wins even when the share folder exists too; with neither,
  // the layout is portable as well.
  paths.installed = !DirectoryExists(exe + "/img") && DirectoryExists(share);
  if (!paths.installed) return PortablePaths(executableDirectory);
  paths.programDirectory = share;
  paths.configDirectory = XdgHome(env.configHome, env.home, "/.config") + "/korinbo";
  paths.dataDirectory = XdgHome(env.dataHome, env.home, "/.local/share") + "/korinbo";
  paths.cacheDirectory = XdgHome(env.cacheHome, env.home, "/.cache") + "/korinbo";
  return paths;
}

ProgramPaths ProgramPathsOfProcess() {
  return FindProgramPaths(GetProgramDirectory(), XdgEnvironmentOfProcess());
}

bool MakeUserFolders(const ProgramPaths& paths) {
  if (!paths.installed) return true;
  std::error_code error;
  bool made = true;
  for (const std::string& folder :
       {paths.configDirectory, paths.dataDirectory, paths.dataDirectory + "/songs"}) {
    // The error is not looked at: a folder counts as made if it exists afterwards. One failure
    // does not stop the others from being tried.
    fs::create_directories(folder, error);
    made = made && DirectoryExists(folder);
  }
  return made;
}

bool MayWriteBeside(const std::string& chartPath, const ProgramPaths& paths) {
  const std::string absolute = AbsolutePath(chartPath);
  // Asked before the permission test, which root would pass.
  if (paths.installed && Inside(absolute, Normal(paths.programDirectory))) return false;
  const std::string folder = FolderOf(absolute);
  return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

std::string DerivedRecordPath(const std::string& chartPath, const ProgramPaths& paths,
                              const std::string& newExtension) {
  std::string absolute = AbsolutePath(chartPath);
  // The absolute path brings its own leading '/', so none is added after "/scores".
  return ReplaceExtension(paths.dataDirectory + "/scores" + absolute, newExtension);
}

std::string MusicCacheFile(const std::string& chartPath, const std::string& cacheDirectory) {
  if (chartPath.empty()) return {};
  uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  // Hashing the absolute path gives two spellings of one chart the same file. The unsigned char
  // keeps bytes above 0x7F from being sign-extended, and the product wraps modulo 2^64 as the hash
  // expects.
  for (unsigned char c : AbsolutePath(chartPath)) hash = (hash ^ c) * 1099511628211ull;
  // Sixteen hex digits and the terminator.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return cacheDirectory + "/tmpsng-" + hex;
}

std::string CollectionRootOf(const std::string& path, const std::string& programDirectory,
                             const std::vector<std::string>& songFolders) {
  const std::string* best = nullptr;
  // With "/a" and "/a/b" both listed, "/a/b/c.kba" belongs to "/a/b".
  for (const std::string& folder : songFolders)
    if (Inside(path, folder) && (!best || folder.size() > best->size())) best = &folder;
  return best ? *best : programDirectory;
}

std::vector<std::string> ReadSongFolders(const ProgramPaths& paths, const XdgEnvironment& env) {
  const std::string file = paths.configDirectory + "/" + kSongFoldersFile;
  const std::optional<std::string> text = ReadWholeFile(file, 1 << 20);
  if (!text) {
    WriteFileAtomic(file, kSongFoldersStarter);
    return {};
  }
  std::vector<std::string> folders;
  std::istringstream lines(*text);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // The header must match exactly, case included; another section's header switches reading
      // off again.
      inSection = line == kSongFoldersSection;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    // Only the first '=' separates, so a folder name may hold more of them.
    std::string folder = Trimmed(line.substr(equals + 1));
    if (folder.empty()) continue;
    // substr(1) keeps the slash: "~/x" under "/home/you" becomes "/home/you/x". Without HOME the
    // text falls through to the next line and is taken as relative.
    if (folder.starts_with("~/") && !env.home.empty()) folder = env.home + folder.substr(1);
    if (folder[0] != '/') folder = paths.configDirectory + "/" + folder;
    folders.push_back(Normal(folder));
  }
  return folders;
}

}  // namespace kb
