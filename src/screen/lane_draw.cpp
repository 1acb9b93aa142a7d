// The lane: its background variant from the scroll-field cache, the branch layers and their
// slide, the hit flash, and the bar lines.
#include <algorithm>
#include <cstring>

#include "chart/scroll_math.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

constexpr const char* kTrackNames[] = {"Normal", "Expert", "Master"};

// Counts only whole rows that the section really holds, since the division drops a partial last
// row; the row copies below stay inside the buffer even when fb.height is larger.
int SectionRows(const FrameBuffer& fb) {
  return std::min(fb.height, static_cast<int>(fb.section.size() / kFrameWidth));
}

// Copies rows [srcRow, srcRow + rows) of an opaque cache picture to (x, y); the lane images
// need no blending.
void CopyRows(FrameBuffer& fb, const Sprite& cache, int srcRow, int rows, int x, int y, int width) {
  const SourceBounds b = BoundsOf(cache);
  // A negative x is not clipped but refuses the whole copy, so callers must pass a left edge
  // inside the frame.
  if (b.rows == 0 || x < 0 || x >= kFrameWidth) return;
  const int w = std::min({width, b.stride, kFrameWidth - x});
  const int limit = SectionRows(fb);
  for (int r = 0; r < rows; ++r) {
    const int sy = srcRow + r, dy = y + r;
    // Rows outside the picture or the frame are skipped one by one, so the rest still land in
    // place. The test on w must come before the copy: a negative width cast to size_t would become
    // a huge length.
    if (sy < 0 || sy >= b.rows || dy < 0 || dy >= limit || w <= 0) continue;
    std::memcpy(fb.section.data() + static_cast<size_t>(dy) * kFrameWidth + x,
                cache.pixels.get() + static_cast<size_t>(sy) * b.stride,
                static_cast<size_t>(w) * sizeof(uint32_t));
  }
}

uint32_t LatestDrumHit(const PlayerView& pl) {
  uint32_t latest = 0;
  // The signed difference orders times correctly across a wrap of the 32-bit counter: with latest
  // at 4294967280 and t at 5, t - latest is 21, so 5 counts as later. A time of 0 stands for no
  // hit, and 0 is returned when there was none.
  for (uint32_t t : pl.lastDrumHitTime)
    if (t != 0 && (latest == 0 || static_cast<int32_t>(t - latest) > 0)) latest = t;
  return latest;
}

bool InGogo(const PlayerView& pl, int track) {
  return track >= 0 && track < kMaxTracks && pl.gogo[track] != 0;
}

int BackgroundState(const FrameContext& c, int p) {
  const int states = std::max(1, c.skin().background.stateCount[0]);
  // The clamp keeps the image index inside the player's own block of states in the cache picture.
  return std::clamp(c.state.bgState[p], 0, states - 1);
}

// The lane image of the player's background state.
void CopyVariant(FrameContext& c, PlayerFrame& pf, int variant) {
  const Sprite& cache = c.skin().scrollFieldCache;
  const int image = LaneImageBase(c, pf.p) + variant;
  const FrameRect rect = LaneCopyRect(c, pf.lane, image);
  CopyRect(c.fb, cache, image * cache.height + (rect.y0 - pf.lane.top), rect);
}

}  // namespace

// Images are stacked by player, then by background state, eight variants each. With 3 states,
// player 1 in state 2 starts at (1 * 3 + 2) * 8 = 40 and owns images 40 to 47.
int LaneImageBase(const FrameContext& c, int p) {
  const int states = std::max(1, c.skin().background.stateCount[0]);
  return (p * states + BackgroundState(c, p)) * 8;
}

// The frame area that a copy of this image really fills, or an empty rectangle when nothing can be
// copied. LaneCover and the kept composite rely on it matching what CopyRect writes, so both must
// change together.
FrameRect LaneCopyRect(const FrameContext& c, const LaneViewport& lane, int image) {
  const Sprite& cache = c.skin().scrollFieldCache;
  const int h = cache.height;
  const SourceBounds b = BoundsOf(cache);
  if (h <= 0 || b.rows == 0 || lane.left < 0 || lane.left >= kFrameWidth) return {};
  const int w = std::min({std::min(cache.width, lane.width), b.stride, kFrameWidth - lane.left});
  if (w <= 0) return {};
  // Rows r of [0, min(h, lane height)) whose picture row image * h + r and frame row top + r
  // both exist.
  const long long srcRow = static_cast<long long>(image) * h;
  // A lane starting above the frame loses its first rows: top = -10 gives r0 = 10, and the
  // rectangle begins at frame row 0.
  const long long r0 = std::max({0LL, -srcRow, -static_cast<long long>(lane.top)});
  const long long r1 = std::min({static_cast<long long>(std::min(h, lane.height)), b.rows - srcRow,
                                 static_cast<long long>(SectionRows(c.fb)) - lane.top});
  if (r0 >= r1) return {};
  return {lane.left, static_cast<int>(lane.top + r0), lane.left + w,
          static_cast<int>(lane.top + r1)};
}

