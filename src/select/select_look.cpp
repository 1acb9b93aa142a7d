// The default skin's own look of the select screen: bars with the genre as an accent, the
// option message as a badge and a line of the keys. Any other skin keeps the plain bars.
#include <string>

#include "platform/encoding.h"
#include "select/select_paint.h"

namespace kb::select {
namespace {

constexpr uint32_t kBarColour = 0x2A2136;
constexpr uint32_t kBadgeColour = 0x3A2A4A;

// The help line drawn left to right in the horizontal text whatever the list's direction.
void HorizontalText(Painter& p, int x, int y, const std::string& cp932, uint32_t colour,
                    const Font* font) {
  DeviceContext& dc = p.dc();
  dc.font = font;
  dc.transparentText = true;
  static constexpr int kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                      {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
  dc.textColour = Painter::kOutlineColour;
  for (const auto& d : kRing) DrawTextHorizontal(dc, x + d[0], y + d[1], cp932);
  dc.textColour = colour;
  DrawTextHorizontal(dc, x, y, cp932);
}

}  // namespace

void DrawOwnBar(Painter& p, int along0, int along1, int across0, int across1, uint32_t accent,
                bool current, bool tabbed) {
  if (current) {
    const Pen gold{PenStyle::Solid, 1, kGold};
    p.Box(along0 - 2, along1 + 2, across0 - 2, across1 + 2, Brush{false, kGold}, &gold);
  }
  // A line of the genre's colour inside the dark outline.
  const Pen frame{PenStyle::Solid, 1, Painter::kOutlineColour};
  if (accent != 0) {
    p.Box(along0, along1, across0, across1, Brush{false, accent}, &frame);
    p.Box(along0 + 2, along1 - 2, across0 + 2, across1 - 2, Brush{false, kBarColour}, nullptr);
  } else {
    p.Box(along0, along1, across0, across1, Brush{false, kBarColour}, &frame);
  }
  const Sprite& tab = p.art.rowTab;
  if (!tab.pixels || accent == 0 || !tabbed) return;
  const int r = (accent >> 16) & 0xFF, g = (accent >> 8) & 0xFF, b = accent & 0xFF;
  // In the indent before the entry's text, centred on its first row.
  const int end = along0 + 4;
  const int middle = across0 + p.g.half;
  if (p.g.vertical) {
    DrawScaledTinted(p.fb, tab, middle - tab.width / 2, end + p.g.alongStart, tab.width, tab.height,
                     0, 0, tab.width, tab.height, r, g, b, 255);
  } else {
    DrawScaledTinted(p.fb, tab, end, middle - tab.height / 2, tab.width, tab.height, 0, 0,
                     tab.width, tab.height, r, g, b, 255);
  }
}

void DrawOptionBadge(Painter& p, std::string_view text) {
  const std::string shown(text);
  DeviceContext& dc = p.dc();
  dc.font = p.art.selectFont.get();
  const int w = GetTextExtentPoint32(dc, shown).cx;
  dc.brush = Brush{false, kBadgeColour};
  dc.pen = Pen{PenStyle::Solid, 1, kGold};
  Rectangle(dc, 2, 34, 14 + w, 54);
  HorizontalText(p, 8, 36, shown, kCream, p.art.selectFont.get());
}

void DrawSelectKeyHelp(Painter& p, const std::string& cp932) {
  if (cp932.empty()) return;
  const Font* font = p.art.helpFont ? p.art.helpFont.get() : p.art.selectFont.get();
  DeviceContext& dc = p.dc();
  dc.font = font;
  const int w = GetTextExtentPoint32(dc, cp932).cx;
  const int top = p.fb.height - kHelpBand;
  dc.brush = Brush{false, Painter::kOutlineColour};
  dc.pen = Pen{PenStyle::Null, 1, 0};
  Rectangle(dc, 0, top, p.fb.width, p.fb.height);
  HorizontalText(p, (p.fb.width - w) / 2, top + 3, cp932, kCream, font);
}

void DrawOwnHighScore(Painter& p, uint32_t score) {
  const std::string text = Utf8ToCp932("ハイスコア ") + std::to_string(score);
  DeviceContext& dc = p.dc();
  dc.font = p.art.selectFont.get();
  const int w = GetTextExtentPoint32(dc, text).cx;
  HorizontalText(p, p.fb.width - w - 8, 6, text, kGold, p.art.selectFont.get());
}

}  // namespace kb::select
