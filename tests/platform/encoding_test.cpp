#include "platform/encoding.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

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
