// The figures around the lane: the course symbol and the player's character dancing to the
// beat (two-beat phase), jumping at combo milestones.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/scroll_math.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

// Timing shared by the character, the dancers and the mob. BeatAt keeps b at 1 or more because the
// drawing code divides by it. The phases can be negative, for instance before the tempo change's
// own time, so each user wraps them or takes the absolute value.
struct Beat {
  int32_t b = 500;     // beat length
  int64_t phase2 = 0;  // two-beat phase
  int64_t phaseN = 0;  // the dancers' N-beat phase
};

Beat BeatAt(const FrameContext& c, const PlayerFrame& pf) {
  const Chart& chart = pf.chart;
  Beat beat;
  // Without a tempo change there is no entry to index, so the defaults stand: 500 ms beats at
  // phase 0.
  if (chart.tempoChanges.empty()) return beat;
  const int i = TempoIndexAt(chart, pf.t);
  if (i < static_cast<int>(chart.beatLengths.size())) beat.b = std::max(1, chart.beatLengths[i]);
  const TempoChange& tc = chart.tempoChanges[i];
  // Time since the tempo change in force, plus the phase that change starts with, plus the
  // correction AlignBeats moves bit by bit.
  beat.phase2 = int64_t{pf.t} - tc.timeMs + tc.phase2Beat + c.state.beatCorrection2;
  beat.phaseN = int64_t{pf.t} - tc.timeMs + tc.phaseNBeat + c.state.beatCorrectionN;
  return beat;
}

int64_t PositiveMod(int64_t a, int64_t m) {
  // % keeps the sign of the dividend, so the loop length is added before the second %: -30 in a
  // loop of 1000 gives 970. m must be above 0.
  return ((a % m) + m) % m;
}

// One millisecond toward a loop that starts on the measure grid: m is where the measure under
// the cursor falls in the loop; a start a little early or late is pulled in.
void Nudge(int32_t& correction, int64_t m, int64_t loop, int64_t near) {
  // With a loop of 1000 and near 250, m = 900 is 100 short of the next loop start, so the
  // correction grows; m = 100 is past it, so it shrinks. At m = 0, or at 400, too far from either
  // end, nothing moves.
  if (m >= loop / 2 && loop - m < near)
    ++correction;
  else if (m > 0 && m < near)
    --correction;
}

}  // namespace

// Changes only the two corrections in ScreenState, which BeatAt then adds to its phases. At one
// millisecond a call, an offset of 40 ms takes 40 calls to go, so the animation doesn't visibly
// skip.
void AlignBeats(FrameContext& c, const PlayerFrame& pf) {
  const Chart& chart = pf.chart;
  const std::vector<int32_t>& starts = c.screen.charts.measureStartTimes;
  if (chart.tempoChanges.empty() || c.snap.measureCursor >= starts.size()) return;
  const int i = TempoIndexAt(chart, pf.t);
  const int64_t b =
      i < static_cast<int>(chart.beatLengths.size()) ? std::max(1, chart.beatLengths[i]) : 500;
  const TempoChange& tc = chart.tempoChanges[i];
  // The measure's start relative to the tempo change, the same base BeatAt uses. With phase and
  // correction added, it is the phase the figures will have when that measure begins.
  const int64_t measure = int64_t{starts[c.snap.measureCursor]} - tc.timeMs;
  ScreenState& st = c.state;
  Nudge(st.beatCorrection2, PositiveMod(tc.phase2Beat + st.beatCorrection2 + measure, 2 * b), 2 * b,
        b / 2);
  const int64_t loop = b * std::max(1, c.screen.settings.dancerLoopBeats);
  // The dancers are pulled in only when they are less than one animation frame off: a loop of 1000
  // ms with 10 frames gives a reach of 100 ms.
  const int64_t near = loop / std::max(1, c.screen.settings.dancerFrames);
  Nudge(st.beatCorrectionN, PositiveMod(tc.phaseNBeat + st.beatCorrectionN + measure, loop), loop,
        near);
}

