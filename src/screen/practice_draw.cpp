// Practice on the play screen: the loop's A and B as gold measure lines on the lane, and a
// panel below the title with the song's length as a bar, the loop drawn on it, the practice
// choices and keys on the ready screen, and each pass's counts during play.
#include <algorithm>
#include <cstdio>
#include <string>

#include "chart/scroll_math.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

constexpr uint32_t kOutline = Rgb(0x1B, 0x14, 0x20);
constexpr uint32_t kGold = Rgb(0xFF, 0xC9, 0x33);
constexpr uint32_t kGoldLight = Rgb(0xFF, 0xE0, 0x8A);
constexpr uint32_t kCream = Rgb(0xFF, 0xF6, 0xE8);
constexpr uint32_t kEmpty = Rgb(0x3A, 0x33, 0x46);
constexpr uint32_t kLane = Rgb(0x2A, 0x25, 0x30);
constexpr uint32_t kRed = Rgb(0xE8, 0x41, 0x2F);

constexpr int kPanelLeft = 12, kPanelRight = kFrameWidth - 12;
constexpr int kPanelTop = 282, kPanelHeight = 58;
constexpr int kBarLeft = kPanelLeft + 10, kBarRight = kPanelRight - 10;
constexpr uint32_t kPassFlashMs = 2000;

int Rows(const FrameBuffer& fb) {
  return std::min(fb.height, static_cast<int>(fb.section.size() / kFrameWidth));
}

void Fill(FrameBuffer& fb, int x, int y, int w, int h, uint32_t colour) {
  const int x0 = std::max(0, x), x1 = std::min(kFrameWidth, x + w);
  const int y0 = std::max(0, y), y1 = std::min(Rows(fb), y + h);
  for (int r = y0; r < y1; ++r)
    std::fill(fb.section.begin() + r * kFrameWidth + x0, fb.section.begin() + r * kFrameWidth + x1,
              colour);
}

// A box of `colour` inside a 1-pixel dark outline.
void Box(FrameBuffer& fb, int x, int y, int w, int h, uint32_t colour) {
  Fill(fb, x, y, w, h, kOutline);
  Fill(fb, x + 1, y + 1, w - 2, h - 2, colour);
}

// The lane's darkening under the panel: three quarters charcoal over what is there.
void Shade(FrameBuffer& fb, int x, int y, int w, int h) {
  const int x0 = std::max(0, x), x1 = std::min(kFrameWidth, x + w);
  const int y0 = std::max(0, y), y1 = std::min(Rows(fb), y + h);
  for (int r = y0; r < y1; ++r)
    for (int i = x0; i < x1; ++i) {
      uint32_t& px = fb.section[static_cast<size_t>(r) * kFrameWidth + i];
      auto mix = [&](int shift) {
        const uint32_t a = (px >> shift) & 0xFF, b = (kLane >> shift) & 0xFF;
        return ((a + 3 * b) / 4) << shift;
      };
      px = mix(16) | mix(8) | mix(0);
    }
}

// The song from its first measure's lead-in to its last measure, left to right over the bar.
struct SongScale {
  int32_t from = 0, to = 1;
  int X(int32_t t) const {
    const double u = std::clamp(static_cast<double>(t - from) / std::max(1, to - from), 0.0, 1.0);
    return kBarLeft + static_cast<int>(u * (kBarRight - kBarLeft));
  }
};
SongScale ScaleOf(const std::vector<int32_t>& mst) {
  SongScale s;
  if (mst.empty()) return s;
  s.from = mst.front() - 2000;
  // The last measure as long as the one before it.
  const int32_t last = mst.size() > 1 ? mst.back() - mst[mst.size() - 2] : 2000;
  s.to = mst.back() + std::max(1, last);
  return s;
}

int32_t MeasureMs(const std::vector<int32_t>& mst, int32_t m) {
  if (mst.empty()) return 0;
  return mst[static_cast<size_t>(std::clamp<int32_t>(m, 0, static_cast<int32_t>(mst.size()) - 1))];
}

// The bar: the song's length, the loop on it in gold, a cream mark at `at`.
void DrawSongBar(FrameContext& c, int y, int32_t at) {
  const auto& mst = c.screen.charts.measureStartTimes;
  const SongScale scale = ScaleOf(mst);
  const PracticeSettings& s = c.snap.practice.settings;
  Box(c.fb, kBarLeft - 1, y - 1, kBarRight - kBarLeft + 2, 10, kEmpty);
  // A tick every measure, taller every fourth, so the loop's length can be read off.
  for (size_t m = 0; m < mst.size(); ++m) {
    const int h = m % 4 == 0 ? 4 : 2;
    Fill(c.fb, scale.X(mst[m]), y + 8 - h, 1, h, Rgb(0x6A, 0x60, 0x78));
  }
  if (s.loopA >= 0) {
    const int a = scale.X(MeasureMs(mst, s.loopA));
    const int b = s.loopB > s.loopA ? scale.X(MeasureMs(mst, s.loopB)) : a + 2;
    Fill(c.fb, a, y, std::max(2, b - a), 8, kGold);
    Fill(c.fb, a, y, std::max(2, b - a), 2, kGoldLight);  // the highlight, lit from above
  }
  const int x = scale.X(at);
  Box(c.fb, x - 2, y - 4, 5, 16, kCream);
}

std::string OnOff(bool on) {
  return on ? "ON" : "OFF";
}

