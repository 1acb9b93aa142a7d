// Text scanning shared by the chart reader and the song header scan: the file's lines as the
// reader sees them and the number formats of the header keys and commands.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

// Longest line the reader takes in one piece; a longer line continues as the next line.
constexpr size_t kChartLineBytes = 511;

// Views into the file's bytes, or into the converted text its ChartText holds.
struct ChartLine {
  std::string_view text;      // CP932, without its line end, cut at the first NUL byte
  std::string_view original;  // the file's own bytes (UTF-8 in a UTF-8 file), for file names
};

struct ChartText {
  bool utf8 = false;  // the file was read as UTF-8
  std::vector<ChartLine> lines;
  std::vector<char> converted;  // a vector keeps its buffer when moved, so the views stay valid
};

// Splits file bytes into lines. LF, CR LF and a lone CR end a line; the last line needs no
// line end. A file that starts with the UTF-8 byte-order mark, or is valid UTF-8 holding
// non-ASCII bytes, is converted to CP932 ('?' for characters without a CP932 form); any other
// file is taken as CP932. Lines are then cut into pieces of at most maxBytes bytes. The lines
// view fileBytes, which must outlive the result.
ChartText SplitChartLines(std::string_view fileBytes, size_t maxBytes = kChartLineBytes);

// True when the bytes are well-formed UTF-8 and hold at least one non-ASCII byte.
bool LooksLikeUtf8(std::string_view bytes);

// "%u": optional blanks, an optional sign, decimal digits; nullopt when no digit follows.
// A minus sign negates modulo 2^32; overlong numbers saturate.
std::optional<uint32_t> ScanUnsigned(std::string_view text);
// "%lf" with an optional field width (0 = none) counted after the leading blanks: decimal
// digits with an optional point and exponent. nullopt when nothing parses or the value is not
// finite. consumed (when given) receives the characters read, blanks included.
std::optional<double> ScanDouble(std::string_view text, size_t width = 0,
                                 size_t* consumed = nullptr);

// Double to int32, truncating toward zero; NaN gives 0 and out-of-range values the nearest
// limit, so no conversion is ever undefined. Inline: every note time passes through it.
inline int32_t TruncToI32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// A decimal digit in the C locale (never a CP932 lead or trail byte).
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether text at pos starts with any of the words.
bool StartsWithAt(std::string_view text, size_t pos, std::string_view word);

}  // namespace kb
