#include "platform/ini.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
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

// What Trim removes at the end: blanks, and the CR of a CRLF line.
constexpr std::array<bool, 256> kTrailing = [] {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table['\r'] = true;
  return table;
}();

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && kTrailing[static_cast<unsigned char>(s.back())]) s.remove_suffix(1);
  return s;
}

// Calls visit(line) for each line of the text, without its "\n" or "\r\n"; a last line
// without an end counts, an end at the very end adds no empty line.
template <typename Visit>
void ForEachLine(std::string_view data, Visit visit) {
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
    start = end + 1;
  }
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

// Eight bytes at once with their ASCII small letters made capital: settings are looked up key
// by key, a hundred per file, and keys are folded, hashed and compared a word at a time, not a
// byte at a time. No byte's sum carries into the next, and a
// byte of 0x80 or above is never a letter.
constexpr uint64_t kByteOnes = 0x0101010101010101ull;
uint64_t UpperWord(uint64_t x) {
  const uint64_t low = x & (0x7f * kByteOnes);
  const uint64_t atLeastA = low + (0x80 - 'a') * kByteOnes;
  const uint64_t pastZ = low + (0x80 - 'z' - 1) * kByteOnes;
  const uint64_t letters = atLeastA & ~pastZ & ~x & (0x80 * kByteOnes);
  return x ^ (letters >> 2);
}

uint64_t WordAt(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The last bytes of a text shorter than a word, zero-filled: a key's end is folded, hashed
// and compared in one step too.
uint64_t PartWordAt(const char* at, size_t size) {
  uint64_t word = 0;
  if (size) std::memcpy(&word, at, size);
  return word;
}

// Copies s to out in ASCII upper case.
char* UpperCopy(std::string_view s, char* out) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    const uint64_t word = UpperWord(WordAt(s.data() + i));
    std::memcpy(out + i, &word, sizeof word);
  }
  if (const size_t rest = s.size() - i) {
    const uint64_t word = UpperWord(PartWordAt(s.data() + i, rest));
    std::memcpy(out + i, &word, rest);
  }
  return out + s.size();
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8)
    if (UpperWord(WordAt(a.data() + i)) != UpperWord(WordAt(b.data() + i))) return false;
  const size_t rest = a.size() - i;
  return UpperWord(PartWordAt(a.data() + i, rest)) == UpperWord(PartWordAt(b.data() + i, rest));
}

// A hash of the ASCII upper case of s (FNV-1a over its words, the last one zero-filled).
size_t HashNoCase(std::string_view s) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h = 14695981039346656037ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) h = (h ^ UpperWord(WordAt(s.data() + i))) * kPrime;
  h = (h ^ UpperWord(PartWordAt(s.data() + i, s.size() - i))) * kPrime;
  return static_cast<size_t>(h ^ (h >> 29));
}

// A section and key as lookups compare them: ASCII upper case, joined by ']', which no
// section name holds (its line ends the name there). Made in place in `out`, whose length is
// set once: a layout load makes hundreds of these.
void FillIndexKey(std::string_view section, std::string_view key, char* out) {
  out = UpperCopy(section, out);
  *out++ = ']';
  UpperCopy(key, out);
}

std::string IndexKey(std::string_view section, std::string_view key) {
  std::string out(section.size() + 1 + key.size(), ']');
  FillIndexKey(section, key, out.data());
  return out;
}

// The lookup form of a section and key, made on the stack when it is short (every key of the
// game's files is): a lookup then takes nothing from the allocator.
class LookupKey {
 public:
  LookupKey(std::string_view section, std::string_view key) {
    const size_t size = section.size() + 1 + key.size();
    char* at = short_;
    if (size > sizeof short_) {
      long_.resize(size);
      at = long_.data();
    }
    FillIndexKey(section, key, at);
    view_ = std::string_view(at, size);
  }
  LookupKey(const LookupKey&) = delete;
  LookupKey& operator=(const LookupKey&) = delete;
  std::string_view view() const { return view_; }

 private:
  char short_[128];
  std::string long_;
  std::string_view view_;
};

