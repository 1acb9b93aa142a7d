// The timing feedback on the play screen: the panel of the full result (the mean offset and its
// spread in words, the histogram of the hits over the Good window, the AudioOffset offer), the
// same in one line under the compact result, and the hit-error bar under the lane.
#include "screen/timing_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/encoding.h"
#include "play/offset_offer.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

// The default skin's palette.
constexpr uint32_t kCharcoal = 0x2A2530;
constexpr uint32_t kOutline = 0x1B1420;
constexpr uint32_t kCream = 0xFFF6E8;
constexpr uint32_t kGold = 0xFFC933;
constexpr uint32_t kGreyBlue = 0x8FA3C8;
constexpr uint32_t kDonRed = 0xE8412F;
constexpr uint32_t kKaBlue = 0x2F8FE8;
constexpr int kHitBarMarkGap = 34;  // from the judgement mark's centre to the bar's left end

uint32_t Mix(uint32_t under, uint32_t over, int alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((under >> shift) & 0xFF);
    const int s = static_cast<int>((over >> shift) & 0xFF);
    out |= static_cast<uint32_t>((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

int Rows(const FrameBuffer& fb) {
  return std::min(fb.height, static_cast<int>(fb.section.size() / kFrameWidth));
}

// A box blended over the frame with alpha 0..255, its corners cut round by radius r.
void Box(FrameBuffer& fb, int x, int y, int w, int h, uint32_t colour, int alpha, int r = 0) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(kFrameWidth, x + w), y1 = std::min(Rows(fb), y + h);
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      const int dx = std::max({0, x + r - px - 1, px - (x + w - r)});
      const int dy = std::max({0, y + r - py - 1, py - (y + h - r)});
      if (r > 0 && dx * dx + dy * dy > r * r) continue;
      uint32_t& pixel = fb.section[static_cast<size_t>(py) * kFrameWidth + px];
      pixel = Mix(pixel & 0xFFFFFF, colour, alpha);
    }
  }
}

// A rounded panel: the dark outline, the charcoal inside, a faint highlight along its top.
void Panel(FrameBuffer& fb, int x, int y, int w, int h) {
  Box(fb, x, y, w, h, kOutline, 235, 6);
  Box(fb, x + 2, y + 2, w - 4, h - 4, kCharcoal, 225, 4);
  Box(fb, x + 6, y + 3, w - 12, 1, kCream, 40);
}

// The system's text in a colour, back in the frame's own colour afterwards.
void Text(FrameContext& c, int x, int y, const std::string& utf8, uint32_t colour) {
  const TextFallback* t = c.screen.text;
  if (!t || !t->textOutput || !*t->textOutput) return;
  const uint32_t before = c.fb.dc.textColour;
  c.fb.dc.textColour = colour;
  (*t->textOutput)(c.fb.dc, x, y, Utf8ToCp932(utf8));
  c.fb.dc.textColour = before;
}

// The histogram's bars in w x h: the bins inside the Great window gold, the others cream; a
// thin line marks on time.
void Histogram(FrameBuffer& fb, const PlayerView& pl, int x, int y, int w, int h) {
  const TimingStats& t = pl.timing;
  const int most = std::max<int>(1, *std::max_element(t.bins.begin(), t.bins.end()));
  const int bar = std::max(1, w / kOffsetBins);
  const int left = x + (w - bar * kOffsetBins) / 2;
  const int greatHalf = pl.judgeWindows[0] / 2;
  Box(fb, left, y + h, bar * kOffsetBins, 1, kCream, 110);
  for (int i = 0; i < kOffsetBins; ++i) {
    // The bin's middle offset decides its colour.
    const int mid = t.halfWindow == 0 ? 0 : (2 * i + 1 - kOffsetBins) * t.halfWindow / kOffsetBins;
    const uint32_t colour = std::abs(mid) <= greatHalf ? kGold : kCream;
    const int filled = t.bins[i] == 0 ? 0 : std::max(1, t.bins[i] * h / most);
    const int x0 = left + i * bar;
    if (bar < 6) {  // too narrow for an outline: the bars stand one pixel apart
      Box(fb, x0, y + h - filled, bar - 1, filled, colour, 255);
      continue;
    }
    Box(fb, x0 + 1, y + h - filled, bar - 2, filled, kOutline, 255);
    Box(fb, x0 + 2, y + h - filled + 1, bar - 4, std::max(0, filled - 1), colour, 255);
  }
  Box(fb, left + bar * kOffsetBins / 2, y - 2, 1, h + 4, kCream, 150);
}

