// The parts of one frame and what each is given: the frame's shared values and one player's
// view of the lane. Internal to the play screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/gdi.h"
#include "screen/play_frame.h"

namespace kb::screen {

// Milliseconds since an event; an event time of 0 counts as long past.
inline uint32_t Since(uint32_t now, uint32_t eventTime) {
  return eventTime == 0 ? std::numeric_limits<uint32_t>::max() : now - eventTime;
}
inline bool Within(uint32_t now, uint32_t eventTime, double ms) {
  const uint32_t e = Since(now, eventTime);
  return e != std::numeric_limits<uint32_t>::max() && e < ms;
}

struct FrameContext {
  FrameBuffer& fb;
  const PlayScreen& screen;
  const FrameSnapshot& snap;
  ScreenState& state;
  uint32_t now = 0;
  double f = 1.0;         // play-speed factor
  int32_t frameTime = 0;  // chart time of the frame's moment
  const Skin& skin() const { return screen.skin; }
  const SkinPictures& pic() const { return screen.skin.pic; }
  bool FullWindow() const { return screen.options.Windowmode == 2; }
};

// One player's lane as this frame draws it.
struct PlayerFrame {
  int p = 0;
  const Chart& chart;
  const PlayerView& player;
  LaneViewport lane;  // the mirrored copy in mirrored-field mode
  bool mirrored = false;
  bool bm = false;  // BM / HB scrolling
  int32_t t = 0;    // chart time for this player (frozen during a delay with bm)
  int JudgeX() const { return lane.left + lane.hitX; }
  int CentreY() const { return lane.top + lane.centreY; }
};

// An event the tick recorded after the frame read its clock moves the frame's now up to it.
inline uint32_t Raised(FrameContext& c, uint32_t eventTime) {
  if (eventTime != 0 && static_cast<int32_t>(eventTime - c.now) > 0) c.now = eventTime;
  return Since(c.now, eventTime);
}

// Notes where an HUD element was placed (when the frame keeps that record): a whole rectangle,
// or the visible pixels of a picture's cell drawn onto x, y, w, h.
inline void Mark(FrameContext& c, HudPart part, int p, int x, int y, int w, int h) {
  c.state.hud.Add(part, p, x, y, w, h);
}
struct Cell {
  int x = 0, y = 0, w = 0, h = 0;
};
void MarkDrawn(FrameContext& c, HudPart part, int p, const Sprite& s, Cell cell, int x, int y,
               int w, int h);

// A context of its own over the frame's rows for pens and brushes (the frame's own context
// keeps the text settings).
inline DeviceContext ShapeContext(FrameContext& c) {
  DeviceContext dc;
  SelectBitmap(dc, c.fb.section.data(), kFrameWidth,
               std::min(c.fb.height, static_cast<int>(c.fb.section.size() / kFrameWidth)));
  return dc;
}

// The player's current track is in go-go.
inline bool InGogo(const PlayerView& pl) {
  return pl.currentTrack >= 0 && pl.currentTrack < kMaxTracks && pl.gogo[pl.currentTrack] != 0;
}
// The drum's centre: in the middle of the space left of the lane (right of it when mirrored).
inline int DrumX(const FrameContext& c, const PlayerFrame& pf) {
  const int left = c.screen.lanes[pf.p].left;
  return pf.mirrored ? kFrameWidth - left / 2 - 1 : left / 2 + 1;
}

// The notes the gauge fills over (those of the previous track, at least 1), and the gauge's
// share of its full mark: the gauge over twice that count.
int GaugeNotes(const PlayerView& pl);
double GaugeShare(const PlayerView& pl);
// The fill over width pixels for a share v: it reaches the clear line (the clear fraction of
// the width) at v = S x R and the right end at v = R.
int MappedGaugeWidth(double v, const PlayerView& pl, int width);
// The column group of a unit starting at x: the ends, the parts before and after the clear
// line, the line itself.
int GaugeUnitKind(int x, int unit, int line, int width);

// The balloon or potato the player is hitting: the note just before the cursor on the current
// track (once one is reached the cursor waits on its end; the track's first note while the
// cursor is still there), reached by the chart time, not burst, with hits left (a potato's are
// shared by the players). Null when there is none.
const Note* BalloonUnderWay(const FrameContext& c, const PlayerFrame& pf, int* hitsLeft = nullptr);

// Columns [x0, x1) of rows [y0, y1) of the frame.
struct FrameRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
// Player p's lane as the frame draws it: in the mirrored field it runs from the left edge.
LaneViewport LaneAsDrawn(const FrameContext& c, int p);
// Where the lane picture `image` of the field cache is copied (opaque, whatever lay there).
FrameRect LaneCopyRect(const FrameContext& c, const LaneViewport& lane, int image);
// The part of the frame that player p's lane covers with an opaque copy later in this frame,
// whichever lane variant it shows; empty when that lane is not drawn.
FrameRect LaneCover(const FrameContext& c, int p);
// Draws the lane image of `variant` with the branch layers over it from the kept composite
// (made now when missing); false when it cannot be kept, and nothing was drawn.
bool DrawLaneComposite(FrameContext& c, PlayerFrame& pf, int variant);
// The first image of the field cache for the player's background state.
int LaneImageBase(const FrameContext& c, int p);
// Copies rows of the opaque cache picture onto rect, the rect's first row from srcRow.
void CopyRect(FrameBuffer& fb, const Sprite& cache, int srcRow, FrameRect rect);
void DrawBranchLayers(FrameContext& c, PlayerFrame& pf);
int LayerSlide(const FrameContext& c, const PlayerFrame& pf);

void DrawBackgrounds(FrameContext& c);
void DrawLane(FrameContext& c, PlayerFrame& pf);
void DrawBarLines(FrameContext& c, PlayerFrame& pf);
void DrawNotes(FrameContext& c, PlayerFrame& pf);
void DrawMarkAndFire(FrameContext& c, PlayerFrame& pf);
void DrawPlayerHud(FrameContext& c, PlayerFrame& pf);
void DrawNormaGauge(FrameContext& c, const PlayerFrame& pf);
void DrawDrum(FrameContext& c, const PlayerFrame& pf);
void DrawUpperExplosions(FrameContext& c, const PlayerFrame& pf);
void DrawAddedScores(FrameContext& c, const PlayerFrame& pf);
void DrawBranchBalloon(FrameContext& c, const PlayerFrame& pf);
void DrawRollCounter(FrameContext& c, const PlayerFrame& pf);
void DrawMilestoneBalloon(FrameContext& c, const PlayerFrame& pf);
void DrawPlayerTexts(FrameContext& c, const PlayerFrame& pf);
bool Cleared(const PlayerView& pl);
// The result of this kind (ShowResult 1 compact, 2 full) is up: the song is over and settled.
bool ResultShown(const FrameContext& c, int kind);
void DrawCompactResult(FrameContext& c, const PlayerFrame& pf);
void DrawFullResult(FrameContext& c);
void DrawNoteBound(FrameContext& c, const PlayerFrame& pf);
void DrawGoGoSplash(FrameContext& c, const PlayerFrame& pf);
void DrawBalloonCounter(FrameContext& c, const PlayerFrame& pf);
void DrawPanelNotes(FrameContext& c, PlayerFrame& pf);
void DrawKeyedField(FrameContext& c, PlayerFrame& pf);
void DrawCourseSymbol(FrameContext& c, const PlayerFrame& pf);
// Once per frame, from the first player's chart: the beat corrections move one millisecond.
void AlignBeats(FrameContext& c, const PlayerFrame& pf);
void DrawCharacter(FrameContext& c, const PlayerFrame& pf);
void DrawSongTitle(FrameContext& c);
void DrawBalloonPose(FrameContext& c, const PlayerFrame& pf);
void DrawDancers(FrameContext& c, const PlayerFrame& pf);
void DrawMob(FrameContext& c, const PlayerFrame& pf);
void DrawStatusTexts(FrameContext& c);
// The one-line key help of the ready screen (with the autoplay state) and of the full result.
void DrawReadyHelp(FrameContext& c);
void DrawLoopLines(FrameContext& c, PlayerFrame& pf);
void DrawPracticePanel(FrameContext& c);
void DrawResultHelp(FrameContext& c);
// What this play could not keep (the frame copy's notice), one line each at the top.
void DrawNotice(FrameContext& c);

// A picture's frame centred on (x, y), clipped to the frame buffer.
void DrawCentred(FrameBuffer& fb, const Sprite& s, int x, int y, int sx, int sy, int w, int h);

// The bounds kept for s, measured first when they are not s's own with cells of its frame size.
const ClearBounds& MeasuredBounds(ClearBounds& kept, const Sprite& s);
// DrawSprite, DrawCentred, DrawFaded and the normal lane drawers, each drawing only the part of
// its rectangle that holds visible pixels of s (bounds measured on s): the same words as the
// whole rectangle.
void DrawCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r);
void DrawCentredCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, int x, int y, int sx,
                    int sy, int w, int h);
void DrawFadedCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r, int fade);
// The whole of s (its first frame's size from its corner) faded, centred on (x, y).
void DrawFadedCentredCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, int x, int y,
                         int fade);
void DrawNoteCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r,
                 const LaneViewport& lane);
void DrawNoteTintedCut(FrameBuffer& fb, const ClearBounds& b, const Sprite& s, DrawRect r, int mulR,
                       int mulG, int mulB, const LaneViewport& lane);
// Status text when the font picture or the text output can show it.
void StatusText(FrameContext& c, int x, int y, std::string_view text);

}  // namespace kb::screen