// Looked up by a string_view of the key's form, with the same hash as the stored strings.
struct IndexHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Where each section's key first holds a value, as offsets into the file's text (a key before
// any section line belongs to none), and which lengths (modulo 64) the lookup forms have: a
// key of another length is missing without being made.
struct ValueIndex {
  std::unordered_map<std::string, std::pair<size_t, size_t>, IndexHash, std::equal_to<>> places;
  uint64_t lengths = 0;

  void emplace(std::string key, std::pair<size_t, size_t> place) {
    lengths |= uint64_t{1} << (key.size() % 64);
    places.emplace(std::move(key), place);
  }
};

ValueIndex IndexValues(std::string_view data) {
  ValueIndex index;
  std::optional<std::string_view> section;
  ForEachLine(data, [&](std::string_view line) {
    if (auto name = SectionName(line)) {
      section = name;
      return;
    }
    if (!section) return;
    auto kv = KeyValue(line);
    if (!kv) return;
    const size_t at = static_cast<size_t>(kv->second.data() - data.data());
    index.emplace(IndexKey(*section, kv->first), std::make_pair(at, kv->second.size()));
  });
  return index;
}

// The value's place in the text, or nullopt: a section name holding ']' is in no file.
std::optional<std::pair<size_t, size_t>> Place(const ValueIndex& values, std::string_view section,
                                               std::string_view key) {
  if (values.places.empty() || section.find(']') != std::string_view::npos) return std::nullopt;
  section = Trim(section);
  key = Trim(key);
  if (!(values.lengths >> ((section.size() + 1 + key.size()) % 64) & 1)) return std::nullopt;
  const LookupKey wanted(section, key);
  auto it = values.places.find(wanted.view());
  if (it == values.places.end()) return std::nullopt;
  return it->second;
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
  std::lock_guard<std::mutex> lock(mutex);
  if (!(cache.path == path && cache.size == st.st_size && cache.inode == st.st_ino &&
        cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec)) {
    std::optional<std::string> data = ReadWholeFile(path, kMaxIniBytes);
    if (!data) return std::nullopt;
    if (static_cast<off_t>(data->size()) != st.st_size) {
      // Changing as it is read, or cut at the size limit: looked up once, not kept.
      const auto place = Place(IndexValues(*data), section, key);
      if (!place) return std::nullopt;
      return data->substr(place->first, place->second);
    }
    cache = CachedFile{path, st.st_size, st.st_mtim, st.st_ino, std::move(*data), {}};
    cache.values = IndexValues(cache.data);
  }
  const auto place = Place(cache.values, section, key);
  if (!place) return std::nullopt;
  return cache.data.substr(place->first, place->second);
}

// A line of the text being written: a piece of the file as read, of the lines made for it, or
// an entry's "key=value", which is joined only when the file is (most lines a write adds are
// never looked at before). Pieces are kept as offsets, so the made text may grow while lines
// point into it.
struct Line {
  enum Kind : uint8_t { Read, Made, Entry } kind = Read;
  bool plain = false;  // known to be no section line: its first non-blank byte is not '['
  size_t at = 0;       // Read, Made: offset of the text
  size_t size = 0;
  const IniKeyValue* entry = nullptr;
};

bool StartsSection(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  return first != std::string_view::npos && text[first] == '[';
}

// The lines of a file being written and the text they are cut from. Whether a line read or
// given is a section line is settled once, not at every section's search.
struct Lines {
  std::string_view read;
  std::string made;
  std::vector<Line> lines;

  static Line ReadLine(std::string_view text, size_t at) {
    return {Line::Read, !StartsSection(text), at, text.size()};
  }
  // An entry line is a section line only when its key starts as one.
  static Line EntryLine(const IniKeyValue& entry) {
    return {Line::Entry, !StartsSection(entry.key), 0, entry.key.size() + 1 + entry.value.size(),
            &entry};
  }
  Line Make(std::string_view a, std::string_view b, std::string_view c) {
    const Line line{Line::Made, false, made.size(), a.size() + b.size() + c.size()};
    made.append(a).append(b).append(c);
    return line;
  }
  // The text of a line, an entry's joined now.
  std::string_view Text(Line& line) {
    if (line.kind == Line::Entry) {
      const bool plain = line.plain;
      line = Make(line.entry->key, "=", line.entry->value);
      line.plain = plain;
    }
    return std::string_view(line.kind == Line::Made ? made : read).substr(line.at, line.size);
  }
  // As SectionName of its text.
  std::optional<std::string_view> SectionOf(Line& line) {
    if (line.plain) return std::nullopt;
    return SectionName(Text(line));
  }
  // As the key of KeyValue of its text; an entry's line splits at the '=' after its key unless
  // the key holds one.
  std::optional<std::string_view> KeyOf(Line& line) {
    if (line.kind == Line::Entry && line.entry->key.find('=') == std::string_view::npos)
      return Trim(line.entry->key);
    auto kv = KeyValue(Text(line));
    if (!kv) return std::nullopt;
    return kv->first;
  }
};

// One section's keys to write, as the caller holds them.
using SectionKeys = IniSectionView;

// The keys of a section, each once in the order first given, with the entry whose value it
// takes (a key given twice keeps its last value) and the file line that holds it. Found by an
// open-addressing table of the upper-case trimmed keys: no string is made per key.
class KeyTable {
 public:
  struct Key {
    std::string_view name;  // trimmed
    size_t last;            // the entry that gives its value
    size_t line;            // its first line in the section, or npos
  };

  KeyTable(const IniKeyValue* entries, size_t count) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, kEmpty);
    keys_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const std::string_view name = Trim(entries[i].key);
      size_t& slot = Slot(name);
      if (slot == kEmpty) {
        slot = keys_.size();
        keys_.push_back({name, i, std::string_view::npos});
      } else {
        keys_[slot].last = i;
      }
    }
  }

  // A key line of the section: the first one of a key is where its value goes.
  void Match(std::string_view name, size_t line) {
    const size_t slot = Slot(name);
    if (slot != kEmpty && keys_[slot].line == std::string_view::npos) keys_[slot].line = line;
  }

  const std::vector<Key>& keys() const { return keys_; }

 private:
  static constexpr size_t kEmpty = ~size_t{0};

  // The slot holding the key, or the empty one where it would go.
  size_t& Slot(std::string_view name) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = HashNoCase(name) & mask;; at = (at + 1) & mask) {
      size_t& slot = slots_[at];
      if (slot == kEmpty || EqualNoCase(keys_[slot].name, name)) return slot;
    }
  }

  std::vector<size_t> slots_;
  std::vector<Key> keys_;
};

