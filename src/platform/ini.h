// INI profile files: the reading and writing rules every settings file of the game relies on.
// Section lines hold the name in square brackets, key lines key "=" value. Section and key
// names match without regard to ASCII case, with blanks around them ignored. Bytes are never
// transcoded: CP932 values pass through as they are.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

// A value formatted as printf does, at whatever length it needs (INI values are written with
// the C formats of the files they belong to).
std::string FormatIniValue(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The default when the key is absent; otherwise the value's leading decimal number (optional
// sign), 0 for text that is not a number. An empty value counts as absent.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path);

// The default when the key is absent; otherwise the value with surrounding blanks removed,
// cut to bufferSize - 1 bytes (never splitting more than the byte count says).
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path);

// A file read once for a run of lookups (a settings table of a hundred keys), by the same
// rules as the two readers above; a missing or unreadable file gives every default.
class IniFile {
 public:
  explicit IniFile(const std::string& path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, size_t bufferSize) const;
  // The text read, when it was read from `path` and the file there is still as it was then
  // (same device, inode, size, modification and change times); nullopt otherwise.
  std::optional<std::string_view> TextIfUnchanged(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Creates the file, the section and the key as needed and replaces the value. The file is
// replaced atomically (written beside it, then renamed over it). False when it can't be
// written; the old file is then left as it was.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

// Several keys of one section written in one replacement of the file, in the given order.
// Every write leaves a file whose content would not change as it is.
struct IniEntry {
  std::string key;
  std::string value;
};
bool WritePrivateProfileSection(std::string_view section, const IniEntry* entries, size_t count,
                                const std::string& path);

// Several sections in one replacement, so no crash can leave one written without the others.
struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;
};
bool WritePrivateProfileSections(const IniSection* sections, size_t count, const std::string& path);

// Keys and values the caller keeps alive while they are written: a load writing a hundred
// keys copies none of their names.
struct IniKeyValue {
  std::string_view key;
  std::string_view value;
};
struct IniSectionView {
  std::string_view name;
  const IniKeyValue* entries;
  size_t count;
};
// The same after a load read the file into `read`: while the file is as it was read, the text
// read then is used instead of reading the file a second time.
bool WritePrivateProfileSections(const IniSectionView* sections, size_t count,
                                 const std::string& path, const IniFile& read);

}  // namespace kb
