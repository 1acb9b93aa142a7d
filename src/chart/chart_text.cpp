#include "chart/chart_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/encoding.h"

namespace kb {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Continuation bytes of a well-formed UTF-8 sequence starting with lead; 0 for ASCII, -1 for
// a byte that cannot start one.
int Utf8Tail(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// The first index from `from` on whose byte is not ASCII (or the end), eight bytes at a time.
size_t SkipAscii(std::string_view bytes, size_t from) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  // Whole ASCII stretches 32 bytes at a time; the stretch holding a high byte goes by words.
  while (from + 32 <= bytes.size()) {
    uint64_t words[4];
    std::memcpy(words, bytes.data() + from, 32);
    if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) break;
    from += 32;
  }
  while (from + 8 <= bytes.size()) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + from, 8);
    if (word & kHighBits) break;
    from += 8;
  }
  while (from < bytes.size() && static_cast<unsigned char>(bytes[from]) < 0x80) ++from;
  return from;
}

// How many LF bytes there are, 16 at a time: each matching byte takes one from a byte counter,
// and 255 rounds later the counters are summed before any can wrap.
size_t CountLineFeeds(std::string_view bytes) {
  size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  while (i + 16 <= bytes.size()) {
    __m128i counters = zero;
    for (int round = 0; round < 255 && i + 16 <= bytes.size(); ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, lf));
    }
    const __m128i sums = _mm_sad_epu8(counters, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < bytes.size(); ++i) count += bytes[i] == '\n';
  return count;
}

// Where the line starting at `from` ends: its first LF or CR, or the end. The next of each is
// kept between calls, so the file is searched once for either byte, with memchr.
class LineEnds {
 public:
  explicit LineEnds(std::string_view bytes) : bytes_(bytes) {}
  size_t From(size_t from) {
    if (from > nextLf_ || nextLf_ == kUnknown) nextLf_ = Find('\n', from);
    if (from > nextCr_ || nextCr_ == kUnknown) nextCr_ = Find('\r', from);
    return std::min(nextLf_, nextCr_);
  }

 private:
  static constexpr size_t kUnknown = static_cast<size_t>(-1);
  size_t Find(char c, size_t from) const {
    if (from >= bytes_.size()) return bytes_.size();
    const void* at = std::memchr(bytes_.data() + from, c, bytes_.size() - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - bytes_.data()) : bytes_.size();
  }
  std::string_view bytes_;
  size_t nextLf_ = kUnknown, nextCr_ = kUnknown;
};

struct Piece {
  size_t textBegin, textLength;  // into the bytes, or into the converted text
  std::string_view original;
};

std::string_view CutAtNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

void AppendPieces(std::string_view text, size_t base, std::string_view original, size_t maxBytes,
                  std::vector<Piece>& out) {
  text = CutAtNul(text);
  if (maxBytes == 0) maxBytes = 1;
  size_t pos = 0;
  do {
    const size_t length = std::min(maxBytes, text.size() - pos);
    // The original bytes follow the first piece only; later pieces keep their CP932 text.
    out.push_back({base + pos, length, pos == 0 ? original : std::string_view()});
    pos += maxBytes;
  } while (pos < text.size());
}

// The same cut as AppendPieces, for a line that is its own CP932 text and whose first NUL
// byte is known: the lines view the file's bytes at once.
void AppendLines(std::string_view raw, size_t nul, size_t maxBytes, std::vector<ChartLine>& out) {
  const std::string_view text = raw.substr(0, nul);
  if (maxBytes == 0) maxBytes = 1;
  if (text.size() <= maxBytes) {
    out.push_back({text, raw});
    return;
  }
  for (size_t pos = 0; pos < text.size(); pos += maxBytes) {
    const std::string_view piece = text.substr(pos, maxBytes);
    out.push_back({piece, pos == 0 ? raw : piece});
  }
}

// Bit k is set when byte k of the (at most 64) bytes from `at` is an LF, a CR or a NUL.
uint64_t BreakMask(std::string_view bytes, size_t at) {
  const char* p = bytes.data() + at;
  const size_t n = std::min<size_t>(64, bytes.size() - at);
#if defined(__SSE2__)
  if (n == 64) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                       _mm_cmpeq_epi8(v, zero));
      mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hit))} << (16 * k);
    }
    return mask;
  }
#endif
  uint64_t mask = 0;
  for (size_t k = 0; k < n; ++k) {
    if (p[k] == '\n' || p[k] == '\r' || p[k] == '\0') mask |= uint64_t{1} << k;
  }
  return mask;
}