// Replaces or adds the section's keys in the lines of a file, keeping every other line as it
// was: a key the section holds has its first line replaced, the others follow the section's
// last key line in the given order, and a section the file lacks is added at its end. The
// section's lines are scanned once, so a section of a hundred keys is not scanned a hundred
// times.
void SetKeys(Lines& file, const SectionKeys& section) {
  std::vector<Line>& lines = file.lines;
  const std::string_view name = Trim(section.name);
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    auto found = file.SectionOf(lines[i]);
    if (found && EqualNoCase(*found, name)) {
      start = i;
      break;
    }
  }
  KeyTable table(section.entries, section.count);
  size_t lastKey = start;
  for (size_t i = start + 1; i < lines.size(); ++i) {
    if (file.SectionOf(lines[i])) break;
    auto key = file.KeyOf(lines[i]);
    if (!key) continue;
    table.Match(*key, i);
    lastKey = i;
  }
  std::vector<Line> added;
  for (const KeyTable::Key& key : table.keys()) {
    const Line line = Lines::EntryLine(section.entries[key.last]);
    if (key.line != std::string_view::npos) {
      lines[key.line] = line;
    } else {
      added.push_back(line);
    }
  }
  if (added.empty()) return;
  if (start == lines.size()) {
    lines.push_back(file.Make("[", section.name, "]"));
    lines.insert(lines.end(), added.begin(), added.end());
    return;
  }
  lines.insert(lines.begin() + static_cast<long>(lastKey) + 1, added.begin(), added.end());
}

// The lines joined, each ended by CRLF; sized once and copied in.
char* CopyOut(std::string_view text, char* at) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

std::string Joined(const Lines& file) {
  size_t size = 0;
  for (const Line& line : file.lines) size += line.size + 2;
  std::string out(size, '\0');
  char* at = out.data();
  for (const Line& line : file.lines) {
    if (line.kind == Line::Entry) {
      at = CopyOut(line.entry->key, at);
      *at++ = '=';
      at = CopyOut(line.entry->value, at);
    } else {
      at = CopyOut(std::string_view(line.kind == Line::Made ? file.made : file.read)
                       .substr(line.at, line.size),
                   at);
    }
    *at++ = '\r';
    *at++ = '\n';
  }
  return out;
}

