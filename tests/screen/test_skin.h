// A small skin written by the test itself: plain shapes in fixed colours and a 3 x 5 pixel
// font, so that pictures of the play screen depend on our drawing code only, never on the
// default art.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "png_fixture.h"

namespace kb::test {

// 3 x 5 glyphs, rows top first, three bits per row (the high bit the left column).
inline uint16_t Glyph(char c) {
  static const char* const kDigits[] = {"111101101101111", "010110010010111", "111001111100111",
                                        "111001111001111", "101101111001001", "111100111001111",
                                        "111100111101111", "111001001001001", "111101111101111",
                                        "111101111001111"};
  static const char* const kLetters[] = {
      "010101111101101", "110101110101110", "011100100100011", "110101101101110", "111100110100111",
      "111100110100100", "011100101101011", "101101111101101", "111010010010111", "001001001101010",
      "101101110101101", "100100100100111", "101111111101101", "110101101101101", "010101101101010",
      "110101110100100", "010101101110011", "110101110101101", "011100010001110", "111010010010010",
      "101101101101111", "101101101101010", "101101111111101", "101101010101101", "101101010010010",
      "111001010100111"};
  const char* bits = nullptr;
  if (c >= '0' && c <= '9') bits = kDigits[c - '0'];
  if (c >= 'A' && c <= 'Z') bits = kLetters[c - 'A'];
  if (c >= 'a' && c <= 'z') bits = kLetters[c - 'a'];
  switch (c) {
    case ':':
      bits = "000010000010000";
      break;
    case '%':
      bits = "101001010100101";
      break;
    case '.':
      bits = "000000000000010";
      break;
    case '+':
      bits = "000010111010000";
      break;
    case '/':
      bits = "001001010100100";
      break;
    case '-':
      bits = "000000111000000";
      break;
    default:
      break;
  }
  if (!bits) return 0;
  uint16_t g = 0;
  for (int i = 0; i < 15; ++i) g = static_cast<uint16_t>((g << 1) | (bits[i] == '1'));
  return g;
}
inline bool GlyphBit(uint16_t g, int col, int row) {
  return col >= 0 && col < 3 && row >= 0 && row < 5 && ((g >> (14 - (row * 3 + col))) & 1);
}

// A glyph scaled by s with a one-pixel black outline, inside a cell; the cell's other pixels
// are clear.
inline uint32_t GlyphPixel(char c, int x, int y, int s, uint32_t colour) {
  const uint16_t g = Glyph(c);
  auto on = [&](int px, int py) { return px >= 0 && py >= 0 && GlyphBit(g, px / s, py / s); };
  if (on(x, y)) return colour;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (on(x + dx, y + dy)) return 0xFF000000;
  return 0;
}

inline uint32_t Disc(int x, int y, int cx, int cy, double r, uint32_t colour) {
  const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
  if (d <= r - 2) return colour;
  if (d <= r) return 0xFF101010;  // outline
  return 0;
}

// The inside of the new-record mark.
constexpr uint32_t kNewRecordColour = 0xFFE03090;

// The skin's pictures into folder/img.
inline void WriteTestSkin(const std::string& folder) {
  const std::string img = folder + "/img/";
  std::filesystem::create_directories(img);
  // The song title is text of a system font, whose glyphs differ between font versions: the
  // pictures leave it out.
  if (FILE* layout = std::fopen((folder + "/dispconf.ini").c_str(), "wb")) {
    std::fputs("[SingleLayout]\r\nSongTitleY=-1\r\n[DoubleLayout]\r\nSongTitleY=-1\r\n", layout);
    std::fclose(layout);
  }
  const int c = 32;
  // Notes: mark, Don, Ka, BigDon, BigKa, roll head, body, tail, big roll head, body, tail,
  // balloon (two cells).
  WriteRgbaPng(img + "notes.png", 13 * c, c, [&](int x, int y) -> uint32_t {
    const int cell = x / c, cx = cell * c + c / 2, cy = c / 2;
    switch (cell) {
      case 0: {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        return d <= 13 && d >= 10 ? 0xFFE0E0E0 : 0;
      }
      case 1:
        return Disc(x, y, cx, cy, 11, 0xFFE8402C);
      case 2:
        return Disc(x, y, cx, cy, 11, 0xFF3CB4E6);
      case 3:
        return Disc(x, y, cx, cy, 15, 0xFFE8402C);
      case 4:
        return Disc(x, y, cx, cy, 15, 0xFF3CB4E6);
      case 5:
      case 8:
        return Disc(x, y, cx, cy, cell == 5 ? 11 : 15, 0xFFF0C020);
      case 6:
      case 9: {
        const int half = cell == 6 ? 9 : 13;
        if (std::abs(y + 1 - cy) > half) return 0;
        return std::abs(y + 1 - cy) > half - 2 ? 0xFF101010 : 0xFFF0C020;
      }
      case 7:
      case 10: {
        if (x + 0.5 < cx) {
          const int half = cell == 7 ? 9 : 13;
          if (std::abs(y + 1 - cy) > half) return 0;
          return std::abs(y + 1 - cy) > half - 2 ? 0xFF101010 : 0xFFF0C020;
        }
        return Disc(x, y, cx, cy, cell == 7 ? 11 : 15, 0xFFF0C020);
      }
      case 11:
        return Disc(x, y, cx, cy, 12, 0xFFF08030);
      case 12:
        return std::abs(y + 1 - cy) <= 3 && x % c < 20 ? 0xFFF08030 : 0;
      default:
        return 0;
    }
  });
  const auto field = [](uint32_t r, uint32_t g, uint32_t b, bool fade) {
    return [=](int x, int y) -> uint32_t {
      const uint32_t a = fade ? static_cast<uint32_t>(std::max(0, 255 - x / 2)) : 255;
      const uint32_t shade = (y == 0 || y == 47) ? 40 : 0;
      return (a << 24) | (std::min(255u, r + shade) << 16) | (std::min(255u, g + shade) << 8) |
             std::min(255u, b + shade);
    };
  };
  WriteRgbaPng(img + "sfieldbg.png", 512, 48, field(40, 40, 48, false));
  WriteRgbaPng(img + "sfieldflash_red.png", 512, 48, field(200, 40, 30, true));
  WriteRgbaPng(img + "sfieldflash_blue.png", 512, 48, field(30, 90, 200, true));
  WriteRgbaPng(img + "sfieldflash_yellow.png", 512, 48, field(200, 170, 30, true));
  WriteRgbaPng(img + "sfieldbg_gogo.png", 512, 48, field(120, 40, 120, true));
  WriteRgbaPng(img + "bg.png", 512, 384, [](int x, int y) -> uint32_t {
    const uint32_t v = static_cast<uint32_t>(60 + y / 4);
    return 0xFF000000 | ((v / 2) << 16) | ((v / 2 + (x / 64) % 2 * 8) << 8) | v;
  });
  WriteRgbaPng(img + "judgement.png", 40, 36, [](int x, int y) -> uint32_t {
    static const char* const kWords[] = {"GREAT", "GOOD", "BAD"};
    static const uint32_t kColours[] = {0xFFF8D030, 0xFFF0F0F0, 0xFF6080F0};
    const int row = y / 12;
    const char* w = kWords[row];
    const int i = x / 8;
    if (i >= static_cast<int>(std::char_traits<char>::length(w))) return 0;
    return GlyphPixel(w[i], x % 8 - 1, y % 12 - 1, 2, kColours[row]);
  });
  WriteRgbaPng(img + "combonumber.png", 120, 18, [](int x, int y) -> uint32_t {
    return GlyphPixel(static_cast<char>('0' + x / 12), x % 12 - 1, y - 1, 3, 0xFFF8F8F8);
  });
  // The 8 x 12 status font: 12 cells per row, cells in the text drawers' code order.
  WriteRgbaPng(img + "font.png", 96, 84, [](int x, int y) -> uint32_t {
    static const std::string kOrder =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz:%.+";
    const int code = y / 12 * 12 + x / 8;
    char ch = 0;
    if (code < static_cast<int>(kOrder.size())) ch = kOrder[code];
    if (code == 72) ch = '/';
    if (code == 77) ch = '-';
    return ch ? GlyphPixel(ch, x % 8 - 1, y % 12 - 1, 2, 0xFFF0F0F0) : 0;
  });
  // Norma gauge: 2 glow phases of 6 unit kinds of 16 pixels, rows empty / below the clear line /
  // above it / full.
  WriteRgbaPng(img + "normagauge.png", 192, 48, [](int x, int y) -> uint32_t {
    static const uint32_t kRows[] = {0xFF303038, 0xFFD03020, 0xFFF0C020, 0xFFF8E060};
    const int row = y / 12, inRow = y % 12, kind = x / 16 % 6, phase = x / 96, col = x % 16;
    if (inRow == 0 || inRow == 11) return 0xFF101010;
    if ((kind == 0 && col == 0) || (kind == 5 && col == 15)) return 0xFF101010;
    if (kind == 3 && col < 2) return 0xFFF0F0F0;
    return kRows[row] + (phase == 1 && row == 3 ? 0x00000030u : 0u);
  });
  WriteRgbaPng(img + "soul.png", 5 * 20, 20, [](int x, int y) -> uint32_t {
    const int frame = x / 20;
    return Disc(x % 20, y, 10, 10, 9, frame == 0 ? 0xFFA0A0A0 : 0xFFF06030 + 0x1000u * frame);
  });
  WriteRgbaPng(img + "mtaiko.png", 48, 48, [](int x, int y) {
    return Disc(x, y, 24, 24, 22, std::hypot(x - 23.5, y - 23.5) < 14 ? 0xFFE0C890 : 0xFF904020);
  });
  WriteRgbaPng(img + "mtaikoflash_red.png", 48, 48,
               [](int x, int y) { return Disc(x, y, 24, 24, 14, 0xC0F03020); });
  WriteRgbaPng(img + "mtaikoflash_blue.png", 48, 48, [](int x, int y) -> uint32_t {
    const double d = std::hypot(x + 0.5 - 24, y + 0.5 - 24);
    return d >= 15 && d <= 22 ? 0xC03080F0 : 0;
  });
  WriteRgbaPng(img + "comboballoon.png", 64, 40, [](int x, int y) -> uint32_t {
    return x > 1 && x < 62 && y > 1 && y < 30 ? 0xFFF8F8F0
                                              : (y >= 30 && x > 20 && x < 30 ? 0xFFF8F8F0 : 0);
  });
  WriteRgbaPng(img + "combonumber_balloon.png", 120, 18, [](int x, int y) -> uint32_t {
    return GlyphPixel(static_cast<char>('0' + x / 12), x % 12 - 1, y - 1, 3, 0xFFE04020);
  });
  WriteRgbaPng(img + "rollballoon.png", 80, 40, [](int x, int y) -> uint32_t {
    return x > 1 && x < 78 && y > 1 && y < 38 ? 0xFFF0D040 : 0;
  });
  WriteRgbaPng(img + "branchballoon.png", 80, 48, [](int x, int y) -> uint32_t {
    if (x < 2 || x > 77 || y % 24 < 2 || y % 24 > 21) return 0;
    return y < 24 ? 0xFF40C040 : 0xFFC04040;
  });
  // The result screen.
  WriteRgbaPng(img + "resultbg_clear.png", 512, 384, [](int x, int y) -> uint32_t {
    return 0xFF000000 | static_cast<uint32_t>((40 + y / 6) << 16 | (30 + x / 16) << 8 | 60);
  });
  WriteRgbaPng(img + "resultboard.png", 200, 140, [](int x, int y) -> uint32_t {
    return x < 2 || x > 197 || y < 2 || y > 137 ? 0xFFF0F0F0 : 0xC0202030;
  });
  WriteRgbaPng(img + "resultnumber.png", 120, 18, [](int x, int y) -> uint32_t {
    return GlyphPixel(static_cast<char>('0' + x / 12), x % 12 - 1, y - 1, 3, 0xFFF8E080);
  });
  WriteRgbaPng(img + "resultgauge.png", 96, 24, [](int x, int y) -> uint32_t {
    if (y % 12 == 0 || y % 12 == 11) return 0xFF101010;
    if (x / 16 == 3 && x % 16 < 2) return 0xFFF0F0F0;
    return y < 12 ? 0xFF303038 : 0xFFE04030;
  });
  WriteRgbaPng(img + "resultmsg.png", 60, 24, [](int x, int y) -> uint32_t {
    const char* w = y < 12 ? "CLEAR" : "FAIL";
    const int i = x / 12;
    if (i >= static_cast<int>(std::char_traits<char>::length(w))) return 0;
    return GlyphPixel(w[i], x % 12 - 1, y % 12 - 1, 2, y < 12 ? 0xFFF8D030 : 0xFF8080F0);
  });
  WriteRgbaPng(img + "resultmark_fullcombo.png", 40, 40,
               [](int x, int y) { return Disc(x, y, 20, 20, 18, 0xFFF8C000); });
  WriteRgbaPng(img + "resultmark_newrecord.png", 48, 20, [](int x, int y) -> uint32_t {
    return x < 2 || x > 45 || y < 2 || y > 17 ? 0xFF101010 : kNewRecordColour;
  });
  // The character: 4 columns by 5 rows of 40 x 40; the column shows as the number of eyes'
  // height, the row as the body's colour.
  WriteRgbaPng(img + "playerchar_p1.png", 160, 200, [](int x, int y) -> uint32_t {
    static const uint32_t kBodies[] = {0xFFF0A060, 0xFFF06060, 0xFF8080A0, 0xFFF0E060, 0xFFF060F0};
    const int col = x / 40, row = y / 40, fx = x % 40, fy = y % 40;
    const double d = std::hypot(fx + 0.5 - 20, fy + 0.5 - 22);
    if (d > 16) return 0;
    if (d > 14) return 0xFF101010;
    if (fy == 14 + col * 2 && (fx == 14 || fx == 25)) return 0xFF101010;
    return kBodies[row];
  });
  // The character hitting a balloon: three frames (waiting, hitting, burst) of 40 x 40.
  WriteRgbaPng(img + "playercharballoon_p1.png", 120, 40, [](int x, int y) -> uint32_t {
    static const uint32_t kFrames[] = {0xFFF0F060, 0xFFF08040, 0xFFF04040};
    const double d = std::hypot(x % 40 + 0.5 - 20, y + 0.5 - 20);
    return d < 16 ? kFrames[x / 40] : (d < 18 ? 0xFF101010 : 0);
  });
  WriteRgbaPng(img + "coursesymbol_oni.png", 64, 24, [](int x, int y) -> uint32_t {
    const bool lit = x >= 32;
    return x % 32 > 1 && x % 32 < 30 && y > 1 && y < 22 ? (lit ? 0xFFF06080 : 0xFFA02040) : 0;
  });
  // Panel cells (13 frames by 2 rows of 40 x 40): frame 0 the idle cell, then brighter.
  WriteRgbaPng(img + "marker.png", 13 * 40, 80, [](int x, int y) -> uint32_t {
    const int frame = x / 40, fx = x % 40, fy = y % 40;
    if (fx < 2 || fx > 37 || fy < 2 || fy > 37) return 0xFF505060;
    const uint32_t v = static_cast<uint32_t>(std::min(255, 30 + frame * 18));
    return 0xFF000000 | (v << 16) | (v / 2 << 8) | 40;
  });
  // The keyed field: its lane and the key notes (wide, odd and even cells of 6 rows).
  WriteRgbaPng(img + "bmlane.png", 200, 384, [](int x, int y) -> uint32_t {
    return x % 43 == 0 ? 0xFF606060 : (y == 300 ? 0xFFF04040 : 0xFF181820);
  });
  WriteRgbaPng(img + "bmnotes.png", 80, 6, [](int x, int) -> uint32_t {
    return x < 41 ? 0xFFF04040 : (x < 63 ? 0xFFF0F0F0 : 0xFF4080F0);
  });
  WriteRgbaPng(img + "gogosplash.png", 6 * 40, 30, [](int x, int y) -> uint32_t {
    const int frame = x / 40, fx = x % 40;
    return std::abs(fx - 20) < 4 + frame * 2 && y > 30 - 5 * (frame + 1) ? 0xC0F0A020 : 0;
  });
  // Dancers: 8 frames by 3 rows (dancing, joining, leaving) of 32 x 48; the arms rise with
  // the frame.
  WriteRgbaPng(img + "dancer.png", 8 * 32, 3 * 48, [](int x, int y) -> uint32_t {
    static const uint32_t kRows[] = {0xFF60E060, 0xFF60E0E0, 0xFFE06060};
    const int frame = x / 32, row = y / 48, fx = x % 32, fy = y % 48;
    if (std::hypot(fx + 0.5 - 16, fy + 0.5 - 10) < 7) return kRows[row];
    if (std::abs(fx - 16) < 3 && fy >= 16 && fy < 36) return kRows[row];
    if (std::abs(fy - (30 - frame * 2)) < 2 && std::abs(fx - 16) < 14) return kRows[row];
    return 0;
  });
  WriteRgbaPng(img + "mob.png", 512, 60, [](int x, int y) -> uint32_t {
    return std::hypot(x % 32 + 0.5 - 16, y + 0.5 - 30) < 14 ? 0xFF402830 : 0;
  });
  // The hit flash laid over the lane for a moment after each hit: a bright band at the mark.
  WriteRgbaPng(img + "sfieldflash_hit.png", 120, 40, [](int x, int y) -> uint32_t {
    const double d = std::hypot(x + 0.5 - 25, (y + 0.5 - 20) * 2);
    return d < 22 ? 0xA0FFFFFF : 0;
  });
  // Labels under the notes: 12 cells of 24 x 12, each a short bar whose length and colour tell
  // the cell (cell 9, the roll label, is long and yellow).
  WriteRgbaPng(img + "senotes.png", 12 * 24, 12, [](int x, int y) -> uint32_t {
    const int cell = x / 24, fx = x % 24;
    if (y < 4 || y > 7) return 0;
    if (cell == 9) return 0xFFF0D020;
    return fx >= 2 && fx < 4 + cell * 2 ? 0xFFE0E0E0 : 0;
  });
  // The branch layers: a tinted band across the lane per track.
  const auto layer = [&](const char* name, uint32_t colour) {
    WriteRgbaPng(img + name, 512, 48, [colour](int x, int y) -> uint32_t {
      return (y < 3 || y > 44) ? colour | 0xFF000000u
                               : ((x / 8) % 2 ? (colour & 0x00FFFFFFu) | 0x40000000u : 0);
    });
  };
  layer("normallayer.png", 0x808080);
  layer("expertlayer.png", 0x40A0F0);
  layer("masterlayer.png", 0xF040C0);
  // Explosions at the mark (single pictures: the Great one is a tinted copy).
  WriteRgbaPng(img + "explosion_lower.png", 64, 64, [](int x, int y) -> uint32_t {
    const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
    return d >= 24 && d <= 30 ? 0xFFF0F0F0 : 0;
  });
  WriteRgbaPng(img + "explosion_upper.png", 48, 48, [](int x, int y) -> uint32_t {
    const int dx = std::abs(x - 24), dy = std::abs(y - 24);
    return (dx < 2 || dy < 2 || std::abs(dx - dy) < 2) && dx + dy > 8 ? 0xFFF0F0F0 : 0;
  });
  WriteRgbaPng(img + "fire.png", 4 * 48, 48, [](int x, int y) -> uint32_t {
    const int frame = x / 48;
    const double d = std::hypot(x % 48 + 0.5 - 24, y + 0.5 - 24);
    return d <= 22 - frame && d >= 18 - frame ? 0xC0F06010 : 0;
  });
}

}  // namespace kb::test