std::string OfferLine(const FeedbackView& f, const OffsetOffer& offer, uint32_t& colour) {
  char text[96];
  if (f.offerTaken && f.offerFailed) {
    colour = kGreyBlue;
    return "latency.ini に書けません";
  }
  if (f.offerTaken) {
    colour = kGold;
    std::snprintf(text, sizeof text, "AudioOffset=%d 保存", static_cast<int>(f.writtenAudioOffset));
    return text;
  }
  colour = kCream;
  if (!offer.offered) return {};
  std::snprintf(text, sizeof text, "O:AudioOffset %d→%d", static_cast<int>(f.audioOffsetMs),
                static_cast<int>(offer.newAudioOffset));
  return text;
}

OffsetOffer FrameOffer(const FrameContext& c) {
  return PlayersOffer(c.snap.players, std::clamp(c.screen.playerCount, 1, kMaxPlayers),
                      c.snap.feedback.audioOffsetMs);
}

}  // namespace

std::string MeanWords(const TimingSummary& s) {
  if (s.hits == 0) return "タイミング --";
  const long ms = std::lround(std::fabs(s.meanMs));
  char text[64];
  if (ms == 0) return "平均 ぴったり";
  std::snprintf(text, sizeof text, "平均 %ldms %s", ms, s.meanMs < 0 ? "早め" : "遅め");
  return text;
}

std::string SpreadWords(const TimingSummary& s) {
  if (s.hits == 0) return {};
  char text[48];
  std::snprintf(text, sizeof text, "ばらつき %ldms", std::lround(s.spreadMs));
  return text;
}

namespace {

// One offer for the machine: its line goes on the panel of the player whose hits make it (a
// taken one on player 1's).
std::string PlayersOfferLine(const FrameContext& c, int p, uint32_t& colour) {
  const bool mine = PlayerOffer(c.snap.players[p], c.snap.feedback.audioOffsetMs).offered;
  if (!mine && !(c.snap.feedback.offerTaken && p == 0)) return {};
  return OfferLine(c.snap.feedback, FrameOffer(c), colour);
}

std::string MeanAndSpread(const TimingSummary& s) {
  std::string line = MeanWords(s);
  if (s.hits != 0) line += " ±" + std::to_string(std::lround(s.spreadMs)) + "ms";
  return line;
}

}  // namespace

void DrawTimingPanel(FrameContext& c, int p, int left, int top) {
  const PlayerView& pl = c.snap.players[p];
  const TimingSummary s = Summarize(pl.timing);
  if (s.hits == 0) return;
  uint32_t colour = kCream;
  const std::string line = PlayersOfferLine(c, p, colour);
  // The offer's row only when there is one: the skin's lower, shorter panel without it.
  const Sprite& panel = c.pic().timingPanel;
  const int h = kTimingPanelHeight - (line.empty() ? 20 : 0);
  if (panel.pixels && panel.width >= kTimingPanelWidth &&
      panel.height >= 2 * kTimingPanelHeight - 20) {
    DrawSprite(c.fb, panel, left, top, kTimingPanelWidth, h, 0,
               line.empty() ? kTimingPanelHeight : 0);
  } else {
    Panel(c.fb, left, top, kTimingPanelWidth, h);
  }
  Text(c, left + 10, top + 6, MeanWords(s), kCream);
  Text(c, left + 10, top + 24, SpreadWords(s), kCream);
  Histogram(c.fb, pl, left + 10, top + 46, kTimingPanelWidth - 20, 30);
  Text(c, left + 8, top + 80, "早", kKaBlue);
  Text(c, left + kTimingPanelWidth - 24, top + 80, "遅", kDonRed);
  if (!line.empty()) Text(c, left + 10, top + 100, line, colour);
}

