#include "platform/ini.h"

#include <sys/stat.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/files.h"

namespace kb {
namespace {

// Settings files are small; one this large is damaged and is read as far as this.
constexpr uint64_t kMaxIniBytes = 64ull << 20;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view data) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The section name of a section line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) close = line.size();
  return Trim(line.substr(1, close - 1));
}

// Splits a key line; nullopt when the line has no '='.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
}

// Settings are read key by key; the last file read is kept while its size and modification
// time stay the same, so a file of a hundred keys is read once, not a hundred times.
struct CachedFile {
  std::string path;
  off_t size = -1;
  struct timespec mtime {};
  ino_t inode = 0;
  std::string data;
};

std::optional<std::string> ReadCached(const std::string& path) {
  static std::mutex mutex;
  static CachedFile cache;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex);
  if (cache.path == path && cache.size == st.st_size && cache.inode == st.st_ino &&
      cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return cache.data;
  std::optional<std::string> data = ReadWholeFile(path, kMaxIniBytes);
  if (!data || static_cast<off_t>(data->size()) != st.st_size) return data;
  cache = CachedFile{path, st.st_size, st.st_mtim, st.st_ino, *data};
  return data;
}

std::optional<std::string> LookUp(std::string_view section, std::string_view key,
                                  const std::string& path) {
  std::optional<std::string> data = ReadCached(path);
  if (!data) return std::nullopt;
  section = Trim(section);
  key = Trim(key);
  bool inSection = false;
  for (std::string_view line : SplitLines(*data)) {
    if (auto name = SectionName(line)) {
      inSection = EqualNoCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    auto kv = KeyValue(line);
    if (kv && EqualNoCase(kv->first, key)) return std::string(kv->second);
  }
  return std::nullopt;
}

// Replaces or adds one key in the text of a file, keeping every other line as it was.
void SetKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
            std::string_view value) {
  std::string keyLine = std::string(key) + "=" + std::string(value);
  size_t sectionStart = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i]);
    if (name && EqualNoCase(*name, Trim(section))) {
      sectionStart = i;
      break;
    }
  }
  if (sectionStart == lines.size()) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "[" + std::string(...).
    std::string header(1, '[');
    header.append(section).push_back(']');
    lines.push_back(std::move(header));
    lines.push_back(keyLine);
    return;
  }
  size_t lastKey = sectionStart;
  for (size_t i = sectionStart + 1; i < lines.size() && !SectionName(lines[i]); ++i) {
    auto kv = KeyValue(lines[i]);
    if (!kv) continue;
    if (EqualNoCase(kv->first, Trim(key))) {
      lines[i] = keyLine;
      return;
    }
    lastKey = i;
  }
  lines.insert(lines.begin() + static_cast<long>(lastKey) + 1, keyLine);
}

// One replacement of the file with the sections' keys set; a file that would come out as it
// is stays untouched (not replaced, its time kept), so a start that changes nothing writes
// nothing.
bool WriteSections(const IniSection* sections, size_t count, const std::string& path) {
  std::vector<std::string> lines;
  std::optional<std::string> data = ReadWholeFile(path, kMaxIniBytes);
  if (data) {
    for (std::string_view line : SplitLines(*data)) lines.emplace_back(line);
  } else if (FileExists(path)) {
    return false;  // there but unreadable: replacing it would lose its other keys
  }
  for (size_t s = 0; s < count; ++s)
    for (const IniEntry& entry : sections[s].entries)
      SetKey(lines, sections[s].name, entry.key, entry.value);
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  if (data && *data == out) return true;  // read already: no second read to compare
  return WriteFileAtomic(path, out);
}

bool WriteEntries(std::string_view section, const IniEntry* entries, size_t count,
                  const std::string& path) {
  IniSection one{std::string(section), std::vector<IniEntry>(entries, entries + count)};
  return WriteSections(&one, 1, path);
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
  std::optional<std::string> value = LookUp(section, key, path);
  if (!value || value->empty()) return defaultValue;
  const std::string& v = *value;
  size_t i = 0;
  bool negative = false;
  if (v[i] == '-' || v[i] == '+') negative = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    if (n > INT_MAX) n = INT_MAX + 1ll;  // saturate: the cast below keeps the sign's range
  }
  if (negative) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  return static_cast<int>(n);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path) {
  std::optional<std::string> value = LookUp(section, key, path);
  std::string result = value ? *value : std::string(defaultValue);
  size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  if (result.size() > limit) result.resize(limit);
  return result;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
  IniEntry entry{std::string(key), std::string(value)};
  return WriteEntries(section, &entry, 1, path);
}

bool WritePrivateProfileSection(std::string_view section, const IniEntry* entries, size_t count,
                                const std::string& path) {
  return WriteEntries(section, entries, count, path);
}

bool WritePrivateProfileSections(const IniSection* sections, size_t count,
                                 const std::string& path) {
  return WriteSections(sections, count, path);
}

std::string FormatIniValue(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace kb
