// The number formats and line splitting every reader pass relies on.
#include "chart/chart_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/encoding.h"

namespace kb {
namespace {

TEST(ChartText, ScanUnsigned) {
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"12", 12u},        {"  7x", 7u},         {"+5", 5u},          {"-1", 4294967295u},
      {"", std::nullopt}, {"x1", std::nullopt}, {"-", std::nullopt}, {"99999999999", 4294967295u},
      {"7.5", 7u},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ScanUnsigned(text), value) << text;
}

TEST(ChartText, ScanDoubleWithWidth) {
  EXPECT_EQ(ScanDouble("120"), 120.0);
  EXPECT_EQ(ScanDouble(" -1.5e1x"), -15.0);
  EXPECT_EQ(ScanDouble("123.456789", 8), 123.4567);
  EXPECT_EQ(ScanDouble(".5"), 0.5);
  EXPECT_EQ(ScanDouble("abc"), std::nullopt);
  EXPECT_EQ(ScanDouble("inf"), std::nullopt);
  EXPECT_EQ(ScanDouble("1e999"), std::nullopt);  // not finite
}

TEST(ChartText, TruncToI32NeverOverflows) {
  EXPECT_EQ(TruncToI32(-2.9), -2);
  EXPECT_EQ(TruncToI32(2.9), 2);
  EXPECT_EQ(TruncToI32(1e300), INT32_MAX);
  EXPECT_EQ(TruncToI32(-1e300), INT32_MIN);
  EXPECT_EQ(TruncToI32(std::nan("")), 0);
}

TEST(ChartText, SplitChartLines) {
  ChartText split = SplitChartLines("a\r\nb\rc\n\nd", 511);
  ASSERT_EQ(split.lines.size(), 5u);
  EXPECT_EQ(split.lines[0].text, "a");
  EXPECT_EQ(split.lines[1].text, "b");
  EXPECT_EQ(split.lines[2].text, "c");
  EXPECT_EQ(split.lines[3].text, "");
  EXPECT_EQ(split.lines[4].text, "d");
  EXPECT_FALSE(split.utf8);
  split = SplitChartLines("abcdefg", 3);
  ASSERT_EQ(split.lines.size(), 3u);
  EXPECT_EQ(split.lines[2].text, "g");
  // CP932 bytes that are not UTF-8 stay as they are.
  split = SplitChartLines("\x83\x41\n", 511);
  EXPECT_FALSE(split.utf8);
  EXPECT_EQ(split.lines[0].text, "\x83\x41");
  // A UTF-8 file turns into CP932 text, with the original bytes kept beside it; the views
  // survive a move of the result.
  ChartText moved = SplitChartLines("\xE3\x82\xA2\n\xE3\x82\xA2\xE3\x82\xA2\n", 3);
  const ChartText utf8 = std::move(moved);
  EXPECT_TRUE(utf8.utf8);
  ASSERT_EQ(utf8.lines.size(), 3u);
  EXPECT_EQ(utf8.lines[0].text, "\x83\x41");
  EXPECT_EQ(utf8.lines[0].original, "\xE3\x82\xA2");
  EXPECT_EQ(utf8.lines[1].text, "\x83\x41\x83");  // cut into pieces of three bytes
  EXPECT_EQ(utf8.lines[2].text, "\x41");
}

