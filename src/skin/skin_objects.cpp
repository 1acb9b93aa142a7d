// Fonts, pens and brushes of the skin, the bar-line strip and the title pictures.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "settings/key_help.h"
#include "skin/skin_load.h"

namespace kb::skin {
namespace {

int Scaled(int value, double factor) {
  const double v = value * factor;
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<int>(v);
}

uint32_t BarColour(int r, int g, int b, const Colour& c) {
  return Rgb(Scaled(r, c.red), Scaled(g, c.green), Scaled(b, c.blue));
}

// A column of the thin pen at 0 and of the 3-pixel pen at 2, then everything opaque.
void DrawBarLineStrip(SkinObjects& o, int frameHeight) {
  Sprite& strip = o.barLineStrip;
  if (!strip.pixels) return;
  std::fill(strip.pixels.get(), strip.pixels.get() + strip.pixelCount, 0u);
  DeviceContext dc;
  SelectBitmap(dc, strip.pixels.get(), 4, strip.height);
  dc.pen = o.barLinePen;
  MoveToEx(dc, 0, 0);
  LineTo(dc, 0, frameHeight);
  dc.pen = o.barLinePenWide;
  MoveToEx(dc, 2, 0);
  LineTo(dc, 2, frameHeight);
  for (size_t i = 0; i < strip.pixelCount; ++i) {
    if ((strip.pixels[i] >> 24) == 0) strip.pixels[i] |= 0xFF000000u;
  }
}

void MakeTitles(Skin& skin, FontLibrary& fonts, const Options& options,
                const ImageSettings& settings, const SkinInputs& in) {
  const int size = settings.resultSongTitleSize;
  std::unique_ptr<Font> title = fonts.CreateFont(size, 0, options.SelectFontName);
  std::unique_ptr<Font> sub =
      fonts.CreateFont(static_cast<int>(size * 0.8), 0, options.SelectFontName);
  if (in.courseMode) {
    if (title) MakeTextPicture(skin.resultTitle, *title, in.courseTitleCp932, 3, 512);
  } else {
    if (title) MakeTextPicture(skin.resultTitle, *title, in.titleCp932, 3, 512);
    if (sub) MakeTextPicture(skin.resultSubtitle, *sub, in.subtitleCp932, 3, 512);
  }
}

// The key help lines name only keys that act there. With the select screen on, Esc goes back
// to it; without it, Esc ends the program. Q plays the chart again, except in a course chosen
// on the select screen, which it leaves as Esc does.
struct KeyHelpTexts {
  std::string ready[2];
  std::string result;
  std::string practice;  // the practice keys, shown in the ready screen's practice panel
};

// One entry of a help line: the key's name and what it does.
struct KeyHelpEntry {
  std::string key;
  std::string action;
};

std::string HelpLine(const std::vector<KeyHelpEntry>& entries, const std::string& gap) {
  std::string line;
  for (const KeyHelpEntry& e : entries) line += (line.empty() ? "" : gap) + e.key + ":" + e.action;
  return Utf8ToCp932(line);
}

// What the keys do while practice is on, in the practice panel.
std::vector<KeyHelpEntry> PracticeKeys() {
  return {
      {"[", "A"},      {"]", "B"},          {"BS", "解除"},
      {"-/=", "速度"}, {"S", "トレーナー"}, {"B", "自動リスタート"},
  };
}

KeyHelpTexts KeyHelpFor(const Options& options, const SkinInputs& in) {
  const bool select = options.SongSelect >= 1;
  const std::string gap = "\u3000";
  KeyHelpTexts t;
  for (int autoplay = 0; autoplay < 2; ++autoplay)
    t.ready[autoplay] =
        Utf8ToCp932(KeyHelpLine(HelpScreen::Ready, in.keys, in.pads, {autoplay == 1, select}));
  t.practice = HelpLine(PracticeKeys(), " ");
  if (in.courseMode && options.SongSelect == 1) {
    t.result = HelpLine({{"Q / Esc", "コースをやめる"}}, gap);
  } else {
    t.result = HelpLine({{"Q", "もう一度"}, {"Esc", select ? "曲選択" : "おわる"}}, gap);
  }
  return t;
}

// Cream text with its dark outline, as the skin's other texts.
constexpr int kKeyHelpSize = 16;
constexpr int kKeyHelpOutline = 2;
const Colour kCreamOfWhite{255 / 250.0, 246 / 250.0, 232 / 250.0};
constexpr int kTitleOutline = 2;

void MakeKeyHelp(Skin& skin, FontLibrary& fonts, const Options& options, const SkinInputs& in) {
  std::unique_ptr<Font> font = fonts.CreateFont(kKeyHelpSize, 0, options.SelectFontName);
  if (!font) return;
  const KeyHelpTexts texts = KeyHelpFor(options, in);
  TextPicture* pictures[] = {&skin.keyHelp.ready[0], &skin.keyHelp.ready[1], &skin.keyHelp.result,
                             &skin.keyHelp.practice};
  const std::string* lines[] = {&texts.ready[0], &texts.ready[1], &texts.result, &texts.practice};
  for (int i = 0; i < 4; ++i) {
    if (MakeTextPicture(*pictures[i], *font, *lines[i], kKeyHelpOutline, 512) != 0) continue;
    Tint(pictures[i]->sprite, kCreamOfWhite);
    pictures[i]->dc.font = nullptr;  // the font goes with this load step
  }
}

}  // namespace

void MakeObjects(Skin& skin, FontLibrary& fonts, const Options& options,
                 const ImageSettings& settings, const SkinInputs& in, int layoutHeight,
                 FrameBuffer& frame) {
  SkinObjects& o = skin.objects;
  if (!skin.loaded) {
    if (frame.section.empty()) CreateFrameBuffer(frame, layoutHeight);
    o.barLineStrip = MakeSprite(4, std::max(layoutHeight, 80));
    o.selectFont = fonts.CreateFont(16, 0, options.SelectFontName);
    o.verticalFont = fonts.CreateFont(16, 2700, options.SelectFontName);
    skin.loaded = true;
  }
  // The frame's context is switched to the new font before the old one goes.
  std::unique_ptr<Font> songTitle =
      fonts.CreateFont(settings.songTitleSize, 0, options.SelectFontName);
  frame.dc.font = songTitle.get();
  o.songTitleFont = std::move(songTitle);
  o.barLinePen = {PenStyle::Solid, 1, BarColour(180, 180, 180, settings.barLineColor)};
  o.barLinePenWide = {PenStyle::Solid, 3, BarColour(250, 210, 80, settings.barLineColor)};
  o.stageBrushes = {Brush{false, Rgb(250, 100, 30)}, Brush{false, Rgb(100, 180, 250)},
                    Brush{false, Rgb(250, 200, 60)}};
  o.fieldBrush = {false, Rgb(20, 20, 20)};
  o.playBrushes = {Brush{false, Rgb(20, 20, 80)}, Brush{false, Rgb(20, 20, 80)},
                   Brush{false, Rgb(40, 160, 250)}, Brush{false, Rgb(220, 200, 50)},
                   Brush{false, Rgb(240, 100, 30)}};
  DrawBarLineStrip(o, layoutHeight);
  MakeTitles(skin, fonts, options, settings, in);
  MakeKeyHelp(skin, fonts, options, in);
  std::string title = in.titleCp932;
  if (in.subtitleShown) title += " " + in.subtitleCp932;
  skin.playTitle = std::string(Cp932Truncate(title, 255));
  skin.playTitleExtent = GetTextExtentPoint32(frame.dc, skin.playTitle);
  if (o.songTitleFont && !skin.playTitle.empty() &&
      MakeTextPicture(skin.playTitlePicture, *o.songTitleFont, skin.playTitle, kTitleOutline,
                      512) == 0) {
    Tint(skin.playTitlePicture.sprite, kCreamOfWhite);
    skin.playTitlePicture.dc.font = nullptr;  // the font is the skin's, kept in its objects
  }
}

}  // namespace kb::skin
