// Fonts by height and face name, backed by FreeType and fontconfig. Text is CP932; glyphs are
// looked up by Unicode. Escapement 2700 turns the glyphs 90 degrees clockwise so the text runs
// downward.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace kb {

struct TextSize {
  int cx = 0;  // along the text: the sum of the advances
  int cy = 0;  // across the text: the cell height
};

class FontLibrary;

// The tallest cell a font is made with: taller requests (they come from settings files) get
// this height, so no glyph renders into a picture larger than the frame could ever show.
constexpr int kMaxFontHeight = 512;

// A font may be used from several threads: its calls are serialised by the font itself.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int Height() const;      // cell height in pixels (ascent + descent)
  int Ascent() const;      // baseline below the cell's top
  int Escapement() const;  // 0 or 2700

  // Width and height of the text as the unturned font lays it out.
  TextSize Measure(std::string_view cp932) const;

  // Draws the glyphs in colour (0x00RRGGBB) into a top-down 32-bit buffer, clipped to it.
  // The reference point (x, y) is the top left of the first cell, or, for escapement 2700,
  // the top right of the turned cell. Covered pixels get alpha 0; anti-aliased edges blend
  // into the destination colour; uncovered pixels are left alone.
  void Draw(uint32_t* pixels, int width, int height, int x, int y, std::string_view cp932,
            uint32_t colour) const;

  struct Impl;

 private:
  friend class FontLibrary;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The text over a 2-pixel outline (a disc of radius about 2), as the game's cream-on-dark texts
// are drawn; (x, y) as for Font::Draw.
void DrawOutlinedText(const Font& font, uint32_t* pixels, int width, int height, int x, int y,
                      std::string_view cp932, uint32_t colour, uint32_t outline);

// Owns the FreeType library; fonts made by it keep it alive.
class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Height as CreateFont takes it: positive is the cell height, negative the character
  // height, 0 a default of 16; the cell is at most kMaxFontHeight. An empty face name, or one that
  // cannot show Japanese, gives the default Japanese-capable face. Null only when no face can be
  // loaded at all.
  std::unique_ptr<Font> CreateFont(int height, int escapement, std::string_view faceNameCp932);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace kb
