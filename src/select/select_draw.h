// One frame of the select screen: background, the visible part of the list around the current
// entry with genre bars, titles, course rows, level stars and clear marks, the option message,
// the high score and the wipe. Rows in horizontal mode, columns of vertical text in vertical mode.
#pragma once

#include <memory>
#include <string>

#include "gfx/sprite.h"
#include "gfx/text_drawers.h"
#include "platform/font.h"
#include "platform/search_folder.h"
#include "select/select_screen.h"
#include "skin/text_render.h"

namespace kb {

// The pictures and fonts the screen draws with. Lifetime: the run (loaded on first use).
struct SelectArt {
  Sprite background;  // "songselectbg", 512 x 384; no pixels: black
  Sprite clearmark;   // "clearmark", five frames side by side; no pixels: no marks
  Sprite font;        // "font", the 8 x 12 status font; no pixels: the text output instead
  // "songselectrow", the default skin's own row tab (tinted with the genre's colour): with it
  // the screen takes our own look, without it the plain bars of any other skin.
  Sprite rowTab;
  Sprite courseSymbols;  // "songselectcourse", six frames by course index; our own look only
  std::unique_ptr<FontLibrary> fonts;
  std::unique_ptr<Font> selectFont, verticalFont;
  std::unique_ptr<Font> helpFont;  // 12 pixels, for the key help of our own look
  bool loaded = false;
};

// Loads the pictures by name from the search folders and makes the 16-pixel select fonts
// (faceNameCp932: SelectFontName, "" for the default face).
void LoadSelectArt(SelectArt& art, const SearchPaths& paths, Platform& platform,
                   const std::string& faceNameCp932);

// Draws the frame for the screen's state at `now` into fb (its height is the clipping bound).
void DrawSelectFrame(FrameBuffer& fb, const SelectArt& art, const SelectContext& ctx, uint32_t now);

}  // namespace kb