std::string MeasureText(int32_t m) {
  if (m < 0) return "---";
  char text[16];
  std::snprintf(text, sizeof text, "%03d", m + 1);
  return text;
}

void DrawReadyPanel(FrameContext& c) {
  const PracticeSettings& s = c.snap.practice.settings;
  const auto& mst = c.screen.charts.measureStartTimes;
  const int32_t start = c.snap.startMeasure < 0 ? (mst.empty() ? 0 : mst[0] - 2000)
                                                : MeasureMs(mst, c.snap.startMeasure);
  char line[96];
  std::snprintf(line, sizeof line, "PRACTICE  A %s  B %s  SPEED %d%%  TRAINER %s  RESTART %s",
                MeasureText(s.loopA).c_str(), MeasureText(s.loopB).c_str(), s.speedPercent,
                OnOff(s.speedTrainer).c_str(), OnOff(s.autoRestart).c_str());
  StatusText(c, kBarLeft, kPanelTop + 5, line);
  DrawSongBar(c, kPanelTop + 24, start);
  const Sprite& keys = c.skin().keyHelp.practice.sprite;
  if (keys.pixels)
    DrawCentred(c.fb, keys, kFrameWidth / 2, kPanelTop + 44, 0, 0, keys.width, keys.height);
}

void DrawPlayPanel(FrameContext& c) {
  const PracticeView& v = c.snap.practice;
  char line[96];
  if (v.passCount == 0) {
    std::snprintf(line, sizeof line, "PRACTICE  SPEED %d%%  PASS 1", v.speedPercent);
  } else {
    const double mean = v.last.MeanOffsetMs();
    const char* side = v.last.offsetCount == 0 ? "" : mean < 0 ? " EARLY" : mean > 0 ? " LATE" : "";
    std::snprintf(line, sizeof line, "PASS %d  GREAT %d  GOOD %d  BAD %d  %+.1fms%s  SPEED %d%%",
                  v.passCount, v.last.great, v.last.good, v.last.bad, mean, side, v.speedPercent);
  }
  StatusText(c, kBarLeft, kPanelTop + 5, line);
  DrawSongBar(c, kPanelTop + 24, c.frameTime);
  if (v.passCount > 0 && v.last.bad == 0 && v.last.great + v.last.good > 0)
    StatusText(c, kBarLeft, kPanelTop + 40, "CLEAN PASS");
  else if (v.passCount > 0)
    StatusText(c, kBarLeft, kPanelTop + 40, "KEEP GOING");
}

}  // namespace

void DrawLoopLines(FrameContext& c, PlayerFrame& pf) {
  const PracticeSettings& s = c.snap.practice.settings;
  if (!s.on || s.loopA < 0) return;
  const auto& mst = c.screen.charts.measureStartTimes;
  const LaneViewport& lane = pf.lane;
  const int track = pf.player.targetTrack;
  const char* names[] = {"A", "B"};
  const int32_t ends[] = {s.loopA, s.loopB};
  for (int i = 0; i < 2; ++i) {
    if (ends[i] < 0 || ends[i] >= static_cast<int32_t>(mst.size())) continue;
    const int32_t tm = mst[static_cast<size_t>(ends[i])];
    const double f = ScrollFactorAt(pf.chart, track, tm);
    int x = pf.JudgeX() + ScrollDistance(pf.chart, pf.t, tm, f, lane.width, pf.bm, Target::BarLine);
    if (pf.mirrored) x = 2 * lane.hitX - x;
    if (x < lane.left || x + 3 > lane.left + lane.width) continue;
    Fill(c.fb, x - 2, lane.top, 5, lane.height, kOutline);
    Fill(c.fb, x - 1, lane.top, 3, lane.height, kGold);
    Fill(c.fb, x - 1, lane.top, 1, lane.height, kGoldLight);
    Box(c.fb, x - 1, lane.top + 1, 12, 12, kGold);
    StatusText(c, x + 2, lane.top + 2, names[i]);
  }
}

void DrawPracticePanel(FrameContext& c) {
  const PracticeView& v = c.snap.practice;
  if (c.fb.height < 384 || c.screen.charts.measureStartTimes.empty()) return;
  const bool ready = c.snap.stageStatus == kStageMusicReady && v.settings.on;
  const bool playing = c.snap.stageStatus == kStagePlaying && v.active && v.looping;
  if (!ready && !playing) return;
  Shade(c.fb, kPanelLeft, kPanelTop, kPanelRight - kPanelLeft, kPanelHeight);
  // Gold for two seconds after a pass without a Bad, red after one with Bads, else the outline.
  uint32_t frame = kOutline;
  if (playing && v.passCount > 0 && Within(c.now, v.lastPassAt, kPassFlashMs))
    frame = v.last.bad == 0 ? kGold : kRed;
  Fill(c.fb, kPanelLeft, kPanelTop, kPanelRight - kPanelLeft, 2, frame);
  Fill(c.fb, kPanelLeft, kPanelTop + kPanelHeight - 2, kPanelRight - kPanelLeft, 2, frame);
  Fill(c.fb, kPanelLeft, kPanelTop, 2, kPanelHeight, frame);
  Fill(c.fb, kPanelRight - 2, kPanelTop, 2, kPanelHeight, frame);
  if (ready) {
    DrawReadyPanel(c);
  } else {
    DrawPlayPanel(c);
  }
}

}  // namespace kb::screen
