// The notes of the drum game type: animation row, Tower passes, track order, placement,
// culling, balloons held at the judgement point, roll bodies and their tint, labels, and the
// Doron / Stealth options.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "chart/scroll_math.h"
#include "play/judgement.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

constexpr uint16_t kDoron = 8;
constexpr uint16_t kStealth = 16;

struct Cells {
  const Sprite& notes;
  int c = 0, ch = 0, row = 0;
  bool fifteen = false;                 // the row holds the potato's own cells
  const ClearBounds* bounds = nullptr;  // of the notes picture
};

// Notes bounce twice per beat from 50 combo and four times per beat from 150.
int AnimationRow(const FrameContext& c, const PlayerFrame& pf) {
  const int frames = c.screen.settings.noteFrames;
  const int combo = pf.player.combo;
  if (frames < 2 || combo < 50) return 0;
  const Chart& chart = pf.chart;
  const int tempo = TempoIndexAt(chart, pf.t);
  if (tempo >= static_cast<int>(chart.beatLengths.size()) || tempo >= chart.tempoCount + 1)
    return 0;
  const uint32_t b = static_cast<uint32_t>(std::max(1, chart.beatLengths[tempo]));
  const auto& starts = c.screen.charts.measureStartTimes;
  const int measure = chart.tempoChanges.empty() ? 1 : chart.tempoChanges[tempo].measure;
  const int32_t m =
      starts.empty() ? 0
                     : starts[std::clamp<int>(measure - 1, 0, static_cast<int>(starts.size()) - 1)];
  const int32_t t = pf.t;
  int64_t e;
  if (t < 0) {
    e = int64_t{b} - static_cast<uint32_t>(t) % b;
  } else if (t < m) {
    e = int64_t{b} - static_cast<uint32_t>(t - m) % b;
  } else {
    e = int64_t{t} - m;
  }
  const uint32_t step = std::max<uint32_t>(1, combo >= 150 ? b / 4 : b / 2);
  return static_cast<int>((static_cast<uint64_t>(std::llabs(e)) / step) % frames);
}

int NoteY(const FrameContext& c, const PlayerFrame& pf, int track, int32_t time) {
  const Chart& chart = pf.chart;
  const PlayerView& pl = pf.player;
  const int lh = pf.lane.height;
  int y = pf.CentreY();
  if (chart.trackCount <= 1 || chart.branchSections.empty()) return y;
  const auto& sections = chart.branchSections;
  const size_t si = std::min<size_t>(pl.sectionIndex, sections.size() - 1);
  const bool ahead = time >= sections[si].startMs || pf.t < sections[0].startMs;
  y += ((ahead ? pl.targetTrack : pl.currentTrack) - track) * lh;
  if (pl.branchStepTime != 0 && sections[si].startMs <= time && time < sections[si].endMs) {
    const double elapsed = static_cast<double>(c.now - pl.branchStepTime);
    const int q = static_cast<int>((100 - elapsed) / 100 * lh);
    if (pl.targetTrack < pl.shownTrack) y += (pl.shownTrack - pl.targetTrack - 1) * lh + q;
    if (pl.targetTrack > pl.shownTrack) y -= (pl.targetTrack - pl.shownTrack - 1) * lh + q;
  }
  return y;
}

// A label cell centred on x at the SE-notes line, cut on the left at the lane's left edge.
void DrawLabel(FrameContext& c, const PlayerFrame& pf, int cell, int x, int width) {
  const Sprite& se = c.pic().seNotes;
  if (!se.pixels || se.width <= 0) return;
  const int y = c.screen.layout.play.player[pf.p].seNotesY - se.height / 2;
  int dx = x - se.width / 2, sx = cell * se.width, w = width;
  if (dx < pf.lane.left) {
    const int cut = pf.lane.left - dx;
    dx += cut, sx += cut, w -= cut;
  }
  if (w > 0)
    DrawCut(c.fb, MeasuredBounds(c.state.bounds.seNotes, se), se, {dx, y, w, se.height, sx, 0});
}

struct NoteDraw {
  FrameContext& c;
  PlayerFrame& pf;
  Cells cells;
  bool normal = true;  // the normal lane drawers, else the mirrored ones
  int tint = 255;      // green and blue multiplier of a roll with hits
  int track = 0;

  void Cell(int dx, int dy, int w, int cell) {
    const int sx = cell * cells.c, sy = cells.row * cells.ch;
    const LaneViewport& lane = pf.lane;
    // The mirrored drawers place source columns from the right: they take the whole cell.
    if (!normal) {
      if (tint < 255)
        DrawNoteTintedMirrored(c.fb, cells.notes, dx, dy, w, cells.ch, sx, sy, 255, tint, tint,
                               lane);
      else
        DrawNoteMirrored(c.fb, cells.notes, dx, dy, w, cells.ch, sx, sy, lane);
      return;
    }
    const DrawRect r{dx, dy, w, cells.ch, sx, sy};
    if (tint < 255)
      DrawNoteTintedCut(c.fb, *cells.bounds, cells.notes, r, 255, tint, tint, lane);
    else
      DrawNoteCut(c.fb, *cells.bounds, cells.notes, r, lane);
  }
};