// Here srcRow is the picture row belonging to rect.y0, not to the lane's top; callers add the rows
// cut off above.
void CopyRect(FrameBuffer& fb, const Sprite& cache, int srcRow, FrameRect rect) {
  if (rect.Empty()) return;
  CopyRows(fb, cache, srcRow, rect.y1 - rect.y0, rect.x0, rect.y0, rect.x1 - rect.x0);
}

// While a step of the shown track is under way the layers slide by one lane height.
int LayerSlide(const FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  if (pl.branchStepTime == 0) return 0;
  const int lh = pf.lane.height;
  const double elapsed = static_cast<double>(c.now - pl.branchStepTime) / c.f;
  // Shrinks from a full lane height to 0 as elapsed goes from 0 to 100. With lh = 130 and elapsed
  // = 25, q is 97, and a step from track 0 to track 1 returns -97. Each further track between the
  // two adds a whole lane height.
  const int q = static_cast<int>((100 - elapsed) / 100 * lh);
  if (pl.targetTrack < pl.shownTrack) return (pl.shownTrack - pl.targetTrack - 1) * lh + q;
  if (pl.targetTrack > pl.shownTrack) return -((pl.targetTrack - pl.shownTrack - 1) * lh + q);
  return 0;
}

// Layers lie one lane height apart with the target track centred once the slide is 0.
// LayersInsideCopy repeats this placement and clipping, and KeyOf lists what it depends on, so a
// change here must be carried over to both.
void DrawBranchLayers(FrameContext& c, PlayerFrame& pf) {
  const int tracks = std::min(pf.chart.trackCount, kMaxTracks);
  if (tracks <= 1) return;
  const auto& layers = c.skin().branchLayers[pf.p];
  const bool pictures = layers[0].pixels != nullptr;
  const int slide = LayerSlide(c, pf);
  const LaneViewport& lane = pf.lane;
  for (int k = 0; k < tracks; ++k) {
    const int y = pf.CentreY() + (pf.player.targetTrack - k) * lane.height + slide;
    if (pictures) {
      const Sprite& layer = layers[k];
      const int w = std::min(lane.width, 512);
      // A lane narrower than 512 shows the right end of the layer: width 498 starts at source
      // column 14.
      DrawNote(c.fb, layer, lane.left, y - layer.height / 2, w, layer.height, 512 - w, 0, lane);
    } else if (y - 8 >= lane.top && y <= lane.top + lane.height) {
      StatusText(c, kFrameWidth - 100, y - 8, kTrackNames[k]);
    }
  }
}

