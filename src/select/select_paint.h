// The select screen's painter: text, boxes and lines placed along and across the entries, in
// rows or turned into columns. Internal to the select screen.
#pragma once

#include <string>
#include <string_view>

#include "gfx/blitters.h"
#include "gfx/text_drawers.h"
#include "select/select_draw.h"

namespace kb::select {

// Horizontal rows, or the same layout turned into columns. "Along" runs with the text (x in
// rows, y in columns); "across" steps from entry to entry (y in rows, x in columns).
struct Geometry {
  bool vertical = false;
  int width = 0, height = 0;  // the frame
  int pitch = 22;             // from one entry to the next
  int half = 10;              // half a bar across
  // The ten star places; a column is shorter than a row, so they start earlier there.
  int starStart = 245;
  int starStep = 18;
  // Our own look keeps the columns off the header and the help line: they start alongStart
  // down and end alongEnd above the bottom.
  int alongStart = 0, alongEnd = 0;
  int alongLength() const { return vertical ? height - alongStart - alongEnd : width; }
  int acrossLength() const { return vertical ? width : height; }
};

struct Painter {
  FrameBuffer& fb;
  const SelectArt& art;
  const SelectContext& ctx;
  Geometry g;
  TextOutputFn output;
  TextFallback fallback;

  DeviceContext& dc() { return fb.dc; }

  // Our own look: cream text over a 2-pixel dark outline, drawn as the text in the outline's
  // colour around it.
  bool own = false;
  // Text at `along` on the row whose centre is `centre` (the text's top 8 above it).
  void Text(int along, int centre, std::string_view text, uint32_t colour) {
    if (own) {
      static constexpr int kRing[16][2] = {{-2, 0},  {2, 0},  {0, -2},  {0, 2},  {-1, -1}, {1, -1},
                                           {-1, 1},  {1, 1},  {-2, -1}, {2, -1}, {-2, 1},  {2, 1},
                                           {-1, -2}, {1, -2}, {-1, 2},  {1, 2}};
      for (const auto& d : kRing) Put(along + d[0], centre + d[1], text, kOutlineColour);
    }
    Put(along, centre, text, colour);
  }
  static constexpr uint32_t kOutlineColour = 0x1B1420;
  void Put(int along, int centre, std::string_view text, uint32_t colour) {
    dc().textColour = colour;
    dc().transparentText = true;
    if (g.vertical) {
      dc().font = art.selectFont.get();
      const int b = centre - 8 - g.width / 2 + g.height / 2;
      output(dc(), along + g.alongStart, b, text);
    } else {
      dc().font = art.selectFont.get();
      output(dc(), along, centre - 8, text);
    }
  }
  int Extent(std::string_view text) {
    dc().font = art.selectFont.get();
    if (!g.vertical) return GetTextExtentPoint32(dc(), text).cx;
    SelectFonts fonts{art.selectFont.get(), art.verticalFont.get()};
    return MeasureTextVertical(dc(), fonts, text);
  }
  void Status(int along, int centre, std::string_view text) {
    const int x = g.vertical ? centre - 6 : along;
    const int y = g.vertical ? along + g.alongStart : centre - 6;
    DrawStatusText(fb, fallback, art.font, x, y, text);
  }
  // A rectangle given along and across, filled and outlined as asked.
  void Box(int along0, int along1, int across0, int across1, const Brush& brush, const Pen* pen) {
    dc().brush = brush;
    dc().pen = pen ? *pen : Pen{PenStyle::Null, 1, 0};
    if (g.vertical) {
      Rectangle(dc(), across0, along0 + g.alongStart, across1, along1 + g.alongStart);
    } else {
      Rectangle(dc(), along0, across0, along1, across1);
    }
  }
  void Line(int along0, int along1, int across, uint32_t colour) {
    dc().pen = Pen{PenStyle::Solid, 1, colour};
    if (g.vertical) {
      MoveToEx(dc(), across, along0 + g.alongStart);
      LineTo(dc(), across, along1 + g.alongStart);
    } else {
      MoveToEx(dc(), along0, across);
      LineTo(dc(), along1, across);
    }
  }
};

// Our own look's colours.
constexpr uint32_t kCream = 0xFFF6E8;
constexpr uint32_t kGold = 0xFFC933;
constexpr uint32_t kDimGold = 0x8A7448;

// An entry's bar in our own look: a dark plum bar lined in the genre's colour, a tab of that
// colour at its start when tabbed (a genre's own bar has its mark there instead), a gold frame
// round the current entry.
void DrawOwnBar(Painter& p, int along0, int along1, int across0, int across1, uint32_t accent,
                bool current, bool tabbed);
// The option message in our own look's words (CP932), or as it is when it has none.
std::string OwnOptionWords(std::string_view message);
// The option message (F1, F5, ...) as a badge at the top left, in our own look's words.
void DrawOptionBadge(Painter& p, std::string_view text);
// One line of the keys that act here, in a dark band along the bottom edge.
constexpr int kHelpBand = 18;
// The key help (CP932) in its band at the bottom.
void DrawSelectKeyHelp(Painter& p, const std::string& cp932);
// The course's symbol ("songselectcourse", six frames by course index) starting at `along`,
// centred on the row.
constexpr int kOwnSymbolAlong = 102;
void DrawCourseSymbol(Painter& p, int along, int centre, int course);
// A player's marker as a small badge in the player's colour.
void DrawPlayerBadge(Painter& p, int along, int centre, int player);
// What stays switched on (autoplay, two players, the hard gauge) as badges in the header's
// left end; the option message only tells a change for a second.
void DrawStatusBadges(Painter& p);
// The current course's best score, gold in the header's right end.
void DrawOwnHighScore(Painter& p, uint32_t score);

}  // namespace kb::select
