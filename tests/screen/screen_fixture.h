// A play screen built in the test: a chart made note by note, a small skin of solid-colour
// pictures, one player's lane, and a snapshot of the play state to draw from.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart/chart.h"
#include "gfx/blitters.h"
#include "gfx/sprite.h"
#include "screen/frame_snapshot.h"
#include "screen/play_frame.h"
#include "settings/options.h"
#include "skin/image_settings.h"
#include "skin/layout.h"
#include "skin/skin.h"

namespace kb::test {

constexpr int kCell = 32;  // note cell width and height
// Colours of the test skin's note cells: mark, Don, Ka, BigDon, BigKa, roll head, body, tail.
constexpr uint32_t kMarkColour = 0xFF2040F0;
constexpr uint32_t kDonColour = 0xFFF02020;
constexpr uint32_t kKaColour = 0xFF20C0F0;
constexpr uint32_t kRollColour = 0xFFF0D020;

inline uint32_t CellColour(int cell) {
  switch (cell) {
    case 0:
      return kMarkColour;
    case 1:
    case 3:
      return kDonColour;
    case 2:
    case 4:
      return kKaColour;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      return kRollColour;
    default:
      return 0xFFF080F0;  // balloons
  }
}

// Thirteen cells per row; every cell a solid square with a 4-pixel transparent margin at its
// top and bottom, so neighbouring rows of the lane stay apart.
inline Sprite MakeNotesPicture(int frames = 1) {
  const int cells = 13;
  Sprite s = MakeSprite(cells * kCell, kCell * frames);
  for (int y = 0; y < kCell * frames; ++y)
    for (int x = 0; x < cells * kCell; ++x) {
      const int inRow = y % kCell;
      if (inRow < 4 || inRow >= kCell - 4) continue;
      s.pixels[static_cast<size_t>(y) * cells * kCell + x] = CellColour(x / kCell);
    }
  s.width = kCell;
  s.height = kCell;
  return s;
}

struct ScreenRig {
  ChartSet charts;
  Skin skin;
  Layout layout;
  ImageSettings settings;
  LaneViewports lanes{};
  Options options;
  FrameBuffer fb;
  FrameSnapshot snap;
  ScreenState state;

  ScreenRig() {
    options.Windowmode = 2;
    options.Showscore = 1;
    options.Notedist = 0;
    options.playSpeedFactor = 1.0;
    CreateFrameBuffer(fb, 384);
    for (int p = 0; p < 2; ++p) {
      LaneViewport& l = lanes[p];
      l.left = 0;
      l.width = 512;
      l.top = 32 + 100 * p;
      l.height = 48;
      l.right = 512;
      l.bottom = l.top + 48;
      l.hitX = 25;
      l.centreY = 24;
      layout.play.player[p].seNotesY = l.top + 58;
    }
    skin.pic.notes = MakeNotesPicture();
    skin.noteKindsPerRow = 13;
    Chart& c = charts.charts[0];
    c.tempoChanges = {{0, 120.0, 1, 0, 1, 0, 0}};
    c.beatLengths = {500};
    c.tempoCount = 1;
    c.trackCount = 1;
    c.course = 3;
  }

  // One track of notes (kind, time) for player p, then the three spare entries.
  void SetNotes(const std::vector<std::pair<uint16_t, int32_t>>& notes, int p = 0) {
    Chart& c = charts.charts[p];
    c.firstNote[0] = static_cast<uint16_t>(charts.noteTable.size());
    for (const auto& [kind, time] : notes) {
      Note n;
      n.kind = kind;
      n.timeMs = time;
      n.seLabel = 12;
      charts.noteTable.push_back(n);
    }
    c.lastNote[0] = static_cast<uint16_t>(notes.size() - 1);
    c.noteCount[0] = static_cast<uint16_t>(notes.size() + 3);
    for (int i = 0; i < 3; ++i) {
      Note spare;
      spare.state = 1;
      charts.noteTable.push_back(spare);
    }
  }
  void SetMeasures(int count, int32_t length) {
    charts.measureStartTimes.clear();
    for (int m = 0; m < count; ++m) charts.measureStartTimes.push_back(m * length);
    for (Chart& c : charts.charts) c.measureCount = static_cast<uint16_t>(count);
  }
  void ScrollFactor(double factor, int p = 0) {
    Chart& c = charts.charts[p];
    c.scrollChanges = {{0, factor, 0, 1}};
    c.scrollChangeFirst[0] = 0;
    c.scrollChangeCount[0] = 1;
  }

  // The snapshot as the tick at chart time t and platform time now would leave it.
  void Snapshot(int32_t t, uint32_t now) {
    snap.taken = true;
    snap.chartTime = t;
    snap.tickTime = now;
    snap.clockRunning = true;
    snap.playPhase = 1;
    snap.stageStatus = 2;
    snap.notes.resize(charts.noteTable.size());
    for (size_t i = 0; i < charts.noteTable.size(); ++i)
      snap.notes[i] = {charts.noteTable[i].state, charts.noteTable[i].hitCount};
  }

  PlayScreen Screen(int players = 1) {
    PlayScreen s{charts, skin, layout, settings, lanes, options};
    s.playerCount = players;
    s.audioOffsetMs = audioOffsetMs;
    s.videoOffsetMs = videoOffsetMs;
    s.text = text;
    return s;
  }
  int32_t audioOffsetMs = 0, videoOffsetMs = 0;
  const TextFallback* text = nullptr;
  void Draw(uint32_t now, int players = 1) {
    ComposePlayFrame(fb, Screen(players), snap, state, now);
  }
  uint32_t Pixel(int x, int y) const {
    return fb.section[static_cast<size_t>(y) * kFrameWidth + x] & 0xFFFFFF;
  }
  // Left edges of the runs of a colour along a row that are exactly length pixels long (0: any
  // length).
  std::vector<int> RunStarts(int y, uint32_t colour, int length = 0) const {
    std::vector<int> out;
    const uint32_t c = colour & 0xFFFFFF;
    for (int x = 0; x < kFrameWidth;) {
      if (Pixel(x, y) != c) {
        ++x;
        continue;
      }
      int end = x;
      while (end < kFrameWidth && Pixel(end, y) == c) ++end;
      if (length == 0 || end - x == length) out.push_back(x);
      x = end;
    }
    return out;
  }
};

}  // namespace kb::test
