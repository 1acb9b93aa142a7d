// Writing settings files: the keys given are set in the text read, every other line kept.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/ini_text.h"

namespace kb {
namespace {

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