namespace {

// Images 1 to 3 of the hit flash over the lane as it stands: the flash variant of the current
// background state and go-go, the branch layer of the target track, the hit picture on top.
void RemakeHitFlash(FrameContext& c, const PlayerFrame& pf, bool gogo) {
  const Sprite& cache = c.skin().hitFlashCache;
  const Sprite& field = c.skin().scrollFieldCache;
  const int pw = cache.width, ph = cache.height, lh = pf.lane.height;
  Sprite out = MakeSprite(pw, ph * 3);
  if (!out.pixels || field.height <= 0) return;
  const int states = std::max(1, c.skin().background.stateCount[0]);
  // Centres the flash in the lane: heights 130 and 110 start at row 10. The branch layer below
  // takes the same offset, so it lines up with the background.
  const int from = std::max(0, (lh - ph) / 2);
  const int w = std::min(pw, field.width);
  const SourceBounds fb = BoundsOf(field);
  const auto& layers = c.skin().branchLayers[pf.p];
  const int target = std::clamp(pf.player.targetTrack, 0, kMaxTracks - 1);
  for (int k = 0; k < 3; ++k) {
    // Skips the plain variant 0: hit kinds 0 to 2 take variants 1 to 3, or 5 to 7 in go-go.
    const int image = (pf.p * states + BackgroundState(c, pf.p)) * 8 + k + 1 + (gogo ? 4 : 0);
    for (int y = 0; y < ph; ++y) {
      const int sy = image * field.height + from + y;
      if (sy >= fb.rows) break;
      std::memcpy(out.pixels.get() + static_cast<size_t>(k * ph + y) * pw,
                  field.pixels.get() + static_cast<size_t>(sy) * fb.stride,
                  static_cast<size_t>(w) * sizeof(uint32_t));
    }
    if (pf.chart.trackCount > 1 && layers[target].pixels)
      ComposeSprite(ph, w, k * ph, out, layers[target], 512 - std::min(pf.lane.width, 512), from);
    ComposeSprite(ph, pw, k * ph, out, cache, 0, pf.p * 4 * ph);
  }
  out.width = pw;
  // The height is that of one picture although the pixels hold three stacked, so kind * h finds
  // the first row of a kind.
  out.height = ph;
  c.state.hitFlash[pf.p] = out;
}

void DrawHitFlash(FrameContext& c, PlayerFrame& pf, bool gogo) {
  const PlayerView& pl = pf.player;
  const Sprite& cache = c.skin().hitFlashCache;
  if (!cache.pixels) return;
  // Remade whenever the lane under it changed since it was last made.
  const int key = (pl.targetTrack * 2 + (gogo ? 1 : 0)) * 16 + BackgroundState(c, pf.p);
  bool remade = false;
  // The background state fills the low 16 values of the key, so it has to stay below 16 for keys
  // to remain distinct. Track 2 in go-go with state 3 gives (2 * 2 + 1) * 16 + 3 = 83.
  if (c.state.hitFlashFor[pf.p] != key) {
    RemakeHitFlash(c, pf, gogo);
    c.state.hitFlashFor[pf.p] = key;
    remade = true;
  }
  const Sprite& flash = c.state.hitFlash[pf.p];
  if (!flash.pixels || !Within(c.now, pl.lastHitTime, 75 * c.f)) return;
  const int kind = std::min<int>(pl.lastDrumHitKind, 2);
  const int h = flash.height;
  const int w = std::min({kFrameWidth - pf.lane.left, flash.width, pf.lane.width});
  if (remade) {
    DrawNote(c.fb, flash, pf.lane.left, pf.lane.top + pf.lane.height / 2 - h / 2, w, h, 0, kind * h,
             pf.lane);
  } else {
    // CopyRows is given no lane to clip by, so the start row is kept from rising above the lane's
    // top when the flash is taller than the lane.
    CopyRows(c.fb, flash, kind * h, h, pf.lane.left,
             pf.lane.top + std::max(0, pf.lane.height - h) / 2, w);
  }
}

bool BarLineVisible(const Chart& chart, int track, int m) {
  if (track < 0 || track >= kMaxTracks) return true;
  const size_t first = chart.barLineSwitchFirst[track];
  const size_t end =
      std::min(first + chart.barLineSwitchCount[track], chart.barLineSwitches.size());
  int visible = 1;
  // The last matching switch in list order wins, and without one the line is visible. With measure
  // 5 off and measure 9 on, measure 7 is hidden and measure 9 shown.
  for (size_t i = first; i < end; ++i)
    if (chart.barLineSwitches[i].measure <= m) visible = chart.barLineSwitches[i].visible;
  return visible == 1;
}

bool BranchStartsAt(const Chart& chart, const PlayerView& pl, int m) {
  return pl.sectionIndex < chart.branchSections.size() &&
         chart.branchSections[pl.sectionIndex].startMeasure == m;
}

}  // namespace

void DrawLane(FrameContext& c, PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  const bool gogo = InGogo(pl, pl.currentTrack);
  int variant = gogo ? 4 : 0;
  if (Within(c.now, LatestDrumHit(pl), 75 * c.f))
    variant = std::min<int>(pl.lastDrumHitKind, 2) + 1 + (gogo ? 4 : 0);
  // A false result means nothing has been drawn yet, so the background and then the layers are
  // drawn directly.
  if (!DrawLaneComposite(c, pf, variant)) {
    CopyVariant(c, pf, variant);
    DrawBranchLayers(c, pf);
  }
  // Drawn after the layers, so the plain variant covers them once the music has finished.
  if (c.snap.musicFinished) CopyVariant(c, pf, 0);
  DrawHitFlash(c, pf, gogo);
}

void DrawBarLines(FrameContext& c, PlayerFrame& pf) {
  const ChartSet& set = c.screen.charts;
  const Chart& chart = pf.chart;
  const LaneViewport& lane = pf.lane;
  const Sprite& strip = c.skin().objects.barLineStrip;
  const int track = pf.player.targetTrack;
  const int count =
      std::min<int>(chart.measureCount, static_cast<int>(set.measureStartTimes.size()));
  int handled = 0;
  // Hidden and off-lane measures count towards the eight as well, because continue still runs the
  // loop's increments.
  for (int m = c.snap.measureCursor; m < count && handled < 8; ++m, ++handled) {
    if (!BarLineVisible(chart, track, m)) continue;
    const int32_t tm = set.measureStartTimes[m];
    const double s = ScrollFactorAt(chart, track, tm);
    int x = pf.JudgeX() + ScrollDistance(chart, pf.t, tm, s, lane.width, pf.bm, Target::BarLine);
    // Reflects about hitX: with hitX = 400, a line at 450 moves to 350.
    if (pf.mirrored) x = 2 * lane.hitX - x;
    if (x < lane.left || x >= lane.left + lane.width) continue;
    const bool branch = BranchStartsAt(chart, pf.player, m);
    // The strip holds the plain line in column 0 and the three-pixel branch line in columns 1 to
    // 3.
    DrawNote(c.fb, strip, x, lane.top, branch ? 3 : 1, lane.height, branch ? 1 : 0, 0, lane);
  }
}

}  // namespace kb::screen
