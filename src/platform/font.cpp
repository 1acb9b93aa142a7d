/*
 * Turns CP932 text into pixels blended into a caller's buffer. fontconfig finds a font file,
 * FreeType opens and renders it, and each font keeps its rendered glyphs in a cache. CreateFont
 * settles the faces, the cell height and the ascent once; after that Measure and Draw read glyphs
 * from the same cache, so both hold the font's lock while they walk the text. Each font also holds
 * a share of the library state, so FreeType outlives the faces opened from it.
 */
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/encoding.h"

namespace kb {

// Freed when the last holder, the FontLibrary or a font, lets go. Either pointer may be null after
// a failed start, hence the checks.
struct FontLibrary::Shared {
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  ~Shared() {
    if (library) FT_Done_FreeType(library);
    if (config) FcConfigDestroy(config);
  }
};

namespace {

// A chosen face without this character counts as unable to show Japanese and is given a fallback
// face.
constexpr char32_t kJapaneseProbe = U'\u3042';  // hiragana a

struct FaceFile {
  std::string path;
  int index = 0;
};

// Finds the font file nearest to a family, or the default Japanese one for an empty name.
// fontconfig answers with its closest match, so true does not mean that the named family is
// installed.
bool MatchFace(FcConfig* config, const std::string& familyUtf8, FaceFile& out) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  if (!pattern) return false;
  if (!familyUtf8.empty()) {
    // The name has to replace sans-serif; merely added, it would rank behind it. The Japanese
    // language request stays in the pattern.
    FcPatternDel(pattern, FC_FAMILY);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  }
  // FcFontMatch expects both substitutions to have been applied to the pattern first.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // The string belongs to the match pattern, so it is copied before that is destroyed.
    out.path = reinterpret_cast<const char*>(file);
    out.index = index;
  }
  FcPatternDestroy(match);
  return ok;
}

// The caller owns the face and must release it before the FreeType library goes. Null when the
// file can't be opened.
FT_Face OpenFace(FT_Library library, const FaceFile& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return face;
}

// The face's cell (ascent + descent) in font units, as the platform's own font service
// measures a cell height.
void CellUnits(FT_Face face, int& ascent, int& descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else {
    ascent = face->ascender;
    // FreeType gives the descender as negative below the baseline; here both parts count as
    // positive.
    descent = -face->descender;
  }
  // SetSize and CreateFont divide by the sum, so it must come out at 1 or more whatever the font's
  // tables hold.
  if (ascent + descent <= 0) {
    ascent = face->units_per_EM ? face->units_per_EM : 1;
    descent = 0;
  }
}

}  // namespace

// A glyph as drawn: its advance and its 8-bit coverage, placed relative to the pen origin.
struct CachedGlyph {
  int advance = 0;
  int left = 0, top = 0;  // bitmap_left, bitmap_top
  int width = 0, rows = 0;
  std::vector<unsigned char> coverage;  // rows x width, 0..255
};

// The destructor body releases the faces before the member `shared` is dropped, so the library is
// still alive at that point.
struct Font::Impl {
  std::shared_ptr<FontLibrary::Shared> shared;
  FT_Face face = nullptr;
  FT_Face fallback = nullptr;  // the default face, for glyphs the chosen face lacks
  int height = 16;
  int ascent = 14;
  int escapement = 0;

  ~Impl() {
    if (fallback) FT_Done_Face(fallback);
    if (face) FT_Done_Face(face);
  }

  // With height 16, an em of 1000 units and a cell of 1200, this asks for 16 * 64 * 1000 / 1200 =
  // 853, about 13.3 pixels per em. At 72 dpi a point is a pixel; the floor of 64 is one pixel.
  void SetSize(FT_Face f) const {
    int a = 0, d = 0;
    CellUnits(f, a, d);
    // Character size in 26.6 so that the cell comes out at the requested height.
    long em64 = static_cast<long>(height) * 64 * f->units_per_EM / (a + d);
    FT_Set_Char_Size(f, 0, std::max(em64, 64L), 72, 72);
  }

  // The face holding the glyph and its index (0 = the missing-glyph box of the main face).
  FT_Face Pick(char32_t code, FT_UInt& index) const {
    index = FT_Get_Char_Index(face, code);
    if (index == 0 && fallback) {
      FT_UInt other = FT_Get_Char_Index(fallback, code);
      if (other != 0) {
        index = other;
        return fallback;
      }
    }
    return face;
  }

