// Files and folders as the game uses them. Paths are filesystem bytes with '/' separators.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

bool FileExists(const std::string& path);  // a regular file (or anything but a folder)
bool DirectoryExists(const std::string& path);
std::optional<uint64_t> FileSize(const std::string& path);
bool RemoveFile(const std::string& path);  // false when it did not exist or can't go

// Whole-file read; nullopt when it can't be opened. Refuses files above maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes = 1ull << 30);
// Writes beside the target and renames over it, so the old content survives any failure.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// The same without waiting for the disk (no fsync), for scratch files the program writes again
// whenever they are missing: a crash may lose the new content, never leave half of it.
bool WriteScratchFileAtomic(const std::string& path, std::string_view bytes);
// WriteFileAtomic unless the file holds exactly these bytes already: then it is left untouched
// (no fsync, its time kept). True when the file holds them afterwards.
bool WriteFileIfChanged(const std::string& path, std::string_view bytes);
// Files WriteFileAtomic has replaced since the process started: each is an fsync, and what a
// crash between two of them can split.
uint64_t AtomicReplaceCount();

// Our own temporary files: the atomic writer's "<name>.tmp-XXXXXX" (six letters or digits) and
// the decoded music kept for a stage ("tmpsng", "tmpsng-<16 hex digits>").
enum class TemporaryKind { None, Write, MusicCache };
TemporaryKind TemporaryKindOf(std::string_view name);
// Old enough that no live writer owns them: a write takes seconds; a music cache lives as long
// as its stage, which another running copy of the program may still be playing.
constexpr int64_t kStaleWriteSeconds = 10 * 60;
constexpr int64_t kStaleMusicCacheSeconds = 24 * 60 * 60;
// Seconds since the epoch, the clock file times are given in.
int64_t WallClockSeconds();
// Removes folder/name when it is one of our temporary files, a plain file, last changed long
// enough before `nowSeconds`. True when it was removed.
bool RemoveIfStaleTemporary(const std::string& folder, const std::string& name, int64_t nowSeconds);
// Every such file in the folder and, down to `depth` levels, its subfolders; how many went.
size_t RemoveStaleTemporaryFiles(const std::string& folder, int64_t nowSeconds, int depth = 0);

struct DirEntry {
  std::string name;  // no folder part
  bool isDirectory = false;
  // The type was looked up through the name: a link, or a file system that keeps no types.
  // A folder without it is a real folder, not a link to one.
  bool lookedUp = false;
};
// Entries of a folder, without "." and "..", sorted by name bytes. Empty when unreadable.
std::vector<DirEntry> ListDirectory(const std::string& folder);

// Glob-style match of a file name with '*' and '?', ASCII case-insensitive.
bool MatchFileName(std::string_view pattern, std::string_view name);

// The executable's folder, without a trailing '/'.
std::string GetProgramDirectory();

// "a/b/c.kba" -> "a/b/" ; "c.kba" -> "" .
std::string FolderOf(std::string_view path);
// Replaces the extension (everything from the last '.' of the file name) or appends one.
std::string ReplaceExtension(std::string_view path, std::string_view newExtension);

}  // namespace kb