namespace {

// Row 3 with a full gauge, 2 while missing outside go-go, else 0.
int CharacterRow(const PlayerView& pl, const Chart& chart) {
  int row = 0;
  // The factor 100.1 against 100 lets a share just under the mark count as full: at a gaugeRate of
  // 1, about 0.999 is enough.
  if (GaugeShare(pl) * 100.1 >= pl.gaugeRate * 100) row = 3;
  const int current = std::clamp(pl.currentTrack, 0, kMaxTracks - 1);
  // Missing overrides the full-gauge row. It needs a cursor beyond the track's first note and a
  // nonzero accuracyMax, so a combo of 0 at the very start doesn't count as missing.
  if (pl.combo == 0 && !InGogo(pl) && pl.noteCursor[current] > chart.firstNote[current] &&
      pl.accuracyMax != 0 && pl.judgementShown != 2)
    row = 2;
  return row;
}

}  // namespace

const Note* BalloonUnderWay(const FrameContext& c, const PlayerFrame& pf, int* hitsLeft) {
  const ChartSet& set = c.screen.charts;
  const PlayerView& pl = pf.player;
  const int track = std::clamp(pl.currentTrack, 0, kMaxTracks - 1);
  const size_t first = pf.chart.firstNote[track];
  size_t i = static_cast<size_t>(std::max(0, pl.noteCursor[track]));
  // With the track's first note at 10, cursor 12 looks at note 11, while cursor 10 stays on note
  // 10 rather than stepping into notes before the track.
  if (i > first) --i;
  // The index is used in both the chart's table and the snapshot's list, so it has to lie within
  // each of them.
  if (i >= set.noteTable.size() || i >= c.snap.notes.size()) return nullptr;
  const Note& n = set.noteTable[i];
  const NoteLive& live = c.snap.notes[i];
  if ((n.kind != Balloon && n.kind != Potato) || pf.t < n.timeMs || live.state == kNoteSettled)
    return nullptr;
  const int left = n.kind == Potato ? c.snap.engine.sharedPotatoHits : live.hitCount;
  if (left <= 0) return nullptr;
  // Written only on success; after a null return the caller's variable is unchanged.
  if (hitsLeft) *hitsLeft = left;
  return &n;
}

void DrawCourseSymbol(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& symbol = c.pic().courseSymbol[pf.p];
  if (!symbol.pixels || pf.chart.gameType != 0) return;
  const PlayerView& pl = pf.player;
  // Event ages are in platform time, so a limit in chart milliseconds is multiplied by f: at f = 2
  // the symbol stays lit for 150 ms of platform time.
  const bool lit =
      Within(c.now, pl.lastHitTime, 75 * c.f) || Within(c.now, pl.lastRollHitTime, 75 * c.f);
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  DrawCentred(c.fb, symbol, at.courseSymbolX, at.courseSymbolY, lit ? symbol.width : 0, 0,
              symbol.width, symbol.height);
}

