// The text rules the settings reader and writer share: lines, sections, keys and their
// ASCII case folding. Internal linkage on purpose: each of the two files gets its own copy, so
// a build may instrument the reader's comparisons and not the writer's (the fuzz targets do).
// Inline, so the file that uses only some of them is not warned of the others.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace kb {
namespace {  // NOLINT(google-build-namespaces): see above

// Settings files are small; one this large is damaged and is read as far as this.
constexpr uint64_t kMaxIniBytes = 64ull << 20;

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// What Trim removes at the end: blanks, and the CR of a CRLF line.
constexpr std::array<bool, 256> kTrailing = [] {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table['\r'] = true;
  return table;
}();

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && kTrailing[static_cast<unsigned char>(s.back())]) s.remove_suffix(1);
  return s;
}

// Calls visit(line) for each line of the text, without its "\n" or "\r\n"; a last line
// without an end counts, an end at the very end adds no empty line.
template <typename Visit>
inline void ForEachLine(std::string_view data, Visit visit) {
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
inline std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) close = line.size();
  return Trim(line.substr(1, close - 1));
}

// Splits a key line; nullopt when the line has no '='.
inline std::optional<std::pair<std::string_view, std::string_view>> KeyValue(
    std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
}

// Eight bytes at once with their ASCII small letters made capital: settings are looked up key
// by key, a hundred per file, and keys are folded, hashed and compared a word at a time, not a
// byte at a time. No byte's sum carries into the next, and a
// byte of 0x80 or above is never a letter.
constexpr uint64_t kByteOnes = 0x0101010101010101ull;
inline uint64_t UpperWord(uint64_t x) {
  const uint64_t low = x & (0x7f * kByteOnes);
  const uint64_t atLeastA = low + (0x80 - 'a') * kByteOnes;
  const uint64_t pastZ = low + (0x80 - 'z' - 1) * kByteOnes;
  const uint64_t letters = atLeastA & ~pastZ & ~x & (0x80 * kByteOnes);
  return x ^ (letters >> 2);
}

inline uint64_t WordAt(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The last bytes of a text shorter than a word, zero-filled: a key's end is folded, hashed
// and compared in one step too.
inline uint64_t PartWordAt(const char* at, size_t size) {
  uint64_t word = 0;
  if (size) std::memcpy(&word, at, size);
  return word;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8)
    if (UpperWord(WordAt(a.data() + i)) != UpperWord(WordAt(b.data() + i))) return false;
  const size_t rest = a.size() - i;
  return UpperWord(PartWordAt(a.data() + i, rest)) == UpperWord(PartWordAt(b.data() + i, rest));
}

// A hash of the ASCII upper case of s (FNV-1a over its words, the last one zero-filled).
inline size_t HashNoCase(std::string_view s) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h = 14695981039346656037ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) h = (h ^ UpperWord(WordAt(s.data() + i))) * kPrime;
  h = (h ^ UpperWord(PartWordAt(s.data() + i, s.size() - i))) * kPrime;
  return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace
}  // namespace kb
