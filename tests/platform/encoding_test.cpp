#include "platform/encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace kb {
namespace {

// The conversion as done with a fresh iconv descriptor for every call: what the converters
// must keep giving byte for byte, whatever they reuse between calls.
std::string FreshIconv(const char* to, const char* from, std::string_view in,
                       std::string_view replacement, bool skipUtf8Character) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no descriptor)";
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[1024];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    out.append(replacement);
    size_t skip = 1;
    if (skipUtf8Character)
      while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
    skip = std::min(skip, srcLeft);
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

std::string FreshCp932ToUtf8(std::string_view in) {
  return FreshIconv("UTF-8", "CP932", in, "\xEF\xBF\xBD", false);
}
std::string FreshUtf8ToCp932(std::string_view in) {
  return FreshIconv("CP932", "UTF-8", in, "?", true);
}
// UTF-32LE bytes, as Cp932ToUtf32's characters are laid out in memory here.
std::string FreshCp932ToUtf32Bytes(std::string_view in) {
  return FreshIconv("UTF-32LE", "CP932", in, std::string_view("\xFD\xFF\x00\x00", 4), false);
}
std::string LittleEndianBytes(const std::u32string& text) {
  std::string out;
  for (char32_t c : text)
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((c >> shift) & 0xFF);
  return out;
}

std::string Utf8Of(char32_t c) {  // also writes surrogates, which are invalid UTF-8
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Every single byte and every two-byte unit, valid CP932 or not, each in a call of its own.
TEST(EncodingTest, EveryCp932CodeConvertsAsAFreshIconvDoes) {
  std::vector<std::string> codes;
  for (int b = 0; b < 256; ++b) codes.push_back(std::string(1, static_cast<char>(b)));
  for (int u = 0; u < 65536; ++u)
    codes.push_back({static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)});
  int mismatches = 0;
  for (const std::string& code : codes) {
    const bool same = Cp932ToUtf8(code) == FreshCp932ToUtf8(code) &&
                      LittleEndianBytes(Cp932ToUtf32(code)) == FreshCp932ToUtf32Bytes(code);
    if (!same && ++mismatches <= 5) ADD_FAILURE() << "CP932 code " << testing::PrintToString(code);
  }
  EXPECT_EQ(mismatches, 0);
}

// Every character of the basic plane (surrogates included, which are invalid UTF-8) and a
// sample of the planes above, each in a call of its own.
TEST(EncodingTest, EveryUnicodeCharacterConvertsAsAFreshIconvDoes) {
  int mismatches = 0;
  for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 251) {
    const std::string utf8 = Utf8Of(c);
    if (Utf8ToCp932(utf8) != FreshUtf8ToCp932(utf8) && ++mismatches <= 5)
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(mismatches, 0);
}

// Invalid and cut input, run one after another: a descriptor left in an error state by one
// call must not change the next one.
TEST(EncodingTest, InvalidInputConvertsAsAFreshIconvDoes) {
  const std::vector<std::string> utf8 = {
      "\xE6\x9B",                 // cut three-byte character at the end
      "a",                        // then plain text
      "\xE6\x9B\xB2",             // then the whole character
      "\x80\x80x",                // stray continuation bytes
      "\xC0\xAF",                 // overlong slash
      "\xED\xA0\x80z",            // a surrogate
      "\xF4\x90\x80\x80",         // above U+10FFFF
      "\xFE\xFF\xE3\x81\x82",     // never-valid bytes before a valid one
      "\xE3\x81\x82\xE3\x81",     // a valid character, then a cut one
      std::string(3000, '\xE3'),  // longer than any conversion buffer
      "\xE3\x81\x82" + std::string(2000, 'a') + "\xE3",
  };
  for (const std::string& text : utf8)
    EXPECT_EQ(Utf8ToCp932(text), FreshUtf8ToCp932(text)) << testing::PrintToString(text);
  const std::vector<std::string> cp932 = {
      "\x82",
      "a",
      "\x82\xa0",
      "\xa0\xa0\x82",
      "\x81\x7f\x82\xa0",
      "\xfd\xfe\xff",
      "\x85\x40",
      "\xeb\x40",
      std::string(3000, '\x82'),
      std::string(1001, '\xb1') + "\x82",
  };
  for (const std::string& text : cp932) {
    EXPECT_EQ(Cp932ToUtf8(text), FreshCp932ToUtf8(text)) << testing::PrintToString(text);
    EXPECT_EQ(LittleEndianBytes(Cp932ToUtf32(text)), FreshCp932ToUtf32Bytes(text))
        << testing::PrintToString(text);
  }
}

// The scan converts on every core at once: each thread keeps its own state.
TEST(EncodingTest, ThreadsConvertAtOnceWithoutDisturbingEachOther) {
  const std::string cp932 = "\x82\xd0\x82\xc6\x82\xc2\x82\xbe\x82\xaf\x82";  // cut at the end
  const std::string utf8 = "\xE6\x9B\xB2\xE5\x90\x8D\xF0\x9F\x98\x80!\xE6";
  const std::string wantUtf8 = FreshCp932ToUtf8(cp932);
  const std::string wantCp932 = FreshUtf8ToCp932(utf8);
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i)
        wrong[t] += (Cp932ToUtf8(cp932) != wantUtf8) + (Utf8ToCp932(utf8) != wantCp932);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(EncodingTest, Cp932RoundTripsAtTheBoundaries) {
  struct Case {
    const char* cp932;
    const char* utf8;
  } cases[] = {
      {"Korinbo", "Korinbo"}, {"\x82\xd0\x82\xc6\x82\xc2\x82\xbe\x82\xaf", "ひとつだけ"},
      {"\x81\x5b", "ー"},     {"\x81\x40", "\xE3\x80\x80"},  // full-width space
      {"\x87\x40", "①"},                                     // NEC special row
      {"\xb1", "ｱ"},                                         // half-width katakana
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
  }
}

TEST(EncodingTest, BadBytesAreReplacedNotDropped) {
  EXPECT_EQ(Cp932ToUtf8("a\x82"), "a\xEF\xBF\xBD");  // cut two-byte character
  EXPECT_EQ(Cp932ToUtf8("\xa0z"), "\xEF\xBF\xBDz");  // no such code
  EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80"
                        "b"),
            "a?b");  // emoji has no CP932 form
  EXPECT_EQ(Utf8ToCp932("\xff"), "?");
}

TEST(EncodingTest, Utf32ForGlyphLookup) {
  EXPECT_EQ(Cp932ToUtf32("A\x82\xa0"), std::u32string(U"Aあ"));
  EXPECT_EQ(Cp932ToUtf32(""), std::u32string());
}

TEST(EncodingTest, TruncateNeverSplitsACharacter) {
  const std::string s =
      "\x81\xa1\x81\xa1"
      "a";  // two full-width marks and a letter
  EXPECT_EQ(Cp932Truncate(s, 5), s);
  EXPECT_EQ(Cp932Truncate(s, 4), "\x81\xa1\x81\xa1");
  EXPECT_EQ(Cp932Truncate(s, 3), "\x81\xa1");
  EXPECT_EQ(Cp932Truncate(s, 1), "");
}

}  // namespace
}  // namespace kb