namespace {

// What the character is doing instead of dancing.
enum class Pose { Dance, Balloon, Potato };

// The potato that broke moments ago (one for both players).
bool PotatoJustBroke(const FrameContext& c) {
  return Within(c.now, c.snap.engine.lastBurstTime, 800 * c.f);
}

// The balloon or potato pose: the chart time has reached a balloon or potato the player is
// still hitting, or one burst moments ago. Without a balloon picture the character keeps
// dancing, except inside a potato.
Pose PoseOf(const FrameContext& c, const PlayerFrame& pf) {
  // DrawCharacter and DrawBalloonPose both ask this function, the first drawing only for Dance and
  // the second only for the other poses, so a change here moves the character between them. A
  // broken potato is tested first and wins over a balloon.
  const PlayerView& pl = pf.player;
  const bool balloonPicture = c.pic().playerCharBalloon[pf.p].pixels != nullptr;
  if (c.snap.stageStatus != kStagePlaying || (!balloonPicture && !pl.inPotato)) return Pose::Dance;
  if (PotatoJustBroke(c)) return Pose::Potato;
  // The player's own burst counts only while the engine's shared burst time is 0; otherwise the
  // note under way decides.
  if (c.snap.engine.lastBurstTime == 0 && Within(c.now, pl.lastBurstTime, 300 * c.f))
    return balloonPicture ? Pose::Balloon : Pose::Dance;
  const Note* n = BalloonUnderWay(c, pf);
  if (!n) return Pose::Dance;
  if (n->kind == Potato) return Pose::Potato;
  return balloonPicture ? Pose::Balloon : Pose::Dance;
}

void DrawPotatoPose(FrameContext& c, const PlayerFrame& pf) {
  const SkinPictures& pic = c.pic();
  const Sprite& own = pf.p == 0 ? pic.playerCharPotatoP1 : pic.playerCharPotatoP2;
  const Sprite& pose = own.pixels ? own : pic.playerCharPotato;
  const SingleLayout& at = c.screen.layout.play;
  const int sx = pose.width, h = pose.height;
  // Since returns the largest uint32_t when nothing has burst, so the comparison below fails
  // without a separate test.
  const uint32_t burst = Since(c.now, c.snap.engine.lastBurstTime);
  if (burst < 800 * c.f) {
    // Broken: the last frame, fading out over its final 200 ms.
    const double ms = burst / c.f;
    // The fade stays 0 up to 600 ms and then climbs: at 700 ms it is 100 / 200 * 255, cut to 127.
    const int fade = std::min(255, static_cast<int>(std::max(0.0, ms - 600) / 200 * 255));
    DrawFaded(c.fb, pose, at.playerCharacterPotatoX - sx / 2, at.playerCharacterPotatoY - h / 2, sx,
              h, 2 * sx, 0, fade);
    return;
  }
  const int frame = Within(c.now, pf.player.lastRollHitTime, 75 * c.f) ? 1 : 0;
  DrawCentred(c.fb, pose, at.playerCharacterPotatoX, at.playerCharacterPotatoY, frame * sx, 0, sx,
              h);
}

}  // namespace

void DrawBalloonPose(FrameContext& c, const PlayerFrame& pf) {
  const Pose kind = PoseOf(c, pf);
  if (kind == Pose::Dance) return;
  if (kind == Pose::Potato) {
    DrawPotatoPose(c, pf);
    return;
  }
  const Sprite& pose = c.pic().playerCharBalloon[pf.p];
  const PlayerView& pl = pf.player;
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  int frame = 0, raise = 0;
  const uint32_t burst = Since(c.now, pl.lastBurstTime);
  if (burst < 300 * c.f) {
    frame = 2;
    // Rises 0.4 pixels per millisecond and stops at 30: 50 ms after the burst the figure is 20
    // pixels up, and from about 75 ms it stays at the top.
    raise = std::min(30, static_cast<int>(burst / c.f / 500 * 200));
  } else if (Within(c.now, pl.lastRollHitTime, 75 * c.f)) {
    frame = 1;
  }
  DrawCentred(c.fb, pose, at.playerCharacterBalloonX, at.playerCharacterBalloonY - raise,
              frame * pose.width, 0, pose.width, pose.height);
  // MarkDrawn takes the top left corner where DrawCentred takes the centre, so half the size is
  // subtracted here. Change the two calls together, or the recorded place no longer matches the
  // picture.
  MarkDrawn(c, HudPart::Mascot, pf.p, pose, {frame * pose.width, 0, pose.width, pose.height},
            at.playerCharacterBalloonX - pose.width / 2,
            at.playerCharacterBalloonY - raise - pose.height / 2, pose.width, pose.height);
}

