// The figures around the lane: the course symbol and the player's character dancing to the
// beat (two-beat phase), jumping at combo milestones.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "screen/frame_parts.h"
#include "screen/scroll_math.h"

namespace kb::screen {
namespace {

bool InGogo(const PlayerState& pl) {
  return pl.currentTrack >= 0 && pl.currentTrack < kMaxTracks && pl.gogo[pl.currentTrack] != 0;
}

struct Beat {
  int32_t b = 500;     // beat length
  int64_t phase2 = 0;  // two-beat phase
};

Beat BeatAt(const PlayerFrame& pf) {
  const Chart& chart = pf.chart;
  Beat beat;
  if (chart.tempoChanges.empty()) return beat;
  const int c = TempoIndexAt(chart, pf.t);
  if (c < static_cast<int>(chart.beatLengths.size())) beat.b = std::max(1, chart.beatLengths[c]);
  const TempoChange& tc = chart.tempoChanges[c];
  beat.phase2 = int64_t{pf.t} - tc.timeMs + tc.phase2Beat;
  return beat;
}

// Row 3 with a full gauge, 2 while missing outside go-go, else 0.
int CharacterRow(const PlayerState& pl, const Chart& chart) {
  const int track = std::clamp(pl.previousTrack, 0, kMaxTracks - 1);
  const int n = std::max<int>(1, pl.stats[track].weightedHitNotes);
  int row = 0;
  if (pl.gauge / (2.0 * n) * 100.1 >= pl.gaugeRate * 100) row = 3;
  const int current = std::clamp(pl.currentTrack, 0, kMaxTracks - 1);
  if (pl.combo == 0 && !InGogo(pl) && pl.noteCursor[current] > chart.firstNote[current] &&
      pl.accuracyMax != 0 && pl.judgementShown != 2)
    row = 2;
  return row;
}

}  // namespace

void DrawCourseSymbol(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& symbol = c.pic().courseSymbol[pf.p];
  if (!symbol.pixels || pf.chart.gameType != 0) return;
  const PlayerState& pl = pf.player;
  const bool lit =
      Within(c.now, pl.lastHitTime, 75 * c.f) || Within(c.now, pl.lastRollHitTime, 75 * c.f);
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  DrawCentred(c.fb, symbol, at.courseSymbolX, at.courseSymbolY, lit ? symbol.width : 0, 0,
              symbol.width, symbol.height);
}

// The balloon pose: the chart time has reached a balloon the player is still hitting, or a
// balloon burst moments ago.
bool BalloonPose(const FrameContext& c, const PlayerFrame& pf) {
  const PlayerState& pl = pf.player;
  if (!c.pic().playerCharBalloon[pf.p].pixels || c.snap.stageStatus != 2) return false;
  if (c.snap.engine.lastBurstTime == 0 && Within(c.now, pl.lastBurstTime, 300 * c.f)) return true;
  const ChartSet& set = c.screen.charts;
  const int track = std::clamp(pl.currentTrack, 0, kMaxTracks - 1);
  const size_t first = pf.chart.firstNote[track];
  size_t i = static_cast<size_t>(std::max(0, pl.noteCursor[track]));
  if (i > first) --i;
  if (i >= set.noteTable.size() || i >= c.snap.notes.size()) return false;
  const Note& n = set.noteTable[i];
  return n.kind == Balloon && pf.t >= n.timeMs && c.snap.notes[i].hitCount > 0 &&
         c.snap.notes[i].state != 1;
}

void DrawBalloonPose(FrameContext& c, const PlayerFrame& pf) {
  if (!BalloonPose(c, pf)) return;
  const Sprite& pose = c.pic().playerCharBalloon[pf.p];
  const PlayerState& pl = pf.player;
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  int frame = 0, raise = 0;
  const uint32_t burst = Since(c.now, pl.lastBurstTime);
  if (burst < 300 * c.f) {
    frame = 2;
    raise = std::min(30, static_cast<int>(burst / c.f / 500 * 200));
  } else if (Within(c.now, pl.lastRollHitTime, 75 * c.f)) {
    frame = 1;
  }
  DrawCentred(c.fb, pose, at.playerCharacterBalloonX, at.playerCharacterBalloonY - raise,
              frame * pose.width, 0, pose.width, pose.height);
}

void DrawCharacter(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& ch = c.pic().playerChar[pf.p];
  if (!ch.pixels || pf.chart.gameType != 0) return;
  if (BalloonPose(c, pf)) return;  // drawn in its pose after the last player's HUD
  const PlayerState& pl = pf.player;
  const Beat beat = BeatAt(pf);
  const int b = beat.b;
  int row = CharacterRow(pl, pf.chart), col = 0, raise = 0;
  const uint32_t jump = Since(c.now, pl.milestoneFlagTime);
  if (pl.milestoneFlag != 0 && !InGogo(pl) && pl.combo > 0 && jump < b / 2.0 * c.f) {
    // Up and down again over half a beat after the milestone.
    const double q = b / 4.0;
    const double a = 1 - std::max(0.0, (q - std::abs(jump / c.f - q)) / q);
    raise = static_cast<int>((1 - a * a) * c.screen.settings.playerCharacterJumpHeight);
    col = 2;
  } else if (InGogo(pl) && row != 2) {
    const int64_t s = ((beat.phase2 % (2 * b)) + 2 * b) % (2 * b);
    const double x = static_cast<double>(s) / b;
    col = x < 0.9 ? 0 : x < 0.95 ? 1 : x < 1 ? 2 : x < 1.9 ? 3 : x < 1.95 ? 2 : 1;
    row += 1;
  } else {
    col = static_cast<int>((std::llabs(beat.phase2) / std::max(1, b / 2)) % 2);
  }
  row = std::clamp(row, 0, 4);
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  DrawCentred(c.fb, ch, at.playerCharacterX, at.playerCharacterY - raise, col * ch.width,
              row * ch.height, ch.width, ch.height);
}

}  // namespace kb::screen

