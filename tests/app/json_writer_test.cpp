// The streamed JSON writer prints exactly what the library's dump(2) prints for the same values.
#include "app/json_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kb::test {
namespace {

using nlohmann::json;

// Holds JsonWriter to the library's output, byte for byte: each test streams values into a writer,
// takes the text and compares it with this dump of the same values. The dump indents by two
// spaces, keeps non-ASCII characters as they are and puts the replacement character where UTF-8 is
// broken; the library's default handler would throw there instead.
std::string LibraryDump(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

// Each float gets a writer of its own, so a failure names the value that caused it.
TEST(JsonWriter, NumbersPrintAsTheLibraryPrintsThem) {
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  // The list straddles the points where the library changes notation, such as 1e-4 printed as
  // 0.0001 but 1e-5 as 1e-05. Whole numbers keep a ".0", and NaN and infinity become null, as JSON
  // has no form for them.
  const std::vector<double> floats = {0.0,   -0.0,  120.0,  0.1,    1.0 / 3,
                                      150.5, -20.0, 1e-5,   1e-4,   1e15,
                                      1e16,  1e300, 5e-324, 83.333, 123456789012345678.0,
                                      kNan,  -kInf};
  // INT64_MIN has no positive counterpart, so a writer that negated it before printing digits
  // would overflow.
  const std::vector<int64_t> ints = {0, -1, 7, INT32_MIN, INT32_MAX, INT64_MIN};
  for (double f : floats) {
    JsonWriter w;
    w.Value(std::vector<double>{f});
    EXPECT_EQ(w.Take(), LibraryDump(json::array({f}))) << f;
  }
  JsonWriter w;
  w.Object([&] {
    w.Field("i", ints);
    w.Field("u16", uint16_t{65535});
    w.Field("u32", std::array<uint32_t, 2>{0, UINT32_MAX});
    // Passed through a signed type, this would come out as -1.
    w.Field("u64", UINT64_MAX);
  });
  EXPECT_EQ(w.Take(), LibraryDump(json{{"i", ints},
                                       {"u16", uint16_t{65535}},
                                       {"u32", std::array<uint32_t, 2>{0, UINT32_MAX}},
                                       {"u64", UINT64_MAX}}));
}

TEST(JsonWriter, StringsAreEscapedAndBrokenUtf8Replaced) {
  // The last three are invalid in different ways: bytes that never occur in UTF-8, a three-byte
  // character missing its last byte, and a slash encoded in two bytes. In the literals, the space
  // after \x07 and \xFE ends the escape, because the d and e that follow are hex digits.
  const std::vector<std::string> texts = {"",
                                          "plain ascii ~",
                                          "quote \" and \\ slash",
                                          "tab\tline\nbell\x07 del\x7F",
                                          "\xE6\x9B\xB2",
                                          "broken \xFF\xFE end",
                                          "cut \xE6\x9B",
                                          "over \xC0\xAF long"};
  for (const std::string& text : texts) {
    JsonWriter w;
    w.Value(std::vector<std::string>{text});
    EXPECT_EQ(w.Take(), LibraryDump(json::array({text}))) << text;
  }
}

// Nesting, indentation, commas and empty containers, with the keys in byte order (capitals
// first) as the library's map keeps them.
TEST(JsonWriter, NestingAndEmptyContainersMatchTheLibrary) {
  JsonWriter w;
  w.Object([&] {
    w.Field("Big", true);
    // Key writes only the name; the next Object or Array call supplies its value.
    w.Key("empty");
    w.Object([] {});
    w.Field("emptyList", std::vector<int>{});
    w.Field("grid", std::array<std::array<uint16_t, 2>, 2>{{{1, 2}, {3, 4}}});
    w.Key("records");
    w.Array([&] {
      for (int i = 0; i < 2; ++i) {
        w.Object([&] {
          w.Field("flag", i == 1);
          w.Key("inner");
          w.Array([] {});
        });
      }
      // An empty object after filled ones still needs the comma before it.
      w.Object([] {});
    });
  });
  // The library reads a braced list as an object when every element is a pair starting with a
  // string, and otherwise as an array, which is why grid needs no marking.
  const json expected = {{"Big", true},
                         {"empty", json::object()},
                         {"emptyList", json::array()},
                         {"grid", {{1, 2}, {3, 4}}},
                         {"records",
                          {{{"flag", false}, {"inner", json::array()}},
                           {{"flag", true}, {"inner", json::array()}},
                           json::object()}}};
  EXPECT_EQ(w.Take(), LibraryDump(expected));
}

}  // namespace
}  // namespace kb::test