void DrawSlimTimingPanel(FrameContext& c, int p, int left, int top) {
  const PlayerView& pl = c.snap.players[p];
  const TimingSummary s = Summarize(pl.timing);
  if (s.hits == 0) return;
  const Sprite& panel = c.pic().timingPanel2p;
  if (panel.pixels && panel.width >= kSlimPanelWidth && panel.height >= kSlimPanelHeight) {
    DrawSprite(c.fb, panel, left, top, kSlimPanelWidth, kSlimPanelHeight, 0, 0);
  } else {
    Panel(c.fb, left, top, kSlimPanelWidth, kSlimPanelHeight);
  }
  Text(c, left + 8, top + 4, MeanAndSpread(s), kCream);
  Text(c, left + 6, top + 24, "早", kKaBlue);
  Histogram(c.fb, pl, left + 24, top + 24, 75, 18);
  Text(c, left + 102, top + 24, "遅", kDonRed);
  uint32_t colour = kCream;
  const std::string line = PlayersOfferLine(c, p, colour);
  if (!line.empty()) Text(c, left + 122, top + 24, line, colour);
}

void DrawCompactTiming(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  const TimingSummary s = Summarize(pl.timing);
  if (s.hits == 0) return;
  const int r = pf.lane.left + pf.lane.width;
  // Along the lane's bottom, inside the frame (the strips of the smaller windows are low).
  const int y = std::min(pf.lane.top + pf.lane.height - 17, Rows(c.fb) - 19);
  Text(c, r - 290, y, MeanAndSpread(s), kCream);
  Histogram(c.fb, pl, r - 110, y + 1, 75, 13);
  uint32_t colour = kCream;
  const std::string line = PlayersOfferLine(c, pf.p, colour);
  if (!line.empty()) Text(c, r - 290, pf.lane.top + 2, line, colour);
}

void DrawHitErrorBar(FrameContext& c, const PlayerFrame& pf) {
  const PlayerView& pl = pf.player;
  const int good = std::max<int>(2, pl.judgeWindows[1]);
  const int great = std::min<int>(good, pl.judgeWindows[0]);
  int top = pf.lane.top + pf.lane.height + 1;
  const Sprite& strip = c.pic().hrSeNotes;
  const int seNotesY = c.screen.layout.play.player[pf.p].seNotesY;
  if (strip.pixels) top = std::max(top, seNotesY + strip.height / 2 + 1);
  if (top + kHitBarHeight > Rows(c.fb)) return;  // no room under the lane in this window
  // Just right of the mark, clear of the judgement word (and, with two players, of the other
  // player's word above its lane).
  const int half = kHitBarWidth / 2;
  const int centre = std::clamp(pf.JudgeX() + kHitBarMarkGap + half, pf.lane.left + half + 4,
                                std::max(pf.lane.left + half + 4, pf.lane.right - half - 4));
  // The windows behind the ticks: Good cream, Great gold, on time a cream line.
  Box(c.fb, centre - half - 2, top - 2, kHitBarWidth + 4, kHitBarHeight + 4, kOutline, 200, 3);
  Box(c.fb, centre - half, top + 3, kHitBarWidth, kHitBarHeight - 6, kCream, 70);
  const int greatHalf = half * great / good;
  Box(c.fb, centre - greatHalf, top + 3, 2 * greatHalf, kHitBarHeight - 6, kGold, 110);
  Box(c.fb, centre, top, 1, kHitBarHeight, kCream, 220);
  for (const HitTick& tick : pl.hitTicks.ring) {
    const uint32_t age = Since(c.now, tick.time);
    if (age >= kHitTickLifeMs * c.f) continue;
    const int alpha = static_cast<int>(255 * (1.0 - age / (kHitTickLifeMs * c.f)));
    const int x = centre + std::clamp(tick.offsetMs * half / (good / 2), -half, half);
    Box(c.fb, x - 2, top, 4, kHitBarHeight, kOutline, alpha * 3 / 4);
    Box(c.fb, x - 1, top + 1, 2, kHitBarHeight - 2, tick.great ? kGold : kCream, alpha);
  }
}

}  // namespace kb::screen