void DrawCharacter(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& ch = c.pic().playerChar[pf.p];
  if (!ch.pixels || pf.chart.gameType != 0) return;
  if (PoseOf(c, pf) != Pose::Dance) return;  // drawn in its pose after the last player's HUD
  const PlayerView& pl = pf.player;
  const Beat beat = BeatAt(c, pf);
  const int b = beat.b;
  int row = CharacterRow(pl, pf.chart), col = 0, raise = 0;
  const uint32_t jump = Since(c.now, pl.milestoneFlagTime);
  // A combo back at 0 or the start of go-go ends the jump at once. Without a milestone time, Since
  // is huge and the test fails.
  if (pl.milestoneFlag != 0 && !InGogo(pl) && pl.combo > 0 && jump < b / 2.0 * c.f) {
    // Up and down again over half a beat after the milestone.
    const double q = b / 4.0;
    // a runs from 1 to 0 and back to 1, which makes the height a smooth arc. With b = 500, q is
    // 125: the peak comes at 125 ms, and at 62.5 ms a is 0.5, giving three quarters of the height.
    const double a = 1 - std::max(0.0, (q - std::abs(jump / c.f - q)) / q);
    raise = static_cast<int>((1 - a * a) * c.screen.settings.playerCharacterJumpHeight);
    col = 2;
  } else if (InGogo(pl) && row != 2) {
    const int64_t s = ((beat.phase2 % (2 * b)) + 2 * b) % (2 * b);
    const double x = static_cast<double>(s) / b;
    // Holds column 0 for most of the first beat and column 3 for most of the second, with quick
    // steps between. With b = 500 the changes fall at 450, 475, 500, 950 and 975 ms of a 1000 ms
    // cycle.
    col = x < 0.9 ? 0 : x < 0.95 ? 1 : x < 1 ? 2 : x < 1.9 ? 3 : x < 1.95 ? 2 : 1;
    // Go-go rows follow their plain ones: 0 becomes 1, and the full gauge's 3 becomes 4.
    row += 1;
  } else {
    // Swaps between columns 0 and 1 every half beat: with b = 500, phase 300 gives 1 and phase 600
    // gives 0. The lower limit of 1 avoids dividing by zero when b is 1.
    col = static_cast<int>((std::llabs(beat.phase2) / std::max(1, b / 2)) % 2);
  }
  row = std::clamp(row, 0, 4);
  const PlayerLayout& at = c.screen.layout.play.player[pf.p];
  DrawCentred(c.fb, ch, at.playerCharacterX, at.playerCharacterY - raise, col * ch.width,
              row * ch.height, ch.width, ch.height);
  MarkDrawn(c, HudPart::Mascot, pf.p, ch, {col * ch.width, row * ch.height, ch.width, ch.height},
            at.playerCharacterX - ch.width / 2, at.playerCharacterY - raise - ch.height / 2,
            ch.width, ch.height);
}

}  // namespace kb::screen