int RollTint(const NoteLive& live) {
  return live.hitCount == 0 ? 255 : 255 - 20 * std::min<int>(live.hitCount, 10);
}

bool IsBalloon(uint16_t kind) {
  return kind == Balloon || kind == Potato;
}

struct TrackPass {
  TrackRange range;
  int track = 0;
  int pass = 0;
  int passes = 1;
};

void DrawBody(NoteDraw& d, size_t i, int x, bool doron) {
  FrameContext& c = d.c;
  const PlayerFrame& pf = d.pf;
  const Note& head = c.screen.charts.noteTable[i];
  const int xe = c.state.screenX[i + 1], ye = c.state.screenY[i + 1];
  const int cw = d.cells.c;
  const bool onScreen = d.normal ? xe > -2 * cw : xe < kFrameWidth + cw;
  if (!onScreen) return;
  const int from = std::min(x, xe), to = std::max(x, xe);
  const int cell = head.kind == BigRoll ? 9 : 6;
  const bool labelled = c.state.screenY[i] == pf.CentreY();
  bool first = true;
  for (int bx = from; bx < to; bx += cw) {
    if (!doron) d.Cell(bx, ye - d.cells.ch / 2, std::min(cw, to - bx), cell);
    if (!first && labelled) DrawLabel(c, pf, 9, bx, c.pic().seNotes.width);
    first = false;
  }
}

void DrawHead(NoteDraw& d, size_t i, size_t first, int x, int y, bool doron) {
  FrameContext& c = d.c;
  const PlayerFrame& pf = d.pf;
  const Note& n = c.screen.charts.noteTable[i];
  const int cw = d.cells.c, ch = d.cells.ch;
  const LaneViewport& lane = pf.lane;
  if (!(lane.left - 2 * cw <= x && x <= lane.left + lane.width + cw && -2 * cw < x - lane.left &&
        x - lane.left < lane.width + cw))
    return;
  bool drawn = true;
  if (n.kind <= BigKa) {
    if (!doron) d.Cell(x - cw / 2, y - ch / 2, cw, n.kind + 1);
  } else if (n.kind == Roll || n.kind == BigRoll) {
    if (!doron) d.Cell(x - cw / 2, y - ch / 2, cw, n.kind == Roll ? 5 : 8);
  } else if (IsBalloon(n.kind)) {
    const int cell = n.kind == Potato && d.cells.fifteen ? 13 : 11;
    if (!doron) d.Cell(x - cw / 2, y - ch / 2, 2 * cw, cell);
    const NoteLive& live = c.snap.notes[i];
    // Held at the mark on the judged track: the hits still needed are written beside it.
    if (x == pf.JudgeX() && d.track == pf.player.currentTrack && !c.pic().burstBalloon.pixels) {
      char text[16];
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(live.hitCount));
      StatusText(c, pf.JudgeX() + static_cast<int>(1.5 * cw), pf.CentreY() - 6, text);
    }
  } else if (n.kind == RollEnd && i > first) {
    const Note& head = c.screen.charts.noteTable[i - 1];
    if (head.kind != Roll && head.kind != BigRoll) return;
    d.tint = RollTint(c.snap.notes[i - 1]);
    if (!doron) d.Cell(x - cw / 2, y - ch / 2, cw, head.kind == Roll ? 7 : 10);
    if (y == pf.CentreY()) DrawLabel(c, pf, 9, x, c.pic().seNotes.width * 3 / 4);
    return;
  } else {
    drawn = false;
  }
  if (drawn && y == pf.CentreY() && n.seLabel < 12)
    DrawLabel(c, pf, n.seLabel, x, c.pic().seNotes.width);
}

// Tempos and factors this large (or not numbers) overflow the distance, which then reads 0.
bool Tame(double v) {
  return std::fabs(v) <= 1e6;
}

// The slowest a note of the track can move, in pixels per millisecond: the smallest tempo
// times the smallest scroll factor, both taken by size. 0 when nothing can be promised (BM
// scrolling, where delays and the piecewise rule bend the distance; a tempo or factor of 0,
// a huge one or one that is not a number).
double SlowestPixelsPerMs(const PlayerFrame& pf, int track) {
  const Chart& chart = pf.chart;
  if (pf.bm || pf.lane.width <= 0) return 0;
  double bpm = chart.tempoChanges.empty() ? 120.0 : INFINITY;
  for (const TempoChange& tc : chart.tempoChanges) {
    if (!Tame(tc.bpm)) return 0;
    bpm = std::min(bpm, std::fabs(tc.bpm));
  }
  double factor = 1.0;
  if (track >= 0 && track < kMaxTracks && chart.scrollChangeCount[track] != 0) {
    const size_t first = chart.scrollChangeFirst[track];
    const size_t end = first + chart.scrollChangeCount[track];
    if (end <= chart.scrollChanges.size()) {
      factor = INFINITY;
      for (size_t k = first; k < end; ++k) {
        if (!Tame(chart.scrollChanges[k].factor)) return 0;
        factor = std::min(factor, std::fabs(chart.scrollChanges[k].factor));
      }
    }
  }
  const double rate = bpm / MeasureLength(1.0) * pf.lane.width * factor;
  return std::isfinite(rate) && rate > 0 ? rate : 0;
}