  // Rendered glyphs by code point; a title drawn many times over (its outline) renders each
  // glyph once. The lock makes a font safe to share between threads.
  mutable std::mutex lock;
  mutable std::unordered_map<char32_t, CachedGlyph> glyphs;

  // The caller must hold the lock. The reference lasts only until the next call, which may clear
  // the cache, so use each glyph before asking for another.
  const CachedGlyph& Glyph(char32_t code) const {
    auto found = glyphs.find(code);
    if (found != glyphs.end()) return found->second;
    if (glyphs.size() >= 8192) glyphs.clear();  // bounded whatever the text
    CachedGlyph g;
    FT_UInt index = 0;
    FT_Face f = Pick(code, index);
    // The advance is taken from an unturned load, because FreeType applies the transform to the
    // advance as well; a turned glyph would report no horizontal advance.
    FT_Set_Transform(f, nullptr, nullptr);
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      // 26.6 fixed point rounded to whole pixels: 864 (13.5 pixels) becomes 896 >> 6 = 14.
      g.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
    }
    // In FreeType's upward y axis this maps (x, y) to (y, -x), so a baseline running right runs
    // down. 0x10000 is 1.0 in 16.16.
    FT_Matrix turn{0, 0x10000, -0x10000, 0};  // 90 degrees clockwise on screen
    FT_Set_Transform(f, escapement == 2700 ? &turn : nullptr, nullptr);
    // When loading or rendering fails the glyph is cached without coverage: it draws nothing, but
    // the pen still moves by its advance.
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0 &&
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = f->glyph->bitmap;
      g.left = f->glyph->bitmap_left;
      g.top = f->glyph->bitmap_top;
      g.width = static_cast<int>(bitmap.width);
      g.rows = static_cast<int>(bitmap.rows);
      g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
      for (int row = 0; row < g.rows; ++row) {
        // Pitch is the byte distance between rows and can exceed the width; the cached copy is
        // packed without padding.
        const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (int col = 0; col < g.width; ++col) {
          // One-bit bitmaps keep the leftmost pixel in the highest bit: column 10 is bit 5 of byte
          // 1. They widen to 0 or 255 so that blending knows one format.
          g.coverage[static_cast<size_t>(row) * g.width + col] =
              bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                  ? static_cast<unsigned char>(((line[col >> 3] >> (7 - (col & 7))) & 1) * 255)
                  : line[col];
        }
      }
    }
    FT_Set_Transform(f, nullptr, nullptr);
    return glyphs.emplace(code, std::move(g)).first->second;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;
int Font::Height() const {
  return impl_->height;
}
int Font::Ascent() const {
  return impl_->ascent;
}
int Font::Escapement() const {
  return impl_->escapement;
}

// The height is the cell's whatever the text, so empty text measures 0 by Height().
TextSize Font::Measure(std::string_view cp932) const {
  TextSize size{0, impl_->height};
  std::lock_guard<std::mutex> hold(impl_->lock);
  for (char32_t code : Cp932ToUtf32(cp932)) size.cx += impl_->Glyph(code).advance;
  return size;
}

namespace {

// (left, top) is where the bitmap's top left pixel lands. Clipping is per pixel, so a glyph partly
// outside still shows its visible part.
void BlendCoverage(uint32_t* pixels, int width, int height, long long left, long long top,
                   const CachedGlyph& glyph, uint32_t colour) {
  const int cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
  for (int row = 0; row < glyph.rows; ++row) {
    const long long y = top + row;
    if (y < 0 || y >= height) continue;
    const unsigned char* line = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
    for (int col = 0; col < glyph.width; ++col) {
      const long long x = left + col;
      if (x < 0 || x >= width) continue;
      const int cover = line[col];
      if (cover == 0) continue;
      uint32_t& d = pixels[static_cast<size_t>(y) * width + x];
      const int inv = 255 - cover;
      // Adding 127 rounds to nearest: 200 over 100 at coverage 128 gives (25600 + 12700 + 127) /
      // 255 = 150. Full coverage yields exactly the text colour.
      const int r = (cr * cover + static_cast<int>((d >> 16) & 0xFF) * inv + 127) / 255;
      const int g = (cg * cover + static_cast<int>((d >> 8) & 0xFF) * inv + 127) / 255;
      const int b = (cb * cover + static_cast<int>(d & 0xFF) * inv + 127) / 255;
      d = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
    }
  }
}

}  // namespace

