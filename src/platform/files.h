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
// Files WriteFileAtomic has replaced since the process started: each is an fsync, and what a
// crash between two of them can split.
uint64_t AtomicReplaceCount();

struct DirEntry {
  std::string name;  // no folder part
  bool isDirectory = false;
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