// Notes further than this from the frame's time (in milliseconds, either way) stand further
// from the judgement point than any part of the lane a head is drawn on, mirrored or not;
// infinite when the track gives no such promise.
double OffScreenMs(const PlayerFrame& pf, int track, int cellWidth) {
  const double rate = SlowestPixelsPerMs(pf, track);
  if (rate <= 0) return INFINITY;
  const LaneViewport& lane = pf.lane;
  const double reach = std::fabs(static_cast<double>(lane.left)) + lane.width +
                       2.0 * std::abs(cellWidth) + std::abs(pf.JudgeX()) +
                       2.0 * std::abs(lane.hitX) + 2.0 * kFrameWidth;
  return (reach + 2.0) / rate;
}

// A plain note whose place no other note reads: the next note's reader is a roll or balloon
// before it (its body's end, the balloon's stop).
bool PlaceOnlyDrawn(const ChartSet& set, size_t i) {
  if (set.noteTable[i].kind > BigKa) return false;
  if (i == 0) return true;
  const uint16_t before = set.noteTable[i - 1].kind;
  return !(before == Roll || before == BigRoll || IsBalloon(before));
}

void DrawTrack(FrameContext& c, PlayerFrame& pf, const Cells& cells, const TrackPass& tp) {
  const ChartSet& set = c.screen.charts;
  const bool doron = pf.player.playOption == kDoron;
  const int judgeX = pf.JudgeX();
  const double offScreenMs = OffScreenMs(pf, tp.track, cells.c);
  for (size_t i = tp.range.end; i-- > tp.range.first;) {
    const Note& n = set.noteTable[i];
    if (c.snap.notes[i].state == kNoteSettled) continue;
    // Computing the place of a note far off the frame would only have it culled below.
    if (std::fabs(static_cast<double>(n.timeMs) - pf.t) > offScreenMs && PlaceOnlyDrawn(set, i))
      continue;
    const double s = ScrollFactorAt(pf.chart, tp.track, n.timeMs);
    int x =
        judgeX + ScrollDistance(pf.chart, pf.t, n.timeMs, s, pf.lane.width, pf.bm, Target::Note);
    if (pf.mirrored) x = 2 * pf.lane.hitX - x;
    const int y = NoteY(c, pf, tp.track, n.timeMs);
    c.state.screenX[i] = x;
    c.state.screenY[i] = y;
    if (tp.passes == 2 && (tp.pass == 0) != (n.kind <= BigKa)) continue;
    NoteDraw d{c, pf, cells};
    d.track = tp.track;
    d.normal = (s > 0 && !pf.mirrored) || (s < 0 && pf.mirrored);
    const int g = s < 0 ? 96 : 0;
    if (!pf.mirrored && x > kFrameWidth + 96 + g) continue;
    if (pf.mirrored && x < -96 - g) continue;
    const bool hasNext = i + 1 < set.noteTable.size();
    if (IsBalloon(n.kind) && hasNext) {
      const int xe = c.state.screenX[i + 1];
      if (d.normal) {
        x = judgeX >= xe ? xe : std::max(x, judgeX);
      } else {
        x = xe >= judgeX ? xe - cells.c : std::min(judgeX - cells.c, x - cells.c);
      }
    }
    if ((n.kind == Roll || n.kind == BigRoll) && hasNext && i + 1 < tp.range.end &&
        set.noteTable[i + 1].kind == RollEnd) {
      d.tint = RollTint(c.snap.notes[i]);
      DrawBody(d, i, x, doron);
    }
    DrawHead(d, i, tp.range.first, x, y, doron);
  }
}

}  // namespace

void DrawNotes(FrameContext& c, PlayerFrame& pf) {
  const ChartSet& set = c.screen.charts;
  const Sprite& notes = c.pic().notes;
  if (c.state.screenX.size() != set.noteTable.size()) {
    c.state.screenX.assign(set.noteTable.size(), 0);
    c.state.screenY.assign(set.noteTable.size(), 0);
  }
  if (pf.player.playOption == kStealth || !notes.pixels || notes.width <= 0) return;
  if (c.snap.notes.size() != set.noteTable.size()) return;
  Cells cells{notes,
              notes.width,
              notes.height,
              AnimationRow(c, pf),
              c.skin().noteKindsPerRow == 15,
              &MeasuredBounds(c.state.bounds.notes, notes)};
  const int tracks = std::clamp(pf.chart.trackCount, 1, kMaxTracks);
  const int passes = pf.chart.course == 5 ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int step = 0; step < tracks; ++step) {
      const int track = (std::clamp(pf.player.shownTrack, 0, tracks - 1) + step) % tracks;
      const TrackPass tp{TrackNotes(set, pf.p, track), track, pass, passes};
      DrawTrack(c, pf, cells, tp);
    }
  }
}

}  // namespace kb::screen
