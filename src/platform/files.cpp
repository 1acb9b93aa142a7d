/*
 * File access on POSIX calls: whole-file reads, replacement through a temporary file, clean-up of
 * leftover temporaries, directory listing, wildcard matching and path helpers. Failures come back
 * as false, an empty optional or an empty list, not as exceptions. The writer and the clean-up are
 * tied together by name: TemporaryKindOf must recognise the names WriteAndRename makes, or
 * leftovers from an interrupted write would stay behind.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace kb {

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool RemoveFile(const std::string& path) {
  return !path.empty() && unlink(path.c_str()) == 0;
}

std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  if (path.empty()) return std::nullopt;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Checked on the open descriptor, so the answer belongs to the file being read even if the path
  // is replaced meanwhile. A file of exactly maxBytes is accepted.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes) {
    close(fd);
    return std::nullopt;
  }
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (data.size() + static_cast<size_t>(n) > maxBytes) break;  // grew while being read
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

namespace {
std::atomic<uint64_t> replaceCount{0};
}  // namespace

uint64_t AtomicReplaceCount() {
  return replaceCount.load(std::memory_order_relaxed);
}

namespace {

bool WriteAndRename(const std::string& path, std::string_view bytes, bool sync) {
  if (path.empty()) return false;
  // The temporary sits beside the target because rename cannot cross file systems. Within one it
  // swaps the name in a single step, so readers find either the old content or the new.
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old;
  // mkstemp creates the file readable by its owner alone, so the old file's mode is carried over,
  // or 0644 set for a new one.
  fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // pointing at unwritten content.
  if (ok && sync && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  if (ok && sync) replaceCount.fetch_add(1, std::memory_order_relaxed);
  return ok;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  return WriteAndRename(path, bytes, true);
}

bool WriteScratchFileAtomic(const std::string& path, std::string_view bytes) {
  return WriteAndRename(path, bytes, false);
}

namespace {
bool AllOf(std::string_view text, bool (*ok)(char)) {
  for (char c : text)
    if (!ok(c)) return false;
  return true;
}
bool LetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool HexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
}  // namespace

TemporaryKind TemporaryKindOf(std::string_view name) {
  constexpr std::string_view kWrite = ".tmp-", kCache = "tmpsng";
  // The suffix is 11 bytes, five for the marker and six filled in by mkstemp, with at least one
  // byte before it: "a.tmp-Ab12Cd" matches, ".tmp-Ab12Cd" does not.
  if (name.size() > kWrite.size() + 6 && name.substr(name.size() - 11, 5) == kWrite &&
      AllOf(name.substr(name.size() - 6), LetterOrDigit))
    return TemporaryKind::Write;
  if (name == kCache) return TemporaryKind::MusicCache;
  // Here 6 + 17 = 23 bytes: the seven of "tmpsng-" and 16 lowercase hex digits.
  if (name.size() == kCache.size() + 17 && name.starts_with("tmpsng-") &&
      AllOf(name.substr(7), HexDigit))
    return TemporaryKind::MusicCache;
  return TemporaryKind::None;
}

int64_t WallClockSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

bool RemoveIfStaleTemporary(const std::string& folder, const std::string& name,
                            int64_t nowSeconds) {
  const TemporaryKind kind = TemporaryKindOf(name);
  if (kind == TemporaryKind::None) return false;
  const std::string path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
  struct stat st;
  // lstat does not follow links, so a link bearing a temporary's name is left alone, as are
  // directories and devices.
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A modification time in the future gives a negative age, which keeps the file.
  const int64_t age = nowSeconds - static_cast<int64_t>(st.st_mtim.tv_sec);
  const int64_t stale = kind == TemporaryKind::Write ? kStaleWriteSeconds : kStaleMusicCacheSeconds;
  return age > stale && unlink(path.c_str()) == 0;
}

// Depth 0 cleans just the folder itself. ListDirectory reports links to directories as
// directories, so the depth limit is also what ends a loop of links.
size_t RemoveStaleTemporaryFiles(const std::string& folder, int64_t nowSeconds, int depth) {
  size_t removed = 0;
  for (const DirEntry& e : ListDirectory(folder)) {
    if (!e.isDirectory) {
      removed += RemoveIfStaleTemporary(folder, e.name, nowSeconds);
    } else if (depth > 0) {
      removed += RemoveStaleTemporaryFiles(folder + "/" + e.name, nowSeconds, depth - 1);
    }
  }
  return removed;
}

bool WriteFileIfChanged(const std::string& path, std::string_view bytes) {
  // The limit is the new size, so a longer old file is rejected unread and simply replaced. Equal
  // content leaves the file and its modification time alone.
  const std::optional<std::string> old = ReadWholeFile(path, bytes.size());
  if (old && *old == bytes) return true;
  return WriteFileAtomic(path, bytes);
}

std::vector<DirEntry> ListDirectory(const std::string& folder) {
  std::vector<DirEntry> entries;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return entries;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The entry's own type spares a look-up; links and unknown types are followed by stat.
    if (e->d_type == DT_DIR || e->d_type == DT_REG) {
      entries.push_back({name, e->d_type == DT_DIR});
      continue;
    }
    std::string full =
        folder.empty() ? name : (folder.back() == '/' ? folder : folder + "/") + name;
    entries.push_back({name, DirectoryExists(full), true});
  }
  closedir(dir);
  // readdir promises no order; sorting by bytes makes the result the same on each run.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

namespace {
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
}  // namespace

// Letters compare without case for ASCII only, and '?' takes one byte. For "*.bms" against
// "a.b.BMS" the star first takes "a"; ".b" then matches but 'm' meets '.', so the star is widened
// until it covers "a.b" and the rest fits.
bool MatchFileName(std::string_view pattern, std::string_view name) {
  // Iterative wildcard match with one backtrack point.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string GetProgramDirectory() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program directly under the root yields "/", since cutting at the slash would leave an empty
  // string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Keeps the trailing slash so a file name can be appended directly: "songs/a.bms" gives "songs/",
// and a bare name gives an empty string.
std::string FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ReplaceExtension(std::string_view path, std::string_view newExtension) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "pack.v2/song" with ".wav" becomes
  // "pack.v2/song.wav". The new extension must bring its own dot.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(path) + std::string(newExtension);
  return std::string(path.substr(0, dot)) + std::string(newExtension);
}

}  // namespace kb