// One replacement of the file with the sections' keys set; a file that would come out as it
// is stays untouched (not replaced, its time kept), so a start that changes nothing writes
// nothing.
bool WriteSections(const SectionKeys* sections, size_t count, const std::string& path,
                   std::optional<std::string_view> known = std::nullopt) {
  std::optional<std::string> readNow;
  if (!known) {
    readNow = ReadWholeFile(path, kMaxIniBytes);
    // There but unreadable: replacing it would lose its other keys.
    if (!readNow && FileExists(path)) return false;
    if (readNow) known = *readNow;
  }
  const std::optional<std::string_view> data = known;
  Lines file;
  // Room for every line read and every line the sections may add: no vector growth on the way.
  size_t room = count;
  for (size_t s = 0; s < count; ++s) room += sections[s].count;
  if (data) {
    for (size_t at = data->find('\n'); at != std::string_view::npos; at = data->find('\n', at + 1))
      ++room;
    ++room;  // a last line without an end
  }
  file.lines.reserve(room);
  if (data) {
    file.read = *data;
    ForEachLine(file.read, [&](std::string_view line) {
      file.lines.push_back(
          Lines::ReadLine(line, static_cast<size_t>(line.data() - file.read.data())));
    });
  }
  for (size_t s = 0; s < count; ++s) SetKeys(file, sections[s]);
  const std::string out = Joined(file);
  if (data && *data == out) return true;  // read already: no second read to compare
  return WriteFileAtomic(path, out);
}

}  // namespace

namespace {

int IntOf(std::optional<std::string_view> value, int defaultValue) {
  if (!value || value->empty()) return defaultValue;
  const std::string_view v = *value;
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

std::string StringOf(std::optional<std::string_view> value, std::string_view defaultValue,
                     size_t bufferSize) {
  const size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  return std::string(value.value_or(defaultValue).substr(0, limit));
}

std::optional<std::string_view> ViewOf(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return std::string_view(*value);
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
  return IntOf(ViewOf(LookUp(section, key, path)), defaultValue);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path) {
  return StringOf(ViewOf(LookUp(section, key, path)), defaultValue, bufferSize);
}

namespace {

// What tells a file apart from the one read: a replacement is another inode, a change in place
// another size or time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  struct timespec mtime {};
  struct timespec ctime {};
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

}  // namespace

struct IniFile::Impl {
  std::string data;
  ValueIndex values;
  std::string path;                      // where the text was read, while it is known whole
  std::optional<FileIdentity> identity;  // the file's as it was before the read
  // A view into the text this file keeps: the value is copied only where a string is asked
  // for.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const {
    const auto place = Place(values, section, key);
    if (!place) return std::nullopt;
    return std::string_view(data).substr(place->first, place->second);
  }
};

IniFile::IniFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
  // Taken before the read: a change during it then shows as another identity at the write.
  std::optional<FileIdentity> identity = IdentityOf(path);
  if (std::optional<std::string> data = ReadWholeFile(path, kMaxIniBytes)) {
    impl_->data = std::move(*data);
    impl_->values = IndexValues(impl_->data);
    if (identity && identity->size == static_cast<off_t>(impl_->data.size())) {
      impl_->path = path;
      impl_->identity = identity;
    }
  }
}

std::optional<std::string_view> IniFile::TextIfUnchanged(const std::string& path) const {
  if (!impl_->identity || path != impl_->path || IdentityOf(path) != impl_->identity)
    return std::nullopt;
  return std::string_view(impl_->data);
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
  const IniKeyValue entry{key, value};
  const SectionKeys keys{section, &entry, 1};
  return WriteSections(&keys, 1, path);
}

namespace {

std::vector<IniKeyValue> ViewsOf(const IniEntry* entries, size_t count) {
  std::vector<IniKeyValue> views;
  views.reserve(count);
  for (size_t i = 0; i < count; ++i) views.push_back({entries[i].key, entries[i].value});
  return views;
}

}  // namespace

bool WritePrivateProfileSection(std::string_view section, const IniEntry* entries, size_t count,
                                const std::string& path) {
  const std::vector<IniKeyValue> views = ViewsOf(entries, count);
  const SectionKeys keys{section, views.data(), views.size()};
  return WriteSections(&keys, 1, path);
}

bool WritePrivateProfileSections(const IniSection* sections, size_t count,
                                 const std::string& path) {
  std::vector<std::vector<IniKeyValue>> views;
  std::vector<SectionKeys> keys;
  views.reserve(count);
  keys.reserve(count);
  for (size_t s = 0; s < count; ++s) {
    views.push_back(ViewsOf(sections[s].entries.data(), sections[s].entries.size()));
    keys.push_back({sections[s].name, views.back().data(), views.back().size()});
  }
  return WriteSections(keys.data(), keys.size(), path);
}

bool WritePrivateProfileSections(const IniSectionView* sections, size_t count,
                                 const std::string& path, const IniFile& read) {
  return WriteSections(sections, count, path, read.TextIfUnchanged(path));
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