namespace kb::screen {
namespace {

constexpr int kDancerPositions[] = {2, 1, 3, 0, 4};

}  // namespace

// The song title (player 0): its strip, then the text right-aligned 20 pixels from the right.
void DrawSongTitle(FrameContext& c) {
  const SingleLayout& layout = c.screen.layout.play;
  const Sprite& strip = c.pic().hrSongTitle;
  if (strip.pixels)
    DrawSprite(c.fb, strip, (kFrameWidth - strip.width) / 2, layout.songTitleY - strip.height / 2,
               strip.width, strip.height, 0, 0);
  const Font* font = c.skin().objects.songTitleFont.get();
  if (layout.songTitleY < 0 || !font || c.skin().playTitle.empty()) return;
  const TextSize size = c.skin().playTitleExtent;
  const int rows = std::min(c.fb.height, static_cast<int>(c.fb.section.size() / kFrameWidth));
  font->Draw(c.fb.section.data(), kFrameWidth, rows, kFrameWidth - 20 - size.cx,
             layout.songTitleY - size.cy / 2, c.skin().playTitle, 0xFAFAFA);
}

// The dancers (one player, the full window): one more joins at each level of the gauge.
void DrawDancers(FrameContext& c, const PlayerFrame& pf) {
  if (c.screen.playerCount != 1 || !c.FullWindow() || !c.skin().dancers[0].pixels) return;
  const PlayEngineState& engine = c.snap.engine;
  ScreenState& st = c.state;
  if (engine.dancerLevelShown != st.dancersShown) {
    st.dancersBefore = st.dancersShown;
    st.dancersShown = engine.dancerLevelShown;
  }
  const int d = std::clamp(st.dancersShown, 0, 5), prev = std::clamp(st.dancersBefore, 0, 5);
  const ImageSettings& s = c.screen.settings;
  const int frames = std::max(1, s.dancerFrames), beats = std::max(1, s.dancerLoopBeats);
  const Beat beat = BeatAt(pf);
  const Chart& chart = pf.chart;
  int64_t phaseN = beat.phase2;
  if (!chart.tempoChanges.empty()) {
    const TempoChange& tc = chart.tempoChanges[TempoIndexAt(chart, pf.t)];
    phaseN = int64_t{pf.t} - tc.timeMs + tc.phaseNBeat;
  }
  const int64_t loop = int64_t{beats} * beat.b;
  const int shared =
      static_cast<int>((std::llabs(phaseN) / std::max<int64_t>(1, loop / frames)) % frames);
  const uint32_t e = Since(c.now, engine.dancerChangeTime);
  const int since =
      static_cast<int>(std::min<double>(e / c.f / std::max<int64_t>(1, loop / frames), 1 << 20));
  for (int k = 0; k < std::max(d, prev) && k < 5; ++k) {
    const Sprite& dancer = c.skin().dancers[k];
    if (!dancer.pixels) continue;
    int row = 0, frame = shared;
    if (d > prev && k == d - 1 && since < frames) {
      row = 1, frame = since;  // just joined
    } else if (prev > d && k == prev - 1) {
      if (since >= frames) continue;  // has left
      row = 2, frame = since;
    } else if (k >= d) {
      continue;
    }
    const int x = kFrameWidth / 5 * kDancerPositions[k] + kFrameWidth / 10;
    DrawCentred(c.fb, dancer, x, c.screen.layout.play.dancerY, frame * dancer.width,
                row * dancer.height, dancer.width, dancer.height);
  }
}

// The mob (one player): jumps on the beat while the gauge is full, rising into view when it
// fills and sinking when it drops.
void DrawMob(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& mob = c.pic().mob;
  if (c.screen.playerCount != 1 || pf.chart.gameType != 0 || !mob.pixels) return;
  const PlayerState& pl = pf.player;
  const Beat beat = BeatAt(pf);
  const int b = beat.b, even = std::max(2, b & ~1);
  const ImageSettings& s = c.screen.settings;
  const int64_t phase = std::llabs(beat.phase2);
  const double a = 1 - std::abs(static_cast<double>(phase % even) - b / 2.0) / (b / 2.0);
  const int jump = static_cast<int>((1 - a * a) * s.mobJumpHeight);
  const int frame =
      static_cast<int>((std::max<int64_t>(0, phase - b / 2) / even) % std::max(1, s.mobFrames));
  const uint32_t e = Since(c.now, c.state.bgChangeTime[pf.p]);
  const double moved = 2 * std::min(100.0, e / c.f);
  int offset = 0;
  if (pl.clearState == 2) {
    if (e < 100 * c.f) offset = static_cast<int>(200 - moved);
  } else {
    const int track = std::clamp(pl.previousTrack, 0, kMaxTracks - 1);
    const int n = std::max<int>(1, pl.stats[track].weightedHitNotes);
    if (e >= 100 * c.f || (pl.gauge + 10) / (2.0 * n) * 100.1 < pl.gaugeRate * 100) return;
    offset = static_cast<int>(moved);
  }
  const int bottom = c.fb.height + s.mobJumpHeight - jump + offset;
  DrawSprite(c.fb, mob, (kFrameWidth - mob.width) / 2, bottom - mob.height, mob.width, mob.height,
             0, frame * mob.height);
}

}  // namespace kb::screen