void Font::Draw(uint32_t* pixels, int width, int height, int x, int y, std::string_view cp932,
                uint32_t colour) const {
  if (!pixels || width <= 0 || height <= 0) return;
  const bool down = impl_->escapement == 2700;
  std::lock_guard<std::mutex> hold(impl_->lock);
  long long pen = 0;  // positions may come from files: kept in 64 bits, clipped per pixel
  for (char32_t code : Cp932ToUtf32(cp932)) {
    const CachedGlyph& glyph = impl_->Glyph(code);
    // Turned, the cell's top faces right, so the baseline lies `ascent` to the left of x and the
    // pen advances in y.
    const long long originX = down ? 0LL + x - impl_->ascent : x + pen;
    const long long originY = down ? y + pen : 0LL + y + impl_->ascent;
    // bitmap_top counts upward from the baseline: with y = 10, ascent 14 and top 12, the first row
    // lands on 10 + 14 - 12 = 12.
    BlendCoverage(pixels, width, height, originX + glyph.left, originY - glyph.top, glyph, colour);
    pen += glyph.advance;
  }
}

// A failed start leaves a null pointer instead of throwing; CreateFont then returns null.
FontLibrary::FontLibrary() : shared_(std::make_shared<Shared>()) {
  if (FT_Init_FreeType(&shared_->library) != 0) shared_->library = nullptr;
  shared_->config = FcInitLoadConfigAndFonts();
}

FontLibrary::~FontLibrary() = default;

std::unique_ptr<Font> FontLibrary::CreateFont(int height, int escapement,
                                              std::string_view faceNameCp932) {
  if (!shared_->library || !shared_->config) return nullptr;
  FaceFile chosen, fallback;
  // Looked up even when a face is named: it can fill in missing glyphs or replace a face that
  // won't open.
  bool haveDefault = MatchFace(shared_->config, "", fallback);
  std::string family = faceNameCp932.empty() ? std::string() : Cp932ToUtf8(faceNameCp932);
  bool haveChosen = !family.empty() && MatchFace(shared_->config, family, chosen);

  auto impl = std::make_unique<Font::Impl>();
  impl->shared = shared_;
  impl->escapement = escapement == 2700 ? 2700 : 0;
  if (haveChosen) impl->face = OpenFace(shared_->library, chosen);
  // Only a face lacking the probe gets a fallback, and only from another file. A face that has the
  // probe shows the box for any other glyph it lacks.
  if (impl->face && FT_Get_Char_Index(impl->face, kJapaneseProbe) == 0 && haveDefault &&
      fallback.path != chosen.path) {
    impl->fallback = OpenFace(shared_->library, fallback);
  }
  if (!impl->face && haveDefault) impl->face = OpenFace(shared_->library, fallback);
  if (!impl->face) return nullptr;

  int a = 0, d = 0;
  CellUnits(impl->face, a, d);
  long long cell = height == 0 ? 16 : height;  // 64 bits: the int limits may come from files
  // A negative height is the em size, scaled up to a cell: -16 with an em of 1000 and a cell of
  // 1200 units gives (19200 + 500) / 1000 = 19.
  if (cell < 0) {
    const long long em = std::max<long long>(1, impl->face->units_per_EM);
    cell = std::max<long long>(1, (-cell * (a + d) + em / 2) / em);
  }
  // Limited after the conversion, since that can enlarge the height.
  cell = std::min<long long>(cell, kMaxFontHeight);
  impl->height = static_cast<int>(cell);
  impl->ascent = static_cast<int>((cell * a + (a + d) / 2) / (a + d));
  // SetSize reads impl->height, so it must follow the assignment above. The fallback is scaled by
  // its own metrics to the same cell height.
  impl->SetSize(impl->face);
  if (impl->fallback) impl->SetSize(impl->fallback);
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

// Of the 5 x 5 offsets, the four corners (4 + 4 = 8 > 5) and the centre are left out, so the
// outline is 20 draws. The text goes last, on top of them.
void DrawOutlinedText(const Font& font, uint32_t* pixels, int width, int height, int x, int y,
                      std::string_view cp932, uint32_t colour, uint32_t outline) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (dx * dx + dy * dy <= 5 && (dx || dy))
        font.Draw(pixels, width, height, x + dx, y + dy, cp932, outline);
  font.Draw(pixels, width, height, x, y, cp932, colour);
}

}  // namespace kb
