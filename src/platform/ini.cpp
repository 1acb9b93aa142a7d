#include "platform/ini.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/ini_text.h"

namespace kb {
namespace {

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

}  // namespace kb
