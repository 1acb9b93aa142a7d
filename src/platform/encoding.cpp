#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace kb {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

enum Direction { kCp932ToUtf8, kCp932ToUtf32, kUtf8ToCp932, kDirections };

// One descriptor per thread and direction, opened on first use: iconv_open loads the CP932
// module and takes glibc's conversion lock, which a scan of ten thousand UTF-8 charts, one
// call per line on every core, would otherwise wait on most of the time.
struct Descriptors {
  iconv_t cd[kDirections] = {kNoDescriptor, kNoDescriptor, kNoDescriptor};
  ~Descriptors() {
    for (iconv_t d : cd)
      if (d != kNoDescriptor) iconv_close(d);
  }
};

// The thread's descriptor, in its initial state; kNoDescriptor when iconv lacks the pair.
iconv_t Descriptor(Direction direction, const char* to, const char* from) {
  thread_local Descriptors descriptors;
  iconv_t& cd = descriptors.cd[direction];
  if (cd == kNoDescriptor) {
    cd = iconv_open(to, from);
  } else {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return cd;
}

// Bytes below 0x80 are the same characters in CP932 and UTF-8: most lines of a chart need
// no conversion at all.
bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Converts with iconv, replacing what cannot be converted. The replacement is written in the
// target encoding by the caller-supplied bytes.
// skipOnError 0 means: step over one whole UTF-8 character.
std::string Convert(Direction direction, const char* to, const char* from, std::string_view in,
                    std::string_view replacement, size_t skipOnError) {
  std::string out;
  iconv_t cd = Descriptor(direction, to, from);
  if (cd == kNoDescriptor) return out;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[1024];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or incomplete input: replace and step over the offending unit.
      out.append(replacement);
      size_t skip = skipOnError;
      if (skip == 0) {
        skip = 1;
        while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
      }
      if (skip > srcLeft) skip = srcLeft;
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  return Convert(kCp932ToUtf8, "UTF-8", "CP932", cp932, "\xEF\xBF\xBD", 1);
}

std::u32string Cp932ToUtf32(std::string_view cp932) {
  if (IsAscii(cp932)) return std::u32string(cp932.begin(), cp932.end());
  const char32_t replacement = 0xFFFD;
  std::string bytes = Convert(kCp932ToUtf32, "UTF-32LE", "CP932", cp932,
                              std::string_view(reinterpret_cast<const char*>(&replacement), 4), 1);
  std::u32string out(bytes.size() / 4, U'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * i);
    out[i] = static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                   (static_cast<uint32_t>(b[3]) << 24));
  }
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert(kUtf8ToCp932, "CP932", "UTF-8", utf8, "?", 0);
}

std::string_view Cp932Truncate(std::string_view cp932, size_t maxBytes) {
  if (cp932.size() <= maxBytes) return cp932;
  size_t i = 0;
  while (i < maxBytes) {
    size_t len = Cp932CharLength(static_cast<unsigned char>(cp932[i]));
    if (i + len > maxBytes) break;
    i += len;
  }
  return cp932.substr(0, i);
}

}  // namespace kb