// The lines of a file taken as CP932. Chart lines are short, so their ends are found 64 bytes
// at a time rather than by a search per line.
void SplitCp932Lines(std::string_view bytes, size_t maxBytes, std::vector<ChartLine>& out) {
  constexpr size_t kNone = std::string_view::npos;
  size_t start = 0;    // of the line being read
  size_t nul = kNone;  // its first NUL byte
  for (size_t block = 0; block < bytes.size(); block += 64) {
    for (uint64_t mask = BreakMask(bytes, block); mask != 0; mask &= mask - 1) {
      const size_t at = block + static_cast<size_t>(std::countr_zero(mask));
      if (at < start) continue;  // the LF of a CR LF
      if (bytes[at] == '\0') {
        if (nul == kNone) nul = at;
        continue;
      }
      AppendLines(bytes.substr(start, at - start), nul == kNone ? kNone : nul - start, maxBytes,
                  out);
      start = at + 1;
      if (bytes[at] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
      nul = kNone;
    }
  }
  if (start < bytes.size()) {
    AppendLines(bytes.substr(start), nul == kNone ? kNone : nul - start, maxBytes, out);
  }
}

// A line without bytes above 0x7F is the same in both encodings and is copied as it is.
void AppendUtf8AsCp932(std::string_view utf8, std::vector<char>& out) {
  unsigned char any = 0;
  for (char c : utf8) any |= static_cast<unsigned char>(c);
  if (any < 0x80) {
    out.insert(out.end(), utf8.begin(), utf8.end());
    return;
  }
  const std::string cp932 = Utf8ToCp932(utf8);
  out.insert(out.end(), cp932.begin(), cp932.end());
}

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) {
  bool nonAscii = false;
  for (size_t i = 0; i < bytes.size();) {
    // A chart is mostly ASCII: eight such bytes at a time.
    i = SkipAscii(bytes, i);
    if (i >= bytes.size()) break;
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const int tail = Utf8Tail(lead);
    if (tail < 0) return false;
    if (tail > 0) {
      if (bytes.size() - i <= static_cast<size_t>(tail)) return false;  // cut short
      const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
      if (lead == 0xE0 && second < 0xA0) return false;  // overlong
      if (lead == 0xED && second > 0x9F) return false;  // surrogates
      if (lead == 0xF0 && second < 0x90) return false;  // overlong
      if (lead == 0xF4 && second > 0x8F) return false;  // above U+10FFFF
      for (int k = 1; k <= tail; ++k) {
        if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
      }
      nonAscii = true;
    }
    i += static_cast<size_t>(tail) + 1;
  }
  return nonAscii;
}

ChartText SplitChartLines(std::string_view bytes, size_t maxBytes) {
  ChartText result;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    result.utf8 = true;
  } else {
    result.utf8 = LooksLikeUtf8(bytes);
  }
  const size_t lineCount = CountLineFeeds(bytes) + 1;
  result.lines.reserve(lineCount);
  if (!result.utf8) {
    SplitCp932Lines(bytes, maxBytes, result.lines);
    return result;
  }
  // CP932 is never longer than the UTF-8 it comes from, so the converted text is written in
  // place, without growing; the lines view it only once it is complete.
  std::vector<char>& converted = result.converted;
  converted.reserve(bytes.size());
  std::vector<Piece> pieces;
  pieces.reserve(lineCount);
  LineEnds lineEnds(bytes);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = lineEnds.From(start);
    const std::string_view raw = bytes.substr(start, end - start);
    const size_t base = converted.size();
    AppendUtf8AsCp932(raw, converted);
    AppendPieces(std::string_view(converted.data() + base, converted.size() - base), base, raw,
                 maxBytes, pieces);
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
        bytes[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  const std::string_view source(converted.data(), converted.size());
  for (const Piece& piece : pieces) {
    const std::string_view text = source.substr(piece.textBegin, piece.textLength);
    result.lines.push_back({text, piece.original.data() ? piece.original : text});
  }
  return result;
}

std::optional<uint32_t> ScanUnsigned(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > std::numeric_limits<uint32_t>::max()) value = std::numeric_limits<uint32_t>::max();
  }
  uint32_t result = static_cast<uint32_t>(value);
  if (negative) result = 0u - result;
  return result;
}

std::optional<double> ScanDouble(std::string_view text, size_t width, size_t* consumed) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::string_view field = text.substr(i);
  if (width > 0 && field.size() > width) field = field.substr(0, width);
  size_t n = 0;
  if (n < field.size() && (field[n] == '+' || field[n] == '-')) ++n;
  size_t digits = 0;
  while (n < field.size() && IsDigit(field[n])) ++n, ++digits;
  if (n < field.size() && field[n] == '.') {
    ++n;
    while (n < field.size() && IsDigit(field[n])) ++n, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (n < field.size() && (field[n] == 'e' || field[n] == 'E')) {
    size_t e = n + 1;
    if (e < field.size() && (field[e] == '+' || field[e] == '-')) ++e;
    if (e < field.size() && IsDigit(field[e])) {
      while (e < field.size() && IsDigit(field[e])) ++e;
      n = e;
    }
  }
  if (consumed) *consumed = i + n;
  const std::string number(field.substr(0, n));
  const double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

bool StartsWithAt(std::string_view text, size_t pos, std::string_view word) {
  return pos <= text.size() && text.substr(pos).substr(0, word.size()) == word;
}

}  // namespace kb
