#include "platform/ini.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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

// ASCII upper case by table: settings are looked up key by key, a hundred per file.
constexpr std::array<char, 256> kUpperAscii = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return table;
}();

// A section and key as lookups compare them: ASCII upper case, joined by ']', which no
// section name holds (its line ends the name there).
// Sized once and filled in place: a layout load makes thousands of these, and a push_back per
// character cost a capacity check each.
std::string IndexKey(std::string_view section, std::string_view key) {
  std::string out(section.size() + 1 + key.size(), ']');
  char* at = out.data();
  for (char c : section) *at++ = kUpperAscii[static_cast<unsigned char>(c)];
  ++at;  // the ']' already there
  for (char c : key) *at++ = kUpperAscii[static_cast<unsigned char>(c)];
  return out;
}

// Where each section's key first holds a value, as offsets into the file's text (a key before
// any section line belongs to none).
using ValueIndex = std::unordered_map<std::string, std::pair<size_t, size_t>>;
ValueIndex IndexValues(std::string_view data) {
  ValueIndex index;
  std::optional<std::string_view> section;
  for (std::string_view line : SplitLines(data)) {
    if (auto name = SectionName(line)) {
      section = name;
      continue;
    }
    if (!section) continue;
    auto kv = KeyValue(line);
    if (!kv) continue;
    const size_t at = static_cast<size_t>(kv->second.data() - data.data());
    index.emplace(IndexKey(*section, kv->first), std::make_pair(at, kv->second.size()));
  }
  return index;
}

// Settings are read key by key; the last file read is kept, with where its values are, while
// its size and modification time stay the same, so a file of a hundred keys is read and
// split once, not a hundred times.
struct CachedFile {
  std::string path;
  off_t size = -1;
  struct timespec mtime {};
  ino_t inode = 0;
  std::string data;
  ValueIndex values;
};

std::optional<std::string> LookUp(std::string_view section, std::string_view key,
                                  const std::string& path) {
  static std::mutex mutex;
  static CachedFile cache;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  if (section.find(']') != std::string_view::npos) return std::nullopt;  // no file has it
  const std::string wanted = IndexKey(Trim(section), Trim(key));
  std::lock_guard<std::mutex> lock(mutex);
  if (!(cache.path == path && cache.size == st.st_size && cache.inode == st.st_ino &&
        cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec)) {
    std::optional<std::string> data = ReadWholeFile(path, kMaxIniBytes);
    if (!data) return std::nullopt;
    if (static_cast<off_t>(data->size()) != st.st_size) {
      // Changing as it is read, or cut at the size limit: looked up once, not kept.
      const ValueIndex values = IndexValues(*data);
      auto it = values.find(wanted);
      if (it == values.end()) return std::nullopt;
      return data->substr(it->second.first, it->second.second);
    }
    cache = CachedFile{path, st.st_size, st.st_mtim, st.st_ino, std::move(*data), {}};
    cache.values = IndexValues(cache.data);
  }
  auto it = cache.values.find(wanted);
  if (it == cache.values.end()) return std::nullopt;
  return cache.data.substr(it->second.first, it->second.second);
}

// Replaces or adds the section's keys in the text of a file, keeping every other line as it
// was: a key the section holds has its first line replaced, the others follow the section's
// last key line in the given order, and a section the file lacks is added at its end. The
// section's lines are indexed once, so a section of a hundred keys is not scanned a hundred
// times.
void SetKeys(std::vector<std::string>& lines, const IniSection& section) {
  const std::string_view name = Trim(section.name);
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    auto found = SectionName(lines[i]);
    if (found && EqualNoCase(*found, name)) {
      start = i;
      break;
    }
  }
  std::unordered_map<std::string, size_t> keyLines;  // upper-case key -> its first line
  size_t lastKey = start;
  if (start < lines.size()) {
    for (size_t i = start + 1; i < lines.size() && !SectionName(lines[i]); ++i) {
      auto kv = KeyValue(lines[i]);
      if (!kv) continue;
      keyLines.emplace(IndexKey("", kv->first), i);
      lastKey = i;
    }
  }
  std::vector<std::string> added;
  std::unordered_map<std::string, size_t> addedAt;  // a key given twice keeps its last value
  for (const IniEntry& entry : section.entries) {
    std::string keyLine = entry.key + "=" + entry.value;
    const std::string upper = IndexKey("", Trim(entry.key));
    if (auto it = keyLines.find(upper); it != keyLines.end()) {
      lines[it->second] = std::move(keyLine);
    } else if (auto at = addedAt.find(upper); at != addedAt.end()) {
      added[at->second] = std::move(keyLine);
    } else {
      addedAt.emplace(upper, added.size());
      added.push_back(std::move(keyLine));
    }
  }
  if (added.empty()) return;
  if (start == lines.size()) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "[" + std::string(...).
    std::string header(1, '[');
    header.append(section.name).push_back(']');
    lines.push_back(std::move(header));
    lines.insert(lines.end(), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    return;
  }
  lines.insert(lines.begin() + static_cast<long>(lastKey) + 1,
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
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
  for (size_t s = 0; s < count; ++s) SetKeys(lines, sections[s]);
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

namespace {

int IntOf(const std::optional<std::string>& value, int defaultValue) {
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

std::string StringOf(const std::optional<std::string>& value, std::string_view defaultValue,
                     size_t bufferSize) {
  std::string result = value ? *value : std::string(defaultValue);
  size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  if (result.size() > limit) result.resize(limit);
  return result;
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
  return IntOf(LookUp(section, key, path), defaultValue);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path) {
  return StringOf(LookUp(section, key, path), defaultValue, bufferSize);
}

struct IniFile::Impl {
  std::string data;
  ValueIndex values;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const {
    if (section.find(']') != std::string_view::npos) return std::nullopt;  // no file has it
    auto it = values.find(IndexKey(Trim(section), Trim(key)));
    if (it == values.end()) return std::nullopt;
    return data.substr(it->second.first, it->second.second);
  }
};

IniFile::IniFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
  if (std::optional<std::string> data = ReadWholeFile(path, kMaxIniBytes)) {
    impl_->data = std::move(*data);
    impl_->values = IndexValues(impl_->data);
  }
}

IniFile::~IniFile() = default;

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  return IntOf(impl_->Find(section, key), defaultValue);
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue, size_t bufferSize) const {
  return StringOf(impl_->Find(section, key), defaultValue, bufferSize);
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