// Line ends and NUL bytes read the same wherever they fall, also across the 64-byte blocks
// the ends are searched in: each line views its own bytes in the file, cut at its first NUL,
// and the LF of a CR LF ends nothing.
TEST(ChartText, LinesEndWhereverTheirEndFalls) {
  struct Line {
    std::string bytes;
    const char* end;
  };
  const std::string nulInside = std::string(40, 'c') + '\0' + std::string(40, 'd') + '\0';
  const Line lines[] = {
      {std::string(63, 'a'), "\r\n"},  // CR at the last byte of a block, LF at the next
      {std::string(62, 'b'), "\n"},
      {"", "\r"},
      {nulInside, "\r\n"},
      {"", "\n"},
      {std::string(127, 'e'), "\r"},
      {std::string(1, '\0'), "\n"},  // only a NUL
      {std::string(200, '1') + ",", ""},  // the last line needs no end
  };
  std::string file;
  for (const Line& line : lines) file += line.bytes + line.end;
  const ChartText split = SplitChartLines(file, 511);
  ASSERT_EQ(split.lines.size(), std::size(lines));
  size_t at = 0;
  for (size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(i);
    const std::string& bytes = lines[i].bytes;
    EXPECT_EQ(split.lines[i].text, bytes.substr(0, bytes.find('\0')));
    EXPECT_EQ(split.lines[i].original, bytes);
    EXPECT_EQ(split.lines[i].original.data(), file.data() + at);
    at += bytes.size() + std::string_view(lines[i].end).size();
  }
  // A long line is cut into pieces; only the first carries the original bytes.
  const std::string longLine = std::string(64, 'x') + std::string(64, 'y') + "zz";
  const std::string longFile = longLine + "\n1,";  // the lines view it
  const ChartText cut = SplitChartLines(longFile, 64);
  ASSERT_EQ(cut.lines.size(), 4u);
  EXPECT_EQ(cut.lines[0].text, std::string(64, 'x'));
  EXPECT_EQ(cut.lines[0].original, longLine);
  EXPECT_EQ(cut.lines[1].text, std::string(64, 'y'));
  EXPECT_EQ(cut.lines[1].original, cut.lines[1].text);
  EXPECT_EQ(cut.lines[2].text, "zz");
  EXPECT_EQ(cut.lines[3].text, "1,");
}

// Every line of a UTF-8 file reads as that line converted alone, plain and converted lines
// mixed, cut into pieces, NUL-cut, the views into one text that outlives many lines.
TEST(ChartText, Utf8FilesReadLineByLineAsEachLineConvertedAlone) {
  const std::string lines[] = {
      "TITLE:\xE6\x9B\xB2",                   // "曲"
      "1020102010201020,",                    // plain: copied as it is
      "",                                     // empty
      std::string(20, 'x'),                   // plain, longer than a piece
      "\xE3\x82\xA2" + std::string(10, 'y'),  // converted, longer than a piece
      "SUBTITLE:\xF0\x9F\x98\x80!",           // no CP932 form: '?'
      std::string("ab\0\xE3\x82\xA2", 6),     // cut at the NUL
  };
  constexpr size_t kPiece = 8;
  std::string file = "\xEF\xBB\xBF";
  for (int copy = 0; copy < 200; ++copy)
    for (const std::string& line : lines) file += line + (copy % 2 ? "\r\n" : "\n");
  const ChartText split = SplitChartLines(file, kPiece);
  EXPECT_TRUE(split.utf8);
  size_t at = 0;
  for (int copy = 0; copy < 200; ++copy) {
    for (const std::string& line : lines) {
      std::string cp932 = Utf8ToCp932(line);
      cp932 = cp932.substr(0, cp932.find('\0'));
      for (size_t pos = 0; pos == 0 || pos < cp932.size(); pos += kPiece, ++at) {
        ASSERT_LT(at, split.lines.size());
        EXPECT_EQ(split.lines[at].text, cp932.substr(pos, kPiece)) << testing::PrintToString(line);
        if (pos == 0) {
          EXPECT_EQ(split.lines[at].original, line);
        }
      }
    }
  }
  EXPECT_EQ(at, split.lines.size());
}

TEST(ChartText, LooksLikeUtf8) {
  EXPECT_FALSE(LooksLikeUtf8("plain ascii"));
  EXPECT_TRUE(LooksLikeUtf8("\xC3\xA9"));
  EXPECT_FALSE(LooksLikeUtf8("\xC3"));              // cut short
  EXPECT_FALSE(LooksLikeUtf8("\xE0\x80\x80"));      // overlong
  EXPECT_FALSE(LooksLikeUtf8("\x82\xA0\x82\xA2"));  // CP932 hiragana
}

}  // namespace
}  // namespace kb
