/*
 * Paints one frame of the song list, either as horizontal rows or as vertical columns, and loads
 * the images and fonts for it. DrawSelectFrame sets up the geometry and a Painter that the helpers
 * share, then draws in layers: background, list, messages, high score, and last the wipe. Helpers
 * place things by a position along the row and a centre across it, so the same code serves both
 * directions. Whether the row image was loaded selects between the plain look and our own.
 */
#include "select/select_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/blitters.h"
#include "gfx/image_loader.h"
#include "select/select_paint.h"
#include "select/select_help_draw.h"

namespace kb {
using select::Geometry;
using select::Painter;
namespace {

constexpr uint32_t kPlainTextColour = 0xC8C8C8;
constexpr uint32_t kBrightLineColour = 0xE0E0E0;
constexpr uint32_t kOptionMessageMs = 1000;
// Star places per course, by course index. It limits the empty stars alone: a level above it still
// draws filled stars, up to ten.
constexpr int kStarMaximum[6] = {5, 7, 8, 10, 10, 10};

// The fraction is cut off, not rounded: 7.9 counts as 7 in both the stars and the level text.
int Truncated(double level) {
  return static_cast<int>(level);
}

std::string LevelText(const LanguageTexts& texts, double level) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s x %d", texts.LevelStar_f.c_str(), Truncated(level));
  return buffer;
}

bool InGenre(const SongEntry& e) {
  return e.genreIndex != 0;
}

// Indent in steps, not pixels: a genre stands at its own depth and a song one step deeper than its
// genre head. DrawEntry multiplies the steps by 10 for the bar and by 15 for the text.
int IndentOf(const SongEntry& e) {
  if (!InGenre(e)) return 0;
  if (e.kind == kEntryGenre) return e.depth;
  return e.genreHead ? e.genreHead->depth + 1 : 0;
}

// Genre numbers start at 1, with 0 for no genre, hence the g - 1. An entry without a usable colour
// gives 0, which DrawEntry takes as no accent.
uint32_t GenreColourOf(const SongList& list, const SongEntry& e) {
  const size_t g = e.genreIndex;
  if (g == 0 || g > list.genres.brushes.size()) return 0;
  return list.genres.brushes[g - 1].colour;
}

// The font colours are a list of their own, so the number is checked against its size here and not
// against that of the brushes.
uint32_t TextColourOf(const Painter& p, const SongList& list, const SongEntry& e) {
  if (p.own) return select::kCream;
  const size_t g = e.genreIndex;
  if (g == 0 || g > list.genres.fontColor.size()) return kPlainTextColour;
  return ColorRefToRgb(list.genres.fontColor[g - 1]);
}

// The courses shown as rows of the current chart, in drawing order.
std::vector<int> CourseRows(const SelectContext& ctx, const SongEntry& e, bool vertical) {
  std::vector<int> rows;
  for (int i = 0; i < 6; ++i) {
    // The vertical layout takes the courses from 5 down to 0, so the highest one gets the position
    // nearest the title.
    const int c = vertical ? 5 - i : i;
    if ((e.courseMask & (1u << c)) && CourseFitsPlayers(e.playStyles[c], ctx.choice.playerCount))
      rows.push_back(c);
  }
  return rows;
}

// Extra rows of the expanded current entry.
int ExpansionRows(const SelectContext& ctx, const SongEntry& e, bool vertical) {
  // DrawList moves the following entries by this count and DrawEntry stretches the bar by it, so
  // it must match the rows really drawn. For charts both sides therefore use CourseRows.
  if (ctx.options.Showscore == 0) return 0;
  if (e.kind == kEntryChart) return static_cast<int>(CourseRows(ctx, e, vertical).size());
  // One row more than the songs, for the course name and the averaged stars that DrawCourseFile
  // puts first.
  if (e.kind == kEntryCourseFile) return static_cast<int>(e.courseSongs.size()) + 1;
  return 0;
}

// Course must be 0 to 5, as it indexes kStarMaximum. For course 0 at level 3.7, places 0 to 2 are
// filled, 3 and 4 are empty and the rest stay blank; a level of 12 fills all ten.
void DrawStars(Painter& p, int centre, int course, double level, uint32_t colour) {
  const LanguageTexts& t = p.ctx.texts;
  const int filled = Truncated(level);
  for (int k = 0; k < 10; ++k) {
    if (k < filled) {
      p.Text(p.g.starStart + p.g.starStep * k, centre, t.LevelStar_f,
             p.own ? select::kGold : colour);
    } else if (k < kStarMaximum[course]) {
      p.Text(p.g.starStart + p.g.starStep * k, centre, t.LevelStar_v,
             p.own ? select::kDimGold : colour);
    }
  }
}

void DrawLevelRight(Painter& p, int centre, double level, int extent, uint32_t colour) {
  // The extent is that of the " x 10" label, not of this text, so the labels of different rows
  // start at the same place.
  p.Text(p.g.alongLength() - extent - 8, centre, LevelText(p.ctx.texts, level), colour);
}

// Our own look puts the clear mark after the ten star places, beside the best score (in a
// column, which has no room there, before the cursor instead) and the cursor where the mark was.
constexpr int kOwnMarkAlong = 425;
constexpr int kOwnColumnMarkAlong = 58;
constexpr int kOwnPlayerAlong[2] = {18, 38};

void DrawClearMark(Painter& p, int centre, uint16_t mark) {
  const Sprite& s = p.art.clearmark;
  if (!s.pixels || p.ctx.choice.playerCount != 1) return;
  // The image holds five frames side by side, one per mark, and marks above 4 use the last. An
  // image narrower than five pixels has no usable frame and is skipped.
  const int frameW = s.width / 5;
  if (frameW <= 0) return;
  const int h = s.height;
  int along = 80;
  if (p.own) along = p.g.vertical ? kOwnColumnMarkAlong + p.g.alongStart : kOwnMarkAlong;
  // A column swaps the axes: the position along becomes y, and the mark is centred across on x.
  const int x = p.g.vertical ? centre - h / 2 : along;
  const int y = p.g.vertical ? along : centre - h / 2;
  DrawSprite(p.fb, s, x, y, frameW, h, frameW * std::min<int>(mark, 4), 0);
}

// The course a collapsed chart tells its level by: the first player's, or in our own look,
// when the chart lacks it, its highest. -1: none.
int CollapsedCourse(const Painter& p, const SongEntry& e) {
  // The range test comes before the shift, so a choice above 5 is never looked up in the mask.
  const int course = p.ctx.choice.courses[0];
  if (course <= 5 && (e.courseMask & (1u << course))) return course;
  if (!p.own) return -1;
  for (int c = 5; c >= 0; --c)
    if (e.courseMask & (1u << c)) return c;
  return -1;
}

void DrawCourseRow(Painter& p, const SongEntry& e, int course, int centre, int extent,
                   uint32_t colour) {
  const SelectContext& ctx = p.ctx;
  const SelectScreenState& st = ctx.state;
  if (p.own) select::DrawCourseSymbol(p, select::kOwnSymbolAlong, centre, course);
  p.Text(125, centre, ctx.texts.CourseName(course), colour);
  // The cursor follows the player now being asked, while the badges further down mark the choices
  // of both players.
  if (st.phase >= kPhaseCourse && ctx.choice.courses[st.askedPlayer] == course) {
    // Drawn twice a pixel apart to thicken it; our outlined text is thick enough once.
    if (p.own) {
      p.Text(78, centre, ">>", select::kGold);
    } else {
      p.Text(105, centre, ">>", colour);
      p.Text(106, centre, ">>", colour);
    }
  }
  if (ctx.choice.playerCount == 2) {
    for (int player = 0; player < 2; ++player) {
      if (ctx.choice.courses[player] != course) continue;
      if (p.own)
        select::DrawPlayerBadge(p, kOwnPlayerAlong[player], centre, player);
      else
        p.Status(60 + 20 * player, centre, player == 0 ? "P1" : "P2");
    }
  }
  DrawStars(p, centre, course, e.level[course], colour);
  // A column has no room for the level text after its ten stars. Our own look puts the
  // course's best score there once it has one (the stars already tell the level).
  if (!p.g.vertical && p.own && e.highScore[course] != 0) {
    const std::string best = std::to_string(e.highScore[course]);
    p.Text(p.g.alongLength() - p.Extent(best) - 8, centre, best, select::kGold);
  } else if (!p.g.vertical) {
    DrawLevelRight(p, centre, e.level[course], extent, colour);
  }
  DrawClearMark(p, centre, e.highScoreMark[course]);
}

void DrawCourseFile(Painter& p, const SongEntry& e, int centre, int extent, uint32_t colour) {
  const SelectContext& ctx = p.ctx;
  // A first course outside 0 to 5 is shown as course 3, which keeps the level and mark lookups in
  // this function within their arrays.
  const int course = e.firstCourse <= 5 ? static_cast<int>(e.firstCourse) : 3;
  double sum = 0;
  for (const SongEntry* song : e.courseSongs) sum += song->level[course];
  // A file without songs gets average 0 instead of a division by zero.
  const double average = e.courseSongs.empty() ? 0 : sum / e.courseSongs.size();
  const int row = centre + p.g.pitch;
  if (p.own) select::DrawCourseSymbol(p, select::kOwnSymbolAlong, row, course);
  p.Text(125, row, ctx.texts.CourseName(course), colour);
  // DrawStars cuts off fractions, so the average is rounded first: levels 7 and 8 average 7.5 and
  // give eight stars, not seven.
  DrawStars(p, row, course, std::round(average), colour);
  for (size_t i = 0; i < e.courseSongs.size(); ++i) {
    const SongEntry& song = *e.courseSongs[i];
    // The summary row takes the first place below the title, so song 0 stands two pitches from the
    // centre.
    const int songRow = row + p.g.pitch * static_cast<int>(i + 1);
    p.Text(125, songRow, song.title, colour);
    DrawLevelRight(p, songRow, song.level[course], extent, colour);
    // The mark belongs to the whole course file, not to a song, so it is drawn once, beside the
    // first song.
    if (i == 0) DrawClearMark(p, songRow, e.highScoreMark[course]);
  }
}

void DrawExpandedChart(Painter& p, const SongEntry& e, int centre, int extent, uint32_t colour,
                       int rows) {
  const SelectContext& ctx = p.ctx;
  const SongList& list = ctx.list;
  const size_t g = e.genreIndex;
  const bool genre = g != 0 && g <= list.genres.brushes.size();
  // Without score rows the chart is not expanded: the first player's course is drawn on the
  // title's own centre line, or nothing if the chart lacks that course.
  if (ctx.options.Showscore == 0) {
    const int course = ctx.choice.courses[0];
    if (course <= 5 && (e.courseMask & (1u << course)))
      DrawCourseRow(p, e, course, centre, extent, colour);
    return;
  }
  // The box behind the last row's stars goes first, so the stars stay on top of it.
  if (!p.g.vertical && genre && rows > 0 && !p.own) {
    // With a pitch of 60 and three rows, the last row's centre lies 180 pixels past the title's.
    const int last = centre + p.g.pitch * rows;
    p.Box(245, 454, last - p.g.half, last + p.g.half, list.genres.brushes[g - 1],
          &list.genres.pens[g - 1]);
  }
  const std::vector<int> courses = CourseRows(ctx, e, p.g.vertical);
  for (size_t i = 0; i < courses.size(); ++i)
    DrawCourseRow(p, e, courses[i], centre + p.g.pitch * static_cast<int>(i + 1), extent, colour);
  // The branch label goes at the far end of the title's row, with its box drawn first so the text
  // stays readable.
  if (e.hasBranches) {
    const int along = p.g.alongLength();
    if (p.own)
      select::DrawOwnBar(p, along - 105, along - 2, centre - p.g.half, centre + p.g.half, 0, false,
                         false);
    else if (genre)
      p.Box(along - 105, along - 2, centre - p.g.half, centre + p.g.half,
            list.genres.brushes[g - 1], &list.genres.pens[g - 1]);
    p.Text(along - 100, centre, ctx.texts.HasBranch, colour);
  }
}

// Draws one entry around its centre. The rows count is the expansion of the current entry;
// DrawList passes 0 for the others, so their bars cover a single row.
void DrawEntry(Painter& p, const SongEntry& e, int centre, bool current, int rows, int extent) {
  const SelectContext& ctx = p.ctx;
  const SongList& list = ctx.list;
  const int indent = IndentOf(e);
  const uint32_t colour = TextColourOf(p, list, e);
  const size_t g = e.genreIndex;
  if (p.own) {
    select::DrawOwnBar(p, 10 * indent + 2, p.g.alongLength() - 2, centre - p.g.half,
                       centre + p.g.half + rows * p.g.pitch, GenreColourOf(list, e), current,
                       e.kind != kEntryGenre);
  } else if (g != 0 && g <= list.genres.brushes.size()) {
    // Genres and the current entry get an outline; other songs get the filled box alone.
    const bool outlined = e.kind == kEntryGenre || current;
    p.Box(10 * indent + 2, p.g.alongLength() - 2, centre - p.g.half,
          centre + p.g.half + rows * p.g.pitch, list.genres.brushes[g - 1],
          outlined ? &list.genres.pens[g - 1] : nullptr);
  }
  if (e.kind == kEntryGenre) {
    const uint32_t accent = GenreColourOf(list, e);
    p.Text(15 * indent + 5, centre, ctx.texts.GenreMark, p.own && accent ? accent : colour);
    p.Text(15 * indent + 26, centre, e.title, colour);
    return;
  }
  std::string title = e.title;
  if (current && !e.subtitle.empty()) {
    if (p.g.vertical) {
      // The subtitle stands in its own column, ending 16 pixels above the bottom when it fits.
      const int length = p.Extent(e.subtitle);
      const int titleEnd = 15 * indent + 25 + p.Extent(title);
      // The larger value wins, so a long title pushes the subtitle on: with a length of 384, a 100
      // pixel subtitle would start at 268, but after a title ending at 300 it starts at 300.
      const int along = std::max(titleEnd, p.g.alongLength() - 16 - length);
      p.Text(along, centre + 18, e.subtitle, colour);
    } else {
      title += " " + e.subtitle;
    }
  }
  p.Text(15 * indent + 25, centre, title, colour);
  const bool expanded = current && ctx.options.Showscore != 0;
  // Just collapsed charts use this course. The current entry shows its levels through
  // DrawExpandedChart instead, and -1 leaves the row without a level.
  const int course = CollapsedCourse(p, e);
  if (e.kind == kEntryChart && !expanded && !current && course >= 0) {
    if (p.own) select::DrawCourseSymbol(p, p.g.alongLength() - extent - 30, centre, course);
    DrawLevelRight(p, centre, e.level[course], extent, colour);
  }
  if (!current) return;
  if (e.kind == kEntryChart) DrawExpandedChart(p, e, centre, extent, colour, rows);
  if (e.kind == kEntryCourseFile && ctx.options.Showscore != 0)
    DrawCourseFile(p, e, centre, extent, colour);
}

// The visible entries before (nearest first) and after the current one, as far as the frame
// could show them.
void Neighbours(const SelectContext& ctx, int count, std::vector<const SongEntry*>& before,
                std::vector<const SongEntry*>& after) {
  // The current entry must not be null; DrawList returns early in that case.
  const SongEntry* current = ctx.state.current;
  const uint16_t side = ctx.state.side;
  // Hidden entries are stepped over without being counted, so the limit applies to visible ones.
  // The root ends the backward walk.
  for (const SongEntry* e = current->displayPrevious;
       e && e->kind != kEntryRoot && static_cast<int>(before.size()) < count;
       e = e->displayPrevious)
    if (IsVisible(*e, side)) before.push_back(e);
  for (const SongEntry* e = current->displayNext; e && static_cast<int>(after.size()) < count;
       e = e->displayNext)
    if (IsVisible(*e, side)) after.push_back(e);
}

void DrawList(Painter& p) {
  const SelectContext& ctx = p.ctx;
  const SongEntry* current = ctx.state.current;
  if (!current) return;
  const Geometry& g = p.g;
  // Measured once per frame with the widest usual label, so that all entries align their level
  // texts by the same width.
  const int extent = p.Extent(ctx.texts.LevelStar_f + " x 10");
  int centre = g.vertical ? g.width / 2 - 32 : g.height / 2 - 16;
  // Without score rows the whole list moves by 16 pixels: in a frame 384 high, the horizontal
  // centre goes from 176 to 192, the exact middle.
  if (ctx.options.Showscore == 0) centre += 16;
  if (!g.vertical && ctx.options.Showscore != 0 && ctx.state.phase == kPhaseCourse)
    centre -= g.pitch * ctx.state.cursorRow;
  const int rows = ExpansionRows(ctx, *current, g.vertical);
  std::vector<const SongEntry*> before, after;
  // The two extra entries cover rows that are cut by the frame's edges.
  Neighbours(ctx, g.acrossLength() / g.pitch + 2, before, after);
  for (size_t i = 0; i < before.size(); ++i)
    DrawEntry(p, *before[i], centre - g.pitch * static_cast<int>(i + 1), false, 0, extent);
  // Following entries start behind the expansion: with three course rows, the first one lies four
  // pitches from the centre.
  for (size_t i = 0; i < after.size(); ++i)
    DrawEntry(p, *after[i], centre + g.pitch * (rows + 1 + static_cast<int>(i)), false, 0, extent);
  // The current entry goes last, so its bar and texts lie over its neighbours where they overlap.
  DrawEntry(p, *current, centre, true, rows, extent);
  if (ctx.options.Showscore == 0) p.Line(0, 300, centre + g.half, kBrightLineColour);
}

void DrawBackground(FrameBuffer& fb, const Sprite& background) {
  // Clearing first leaves black wherever the image is missing or smaller than the frame.
  std::fill(fb.section.begin(), fb.section.end(), 0u);
  if (!background.pixels) return;
  const SourceBounds b = BoundsOf(background);
  const int rows = std::min(fb.height, b.rows);
  const int cols = std::min(fb.width, b.stride);
  // Source and frame rows have different lengths, so each side is indexed with its own width. The
  // mask drops the top byte and keeps the 24 colour bits.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      fb.section[static_cast<size_t>(y) * fb.width + x] =
          background.pixels[static_cast<size_t>(y) * b.stride + x] & 0xFFFFFF;
}

// The band behind the high score is the background again, whatever the list drew there.
void RestoreBand(FrameBuffer& fb, const Sprite& background, int x0, int y0, int w, int h) {
  const SourceBounds b = BoundsOf(background);
  // The loops are clipped to the frame, so a band partly outside it is safe to ask for; pixels the
  // background does not cover become black.
  for (int y = std::max(0, y0); y < std::min(fb.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(fb.width, x0 + w); ++x) {
      const bool inside = background.pixels && y < b.rows && x < b.stride;
      fb.section[static_cast<size_t>(y) * fb.width + x] =
          inside ? background.pixels[static_cast<size_t>(y) * b.stride + x] & 0xFFFFFF : 0;
    }
}

void DrawHighScore(Painter& p) {
  const SelectContext& ctx = p.ctx;
  const SongEntry* e = ctx.state.current;
  if (!e) return;
  // A course file's score is kept under its own first course, whatever course the player has
  // chosen.
  const int course = e->kind == kEntryCourseFile ? static_cast<int>(e->firstCourse)
                                                 : static_cast<int>(ctx.choice.courses[0]);
  // The range test must come before the array access; a score of 0 means there is nothing to show.
  if (course < 0 || course > 5 || e->highScore[course] == 0) return;
  if (p.own) {
    select::DrawOwnHighScore(p, e->highScore[course]);
    return;
  }
  const int w = p.fb.width, h = p.fb.height;
  const int top = p.g.vertical ? 0 : h - 20;
  // In a frame 512 wide the band covers x 366 to 509, and the text starts 4 pixels inside it.
  // Restoring it keeps list entries from showing through the score.
  RestoreBand(p.fb, p.art.background, w - 146, top, 144, 20);
  char text[32];
  std::snprintf(text, sizeof text, "HiScore :%8u", e->highScore[course]);
  DrawStatusText(p.fb, p.fallback, p.art.font, w - 142, p.g.vertical ? 0 : h - 16, text);
}

}  // namespace

void LoadSelectArt(SelectArt& art, const SearchPaths& paths, Platform& platform,
                   const std::string& faceNameCp932) {
  int w = 0, h = 0;
  // The background must be exactly 512 by 384, or it is dropped and the screen is drawn on black.
  // The other images are accepted at any size here.
  if (LoadImageByName(paths, platform, "songselectbg", art.background, w, h) != 0 || w != 512 ||
      h != 384)
    art.background = Sprite{};
  // A failed load resets the sprite to an empty one, because the drawing code tells a missing
  // image by its null pixels.
  if (LoadImageByName(paths, platform, "clearmark", art.clearmark, w, h) != 0)
    art.clearmark = Sprite{};
  if (LoadImageByName(paths, platform, "font", art.font, w, h) != 0) art.font = Sprite{};
  // This image decides more than its own drawing: without it the whole screen uses the plain look.
  if (LoadImageByName(paths, platform, "songselectrow", art.rowTab, w, h) != 0)
    art.rowTab = Sprite{};
  if (LoadImageByName(paths, platform, "songselectcourse", art.courseSymbols, w, h) != 0)
    art.courseSymbols = Sprite{};
  art.fonts = std::make_unique<FontLibrary>();
  art.selectFont = art.fonts->CreateFont(16, 0, faceNameCp932);
  art.verticalFont = art.fonts->CreateFont(16, 2700, faceNameCp932);
  art.helpFont = art.fonts->CreateFont(12, 0, faceNameCp932);
  art.loaded = true;
}

void DrawSelectFrame(FrameBuffer& fb, const SelectArt& art, const SelectContext& ctx,
                     uint32_t now) {
  DrawBackground(fb, art.background);
  Geometry g;
  // Any value other than 1 selects the vertical list; the horizontal one keeps Geometry's default
  // measures.
  g.vertical = ctx.options.SongSelect != 1;
  g.width = fb.width;
  g.height = fb.height;
  if (g.vertical) {
    g.pitch = 60;
    g.half = 26;
    g.starStart = 212;
    g.starStep = 16;
    if (art.rowTab.pixels) {
      // Below the header and above the help line the ten stars close up to fit.
      g.alongStart = 34;
      g.alongEnd = select::kHelpBand + 2;
      // The tenth star then starts at 205 + 9 * 12 = 313 instead of 212 + 9 * 16 = 356.
      g.starStart = 205;
      g.starStep = 12;
    }
  }
  SelectFonts fonts{art.selectFont.get(), art.verticalFont.get()};
  Painter p{fb, art, ctx, g, MakeTextOutput(g.vertical, fonts, &fb), {}};
  // Set before any drawing, since the list helpers choose colours and positions by it.
  p.own = art.rowTab.pixels != nullptr;
  // The status texts fall back to the plain horizontal text when "font" is missing.
  static const TextOutputFn kPlain = DrawTextHorizontal;
  p.fallback.fontImagePresent = art.font.pixels != nullptr;
  p.fallback.textOutput = &kPlain;
  fb.dc.font = art.selectFont.get();
  DrawList(p);
  const SelectScreenState& st = ctx.state;
  const bool message = !st.optionMessage.empty() && now - st.optionMessageTime < kOptionMessageMs;
  if (p.own) {
    select::DrawStatusBadges(p);
    if (message) select::DrawOptionBadge(p, st.optionMessage);
    select::DrawSelectKeyHelp(p, ctx.helpLineCp932);
  } else if (message) {
    DrawStatusText(fb, p.fallback, art.font, 2, 2, st.optionMessage);
  }
  // Drawn after the list, as restoring the band wipes whatever the list left there.
  DrawHighScore(p);
  if (!p.own) DrawSelectHelp(fb, art.selectFont.get(), ctx.helpLineCp932);
  const double factor = ctx.options.playSpeedFactor;
  // The blackout waits 150 ms scaled by the speed factor, so at factor 2 it begins 300 ms after
  // the decision.
  if (st.phase == kPhaseDecided && now - st.decisionTime >= 150 * factor)
    std::fill(fb.section.begin(), fb.section.end(), 0u);
  // The wipe comes last so that it acts on the finished picture, including the blackout; its
  // second value is 0 once a song is decided and 1 before that.
  DrawWipe(fb, WipeState{st.decisionTime, st.phase == kPhaseDecided ? 0 : 1}, now, factor);
}

}  // namespace kb
