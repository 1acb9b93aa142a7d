// The default skin's own look of the select screen: bars with the genre as an accent, the
// option message as a badge and a line of the keys. Any other skin keeps the plain bars.
#include <string>

#include "platform/encoding.h"
#include "select/select_paint.h"

namespace kb::select {
namespace {

constexpr uint32_t kBarColour = 0x2A2136;
constexpr uint32_t kBadgeColour = 0x3A2A4A;
constexpr uint32_t kPlayerColours[2] = {0xE8412F, 0x2F8FE8};

// The option messages in the words of our own look; a message not listed shows as it is.
struct OptionWords {
  // Compared whole and case for case with the text that SetMessage stores, so a message reworded
  // there needs the same change here or it shows in its English form.
  const char* message;
  const char* words;  // UTF-8
};
constexpr OptionWords kOptionWords[] = {
    {"AutoPlay : ON", "オート : オン"},
    {"AutoPlay : OFF", "オート : オフ"},
    {"AutoPlay : 1P Auto", "オート : 1Pだけ"},
    {"AutoPlay : 2P Auto", "オート : 2Pだけ"},
    {"PlayStyle : Double", "ふたりで あそぶ"},
    {"PlayStyle : Single", "ひとりで あそぶ"},
    {"NormaGauge : Hard", "ゲージ : ハード"},
    {"NormaGauge : Normal", "ゲージ : ふつう"},
    {"KeyAction : Anytime", "キー : いつでも"},
    {"KeyAction : Active", "キー : 窓が前のときだけ"},
    {"SCORE : Stable", "スコア : 一定"},
    {"SCORE : Stepwise", "スコア : 段階"},
    {"SIDE : Ex", "裏譜面"},
    {"SIDE : Normal", "表譜面"},
    {"Sort : FileName", "ならび : ファイル名"},
    {"Sort : Level", "ならび : むずかしさ"},
    {"Sort : SongTitle", "ならび : 曲名"},
};

// The help line drawn left to right in the horizontal text whatever the list's direction.
void HorizontalText(Painter& p, int x, int y, const std::string& cp932, uint32_t colour,
                    const Font* font) {
  // The eight copies at one pixel's distance must come before the copy in the real colour, which
  // then covers their overlap and leaves just a thin rim. The device context keeps the font and
  // text colour set here.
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

// A badge of horizontal text with its top left at (x, y): filled, lined in gold.
int Badge(Painter& p, int x, int y, const std::string& cp932, uint32_t fill, const Font* font) {
  DeviceContext& dc = p.dc();
  dc.font = font;
  // The 8 extra pixels are 4 on each side of the text: a 40-pixel text gives a 48-pixel badge. The
  // font has to be set before measuring. The width is returned so that a caller can place the next
  // badge.
  const int w = GetTextExtentPoint32(dc, cp932).cx + 8;
  dc.brush = Brush{false, fill};
  dc.pen = Pen{PenStyle::Solid, 1, kGold};
  Rectangle(dc, x, y, x + w, y + 17);
  HorizontalText(p, x + 4, y + 2, cp932, kCream, font);
  return w;
}

// The small help font when it was made, else the select font, so badges still get their text
// without it.
const Font* SmallFont(const Painter& p) {
  return p.art.helpFont ? p.art.helpFont.get() : p.art.selectFont.get();
}

}  // namespace

// One frame is a sixth of the sheet's width: a 96-pixel sheet has 16-pixel frames, and course 2 is
// cut from x = 32. Nothing is drawn without pixels, for a sheet under six pixels wide, or for a
// course outside 0 to 5, which would read beyond the frames.
void DrawCourseSymbol(Painter& p, int along, int centre, int course) {
  const Sprite& s = p.art.courseSymbols;
  const int side = s.width / 6;
  if (!s.pixels || side <= 0 || course < 0 || course > 5) return;
  const int x = p.g.vertical ? centre - side / 2 : along;
  const int y = p.g.vertical ? along + p.g.alongStart : centre - s.height / 2;
  DrawSprite(p.fb, s, x, y, side, s.height, side * course, 0);
}

void DrawPlayerBadge(Painter& p, int along, int centre, int player) {
  const std::string text = player == 0 ? "1P" : "2P";
  const int x = p.g.vertical ? centre - 9 : along;
  // In rows the badge is 17 pixels high, so starting 8 above the centre puts its middle pixel on
  // the centre line.
  const int y = p.g.vertical ? along + p.g.alongStart : centre - 8;
  Badge(p, x, y, text, kPlayerColours[player & 1], SmallFont(p));
}

void DrawStatusBadges(Painter& p) {
  const SelectChoice& c = p.ctx.choice;
  std::string labels[3];
  int n = 0;
  // Player 2's autoplay counts only in a two-player game, because ToggleAutoplay sets both flags
  // even for one player. The plain label therefore means that everyone playing is automatic.
  const bool p1 = c.autoplay[0] != 0, p2 = c.playerCount == 2 && c.autoplay[1] != 0;
  if (p1 && (p2 || c.playerCount != 2))
    labels[n++] = "オート";
  else if (p1)
    labels[n++] = "1Pオート";
  else if (p2)
    labels[n++] = "2Pオート";
  if (c.playerCount == 2) labels[n++] = "ふたりで";
  // Only the low bit means hard; ToggleGauge also stores mode 2, which must not show this badge.
  // With this one there are at most three labels, the size of the array.
  if (c.gaugeMode[0] & 1) labels[n++] = "ハード";
  int x = 4;
  for (int i = 0; i < n; ++i)
    x += Badge(p, x, 6, Utf8ToCp932(labels[i]), kBadgeColour, SmallFont(p)) + 4;
}

void DrawOwnBar(Painter& p, int along0, int along1, int across0, int across1, uint32_t accent,
                bool current, bool tabbed) {
  // The boxes are painted from the outside in, each covering the middle of the one before. The
  // gold box reaches 2 pixels beyond the bar on every side, and that rim is what remains visible
  // as the frame.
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
  // An accent of 0 means no genre colour, so there is nothing to tint the tab with.
  if (!tab.pixels || accent == 0 || !tabbed) return;
  const int r = (accent >> 16) & 0xFF, g = (accent >> 8) & 0xFF, b = accent & 0xFF;
  // In the indent before the entry's text, centred on its first row.
  const int end = along0 + 4;
  // Measured from the bar's near edge rather than from its middle, so a bar that spans several
  // rows keeps the tab beside its first one.
  const int middle = across0 + p.g.half;
  if (p.g.vertical) {
    DrawScaledTinted(p.fb, tab, middle - tab.width / 2, end + p.g.alongStart, tab.width, tab.height,
                     0, 0, tab.width, tab.height, r, g, b, 255);
  } else {
    DrawScaledTinted(p.fb, tab, end, middle - tab.height / 2, tab.width, tab.height, 0, 0,
                     tab.width, tab.height, r, g, b, 255);
  }
}

std::string OwnOptionWords(std::string_view message) {
  // The first exact match wins. Table words are converted from UTF-8, while an unlisted message is
  // passed on byte for byte.
  for (const OptionWords& w : kOptionWords)
    if (message == w.message) return Utf8ToCp932(w.words);
  return std::string(message);
}

void DrawOptionBadge(Painter& p, std::string_view text) {
  const std::string shown = OwnOptionWords(text);
  DeviceContext& dc = p.dc();
  dc.font = p.art.selectFont.get();
  const int w = GetTextExtentPoint32(dc, shown).cx;
  dc.brush = Brush{false, kBadgeColour};
  dc.pen = Pen{PenStyle::Solid, 1, kGold};
  // The text starts at 8 and the box ends at 14 + w, which leaves 6 pixels on both sides. Starting
  // at y = 34 keeps it below the status badges, which end at 23.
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
  // No pen, so the band is a plain fill without a border line.
  dc.pen = Pen{PenStyle::Null, 1, 0};
  Rectangle(dc, 0, top, p.fb.width, p.fb.height);
  HorizontalText(p, (p.fb.width - w) / 2, top + 3, cp932, kCream, font);
}

void DrawOwnHighScore(Painter& p, uint32_t score) {
  const std::string text = Utf8ToCp932("ハイスコア ") + std::to_string(score);
  DeviceContext& dc = p.dc();
  dc.font = p.art.selectFont.get();
  // Measured first because the text is aligned to the right: it ends 8 pixels before the frame's
  // edge however many digits the score has.
  const int w = GetTextExtentPoint32(dc, text).cx;
  HorizontalText(p, p.fb.width - w - 8, 6, text, kGold, p.art.selectFont.get());
}

}  // namespace kb::select
