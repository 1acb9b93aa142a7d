// The panel game type (a 4 x 4 grid of marker cells lighting up as notes come due) and the
// keyed game type (notes dropping down key lanes to a line at y = 300).
#include <algorithm>

#include "chart/scroll_math.h"
#include "platform/gdi.h"
#include "play/judgement.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

// The lane picture ends its scrolling here: y grows downwards, so a bar line or note still to come
// has a positive distance and a y below 300.
constexpr int kKeyedLine = 300;     // notes and bar lines meet here
constexpr int kKeyedMeasure = 300;  // pixels per measure on the keyed field

// x is the centre that the key's notes and flash are drawn around; left is half the width rounded
// down, so x - left is where the note's picture starts.
struct KeyCell {
  int x = 0, sx = 0, width = 0, left = 0;  // position, source column, width, x - left edge
};

// Key 0 has a wide cell of its own. The others go in pairs 43 pixels apart, the narrower even key
// 21 pixels right of its odd one: key 3 gives 43 * 2 + 262 = 348, key 4 gives 348 + 21 = 369.
KeyCell KeyCellOf(int key) {
  if (key == 0) return {467, 0, 41, 20};
  const int x = 43 * ((key + 1) / 2) + 262;
  if (key % 2 == 1) return {x, 41, 22, 11};
  return {x + 21, 63, 17, 8};
}

// A key whose note was just hit flashes where its notes meet the line.
void DrawKeyExplosions(FrameContext& c, const PlayerFrame& pf) {
  const Sprite& ex = c.pic().bmExplosion;
  if (!ex.pixels) return;
  for (const HitEffect& hit : pf.player.hitEffects) {
    // A time of 0 marks an entry with no hit to show. The limit is scaled by the play speed
    // factor: at 2.0 a flash lasts 400 ms of platform time.
    if (hit.time == 0 || Since(c.now, hit.time) >= 200 * c.f) continue;
    DrawCentred(c.fb, ex, KeyCellOf(hit.kind).x, kKeyedLine, 0, 0, ex.width, ex.height);
  }
}

}  // namespace

void DrawPanelNotes(FrameContext& c, PlayerFrame& pf) {
  const Sprite& marker = c.pic().marker;
  if (!marker.pixels || marker.width <= 0) return;
  const int mw = marker.width, mh = marker.height;
  const int cy = c.screen.layout.play.player[pf.p].scrollFieldY;
  // Column 2 sits on the frame's centre, which leaves two columns on either side, with 4 pixels
  // between cells.
  auto cellX = [&](int col) { return kFrameWidth / 2 + (col - 2) * (mw + 4); };
  auto cellY = [&](int row) { return cy + (row - 2) * (mh + 4); };
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      DrawSprite(c.fb, marker, cellX(col), cellY(row), mw, mh, 0, 0);
  const ChartSet& set = c.screen.charts;
  // Note states and the note table share one index, so a snapshot of another size leaves just the
  // empty grid.
  if (c.snap.notes.size() != set.noteTable.size()) return;
  const TrackRange range = TrackNotes(set, pf.p, std::clamp(pf.player.currentTrack, 0, 2));
  if (range.first >= range.end) return;
  const int32_t firstTime = set.noteTable[range.first].timeMs;
  for (size_t i = range.first; i < range.end; ++i) {
    const Note& n = set.noteTable[i];
    const int col = n.kind % 4, row = (n.kind / 4) % 4;
    const int x = cellX(col), y = cellY(row);
    c.state.screenX[i] = x;
    c.state.screenY[i] = y;
    const int64_t ahead = int64_t{n.timeMs} - pf.t;
    // The opening note, with others at the same time, fades in early to show where play starts:
    // 850 ms ahead gives 255 - 100 = 155, and from 1005 ms on the value is 0.
    if (n.timeMs == firstTime && ahead > 750) {
      const int fade = 255 - static_cast<int>(std::min<int64_t>(255, ahead - 750));
      DrawFaded(c.fb, marker, x, y, mw, mh, 0, 0, fade);
    } else if (c.snap.notes[i].state != kNoteSettled && ahead > -200 && ahead <= 400) {
      // Lights up over the 600 ms before the note's time, brightest as it comes due.
      const int frame = static_cast<int>(11 - (ahead + 200) / 50) + 1;
      // Frames lie side by side, 50 ms each: 400 ms ahead picks frame 0, the note's own time frame
      // 8, and 199 ms late frame 12.
      DrawSprite(c.fb, marker, x, y, mw, mh, std::clamp(frame, 0, 12) * mw, 0);
    } else if (c.snap.notes[i].state == kNoteSettled && ahead <= 0 && ahead > -400) {
      // A settled note runs through frames 1 to 8 in the 400 ms from its time: 120 ms late gives 2
      // + 1 = 3.
      const int frame = static_cast<int>(std::min<int64_t>(7, -ahead / 50)) + 1;
      DrawSprite(c.fb, marker, x, y, mw, mh, frame * mw, 0);
    }
  }
}

