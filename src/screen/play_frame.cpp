/*
 * Composes a play frame by painting layers over one another, so the order of calls decides what
 * covers what. Each player first gets a PlayerFrame, which fixes the lane and chart time that the
 * layers share; then come the lanes, notes and HUD, and last the panels, texts and wipe.
 * ScreenState carries note positions and other records from one frame to the next, while the
 * snapshot and screen are only read. A LayerTimer goes along and splits the elapsed time among the
 * layers when timings are wanted.
 */
#include "screen/play_frame.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "chart/scroll_math.h"
#include "screen/frame_parts.h"
#include "screen/timing_draw.h"

namespace kb {
namespace screen {

namespace {

// The offsets are added in 64 bits and then saturated, so extreme values can't overflow: frame
// time 10000 with video 30 and audio 50 gives 9980. With BM scrolling that time also passes
// through FrozenTime before anything is placed by it.
PlayerFrame MakePlayerFrame(const FrameContext& c, int p) {
  const Chart& chart = c.screen.charts.charts[p];
  const PlayerView& pl = c.snap.players[p];
  PlayerFrame pf{p, chart, pl, LaneAsDrawn(c, p), false, false, 0};
  pf.mirrored = c.screen.mirrorPlay != 0;
  pf.bm = BmScrolling(chart, pl.scrollOption, pl.playOption);
  const int32_t t =
      SaturateToClock(int64_t{c.frameTime} + c.screen.videoOffsetMs - c.screen.audioOffsetMs);
  pf.t = pf.bm ? FrozenTime(chart, t) : t;
  return pf;
}

}  // namespace

// Works on a copy, so the shared lanes stay as they are. hitX counts from the lane's left edge and
// must be mirrored before left is zeroed: left 100 and hitX 50 become kFrameWidth - 150.
LaneViewport LaneAsDrawn(const FrameContext& c, int p) {
  LaneViewport lane = c.screen.lanes[p];
  if (c.screen.mirrorPlay != 0) {
    // The field runs from the left: the mark stands as far from the right edge as it did
    // from the left.
    lane.hitX = kFrameWidth - lane.left - lane.hitX;
    lane.left = 0;
    lane.right = lane.width;
  }
  return lane;
}

namespace {

using Clock = std::chrono::steady_clock;

// Add charges all the time since the previous Add to the given field, so it has to be called right
// after the layer it measures. Fields accumulate, which sums the players; with null timings Add
// does nothing.
struct LayerTimer {
  FrameTimings* timings;
  Clock::time_point last = Clock::now();
  void Add(double FrameTimings::*field) {
    if (!timings) return;
    const Clock::time_point now = Clock::now();
    timings->*field += std::chrono::duration<double, std::micro>(now - last).count();
    last = now;
  }
};

// One player's lane, notes and HUD (the roll counters, the milestone balloon and the texts
// follow once every player's lane is drawn).
void DrawPlayer(FrameContext& c, PlayerFrame& pf, LayerTimer& timer) {
  DrawCourseSymbol(c, pf);
  DrawCharacter(c, pf);
  if (pf.p == 0) DrawSongTitle(c);
  DrawDancers(c, pf);
  timer.Add(&FrameTimings::backgroundUs);
  const Sprite& strip = c.pic().hrSeNotes;
  if (strip.pixels) {
    const int y = c.screen.layout.play.player[pf.p].seNotesY;
    DrawSprite(c.fb, strip, (kFrameWidth - strip.width) / 2, y - strip.height / 2, strip.width,
               strip.height, 0, 0);
  }
  const bool drum = pf.chart.gameType == 0;
  if (drum) {
    DrawLane(c, pf);
    DrawBarLines(c, pf);
  }
  timer.Add(&FrameTimings::fieldUs);
  // The note drawers write these by note index, so they must match the table before any of them
  // runs. They are reset just on a change of size; otherwise the last frame's positions remain.
  if (c.state.screenX.size() != c.screen.charts.noteTable.size()) {
    c.state.screenX.assign(c.screen.charts.noteTable.size(), 0);
    c.state.screenY.assign(c.screen.charts.noteTable.size(), 0);
  }
  if (drum) {
    DrawMarkAndFire(c, pf);
    DrawNotes(c, pf);
    DrawLoopLines(c, pf);  // over the notes: a loop's ends stay in sight in a dense passage
  } else if (pf.chart.gameType == 1) {
    DrawPanelNotes(c, pf);
  } else if (pf.chart.gameType == 2) {
    DrawKeyedField(c, pf);
  }
  timer.Add(&FrameTimings::notesUs);
  if (drum) DrawPlayerHud(c, pf);
  if (drum && c.snap.feedback.hitErrorBar && c.snap.stageStatus >= kStageMusicReady)
    DrawHitErrorBar(c, pf);
  timer.Add(&FrameTimings::hudUs);
}

// All the PlayerFrames are built up front, because the last player's turn draws from every one of
// them. The clamp to at least one player makes frames[0] valid for AlignBeats, which runs before
// any player is drawn.
void DrawPlayers(FrameContext& c, LayerTimer& timer) {
  const int players = std::clamp(c.screen.playerCount, 1, kMaxPlayers);
  std::vector<PlayerFrame> frames;
  frames.reserve(players);
  for (int p = 0; p < players; ++p) frames.push_back(MakePlayerFrame(c, p));
  AlignBeats(c, frames[0]);
  for (int p = 0; p < players; ++p) {
    DrawPlayer(c, frames[p], timer);
    // Waits for the last lane, since a later player's lane would otherwise paint over an earlier
    // player's balloon and counters.
    if (p == players - 1)
      for (const PlayerFrame& pf : frames) {
        DrawBalloonPose(c, pf);
        DrawRollCounter(c, pf);
        DrawBalloonCounter(c, pf);
      }
    DrawGoGoSplash(c, frames[p]);
    if (ResultShown(c, 2)) {
      // The full result covers the whole screen: no further player is drawn.
      DrawFullResult(c);
      timer.Add(&FrameTimings::hudUs);
      return;
    }
    if (ResultShown(c, 1)) DrawCompactResult(c, frames[p]);
    DrawMilestoneBalloon(c, frames[p]);
    DrawPlayerTexts(c, frames[p]);
    timer.Add(&FrameTimings::hudUs);
  }
}

}  // namespace
}  // namespace screen

void ComposePlayFrame(FrameBuffer& fb, const PlayScreen& screen, const FrameSnapshot& snap,
                      ScreenState& state, uint32_t now, FrameTimings* timings) {
  // Returning here leaves the buffer, the timings and the HUD record as the previous frame left
  // them.
  if (!snap.taken || screen.charts.noteTable.empty() || fb.section.empty()) return;
  // The tick's own factor: a practice play changes the options' while frames are drawn.
  const double given = snap.factor > 0 ? snap.factor : screen.options.playSpeedFactor;
  // Falls back to 1.0 when neither source gives a positive factor, so f is above zero for
  // everything that scales by it.
  const double f = given > 0 ? given : 1.0;
  screen::FrameContext c{fb, screen, snap, state, now, f, FrameChartTime(snap, now, f)};
  if (timings) *timings = {};
  // Resetting the count is enough: entries past it are stale and get overwritten by later Adds.
  state.hud.count = state.hud.dropped = 0;
  screen::LayerTimer timer{timings};
  screen::DrawBackgrounds(c);
  timer.Add(&FrameTimings::backgroundUs);
  screen::DrawPlayers(c, timer);
  screen::DrawPracticePanel(c);
  screen::DrawStatusTexts(c);
  screen::DrawNotice(c);
  DrawWipe(fb, screen.wipe, now, f);
  timer.Add(&FrameTimings::hudUs);
}

// The clock is read once, so every animation in the frame works from the same instant. The buffer
// is presented even when composing returned early.
void DrawPlayFrame(Platform& platform, FrameBuffer& fb, const PlayScreen& screen,
                   const FrameSnapshot& snap, ScreenState& state) {
  const uint32_t now = platform.TimeGetTime();
  ComposePlayFrame(fb, screen, snap, state, now);
  platform.PresentFrame(fb.section.data(), fb.width, fb.height);
}

}  // namespace kb