namespace kb::screen {
namespace {

// The fifth of the frame's width each dancer stands in, by order of joining: the middle first,
// then outward, left before right.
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
  // A negative songTitleY hides the text only; the strip has already been drawn.
  if (layout.songTitleY < 0 || !font || c.skin().playTitle.empty()) return;
  const Sprite& outlined = c.skin().playTitlePicture.sprite;
  if (outlined.pixels) {
    // Cream over its outline, the text itself still ending 20 pixels from the right.
    const int outline = (outlined.width - c.skin().playTitleExtent.cx) / 2;
    // With a text 200 wide and a picture 206 wide, outline is 3: the picture ends 17 pixels from
    // the right and the text inside it 20.
    DrawSprite(c.fb, outlined, kFrameWidth - 20 + outline - outlined.width,
               layout.songTitleY - outlined.height / 2, outlined.width, outlined.height, 0, 0);
    return;
  }
  const TextSize size = c.skin().playTitleExtent;
  // The font gets a bare pointer, so the rows are limited to what the section holds as well as to
  // the frame's height.
  const int rows = std::min(c.fb.height, static_cast<int>(c.fb.section.size() / kFrameWidth));
  font->Draw(c.fb.section.data(), kFrameWidth, rows, kFrameWidth - 20 - size.cx,
             layout.songTitleY - size.cy / 2, c.skin().playTitle, 0xFAFAFA);
}

// The dancers (one player, the full window): one more joins at each level of the gauge.
void DrawDancers(FrameContext& c, const PlayerFrame& pf) {
  if (c.screen.playerCount != 1 || !c.FullWindow() || !c.skin().dancers[0].pixels) return;
  const EngineView& engine = c.snap.engine;
  ScreenState& st = c.state;
  // The old level is kept until the next change, since the joining and leaving animations below
  // compare the two levels on every frame.
  if (engine.dancerLevelShown != st.dancersShown) {
    st.dancersBefore = st.dancersShown;
    st.dancersShown = engine.dancerLevelShown;
  }
  const int d = std::clamp(st.dancersShown, 0, 5), prev = std::clamp(st.dancersBefore, 0, 5);
  const ImageSettings& s = c.screen.settings;
  const int frames = std::max(1, s.dancerFrames), beats = std::max(1, s.dancerLoopBeats);
  const Beat beat = BeatAt(c, pf);
  const int64_t phaseN = beat.phaseN;
  const int64_t loop = int64_t{beats} * beat.b;
  // With a loop of 1000 ms and 10 frames, each lasts 100 ms, so phase 1250 shows frame 2. Dancers
  // not joining or leaving share it and stay in step.
  const int shared =
      static_cast<int>((std::llabs(phaseN) / std::max<int64_t>(1, loop / frames)) % frames);
  const uint32_t e = Since(c.now, engine.dancerChangeTime);
  // Whole animation frames since the level changed. The cap keeps the huge value Since gives for
  // an unset time within the range of int.
  const int since =
      static_cast<int>(std::min<double>(e / c.f / std::max<int64_t>(1, loop / frames), 1 << 20));
  for (int k = 0; k < std::max(d, prev) && k < 5; ++k) {
    const Sprite& dancer = c.skin().dancers[k];
    if (!dancer.pixels) continue;
    int row = 0, frame = shared;
    // Only the topmost newcomer plays the joining row: from level 1 to 3, the third dancer joins
    // while the second dances at once. A fall works the same way, with only the highest of the old
    // dancers seen leaving.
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
  const PlayerView& pl = pf.player;
  const Beat beat = BeatAt(c, pf);
  const int b = beat.b, even = std::max(2, b & ~1);
  const ImageSettings& s = c.screen.settings;
  const int64_t phase = std::llabs(beat.phase2);
  // The mob is highest on the beat and lowest halfway: with b = 500, phase 0 gives a = 0 and the
  // full height, phase 250 gives a = 1 and no height.
  const double a = 1 - std::abs(static_cast<double>(phase % even) - b / 2.0) / (b / 2.0);
  const int jump = static_cast<int>((1 - a * a) * s.mobJumpHeight);
  // The picture changes at the low point between beats, not at the top: with b = 500, at phases
  // 750, 1250 and so on.
  const int frame =
      static_cast<int>((std::max<int64_t>(0, phase - b / 2) / even) % std::max(1, s.mobFrames));
  const uint32_t e = Since(c.now, c.state.bgChangeTime[pf.p]);
  const double moved = 2 * std::min(100.0, e / c.f);
  int offset = 0;
  if (pl.clearState == 2) {
    if (e < 100 * c.f) offset = static_cast<int>(200 - moved);
  } else {
    // Sinking is shown only if 10 more on the gauge would fill it, so other background changes
    // don't bring up the mob. With GaugeNotes at 100 and a gaugeRate of 1, a gauge of 190 passes
    // and 189 does not.
    const double nearlyFull = (pl.gauge + 10) / (2.0 * GaugeNotes(pl)) * 100.1;
    if (e >= 100 * c.f || nearlyFull < pl.gaugeRate * 100) return;
    offset = static_cast<int>(moved);
  }
  // At the top of a jump the picture's lower edge meets the frame's; otherwise it lies below, so
  // no gap opens under the mob.
  const int bottom = c.fb.height + s.mobJumpHeight - jump + offset;
  DrawSprite(c.fb, mob, (kFrameWidth - mob.width) / 2, bottom - mob.height, mob.width, mob.height,
             0, frame * mob.height);
}

}  // namespace kb::screen