void DrawKeyedField(FrameContext& c, PlayerFrame& pf) {
  const Sprite& lane = c.pic().bmLane;
  DrawCentred(c.fb, lane, 391, c.fb.height / 2, 0, 0, lane.width, lane.height);
  const ChartSet& set = c.screen.charts;
  const Chart& chart = pf.chart;
  DeviceContext dc = ShapeContext(c);
  const int track = std::clamp(pf.player.targetTrack, 0, 2);
  const int count =
      std::min<int>(chart.measureCount, static_cast<int>(set.measureStartTimes.size()));
  // Measures that fall outside the field count towards the eight as well, which bounds the work
  // per frame.
  for (int m = c.snap.measureCursor, handled = 0; m < count && handled < 8; ++m, ++handled) {
    const int32_t tm = set.measureStartTimes[m];
    const double s = ScrollFactorAt(chart, track, tm);
    const int y =
        kKeyedLine - ScrollDistance(chart, pf.t, tm, s, kKeyedMeasure, pf.bm, Target::BarLine);
    if (y < 0 || y >= kKeyedLine) continue;
    const bool branch = pf.player.sectionIndex < chart.branchSections.size() &&
                        chart.branchSections[pf.player.sectionIndex].startMeasure == m;
    dc.pen = branch ? c.skin().objects.barLinePenWide : c.skin().objects.barLinePen;
    MoveToEx(dc, 292, y);
    LineTo(dc, 490, y);
  }
  const Sprite& notes = c.pic().bmNotes;
  // The flashes don't depend on the note table, so they are drawn even when the notes can't be.
  if (!notes.pixels || c.snap.notes.size() != set.noteTable.size()) {
    DrawKeyExplosions(c, pf);
    return;
  }
  // The current track picks the notes, while the target track sets their scroll factor, as it does
  // for the bar lines.
  const TrackRange range = TrackNotes(set, pf.p, std::clamp(pf.player.currentTrack, 0, 2));
  // Backwards, so that notes earlier in the table end up on top. Testing before the decrement
  // keeps the unsigned index from wrapping when first is 0.
  for (size_t i = range.end; i-- > range.first;) {
    const Note& n = set.noteTable[i];
    if (c.snap.notes[i].state == kNoteSettled) continue;
    const double s = ScrollFactorAt(chart, track, n.timeMs);
    const int y =
        kKeyedLine - ScrollDistance(chart, pf.t, n.timeMs, s, kKeyedMeasure, pf.bm, Target::Note);
    const KeyCell cell = KeyCellOf(n.kind);
    // Stored before the visibility test, so unsettled notes outside the field get a position too.
    c.state.screenX[i] = cell.x;
    c.state.screenY[i] = y;
    if (y < -6 || y > kKeyedLine + 6) continue;
    DrawSprite(c.fb, notes, cell.x - cell.left, y - 3, cell.width, 6, cell.sx, 0);
  }
  DrawKeyExplosions(c, pf);
}

}  // namespace kb::screen
