// How a player's presses lie against the notes: the offset of each Great and Good hit (press
// time minus note time, chart milliseconds, negative early) summed for the mean and spread, a
// histogram over the Good window, the recent hits for the hit-error bar and the AudioOffset a
// steady lean suggests. Fixed sizes: nothing here grows with the chart.
#pragma once

#include <array>
#include <cstdint>

namespace kb {

constexpr int kOffsetBins = 15;  // odd, so that on time has a bin of its own in the middle
constexpr int kRecentHits = 32;  // ticks on the hit-error bar
constexpr uint32_t kHitTickLifeMs = 2000;
// The offer to move AudioOffset needs this many hits leaning more than this far one way.
constexpr int kOfferMinHits = 30;
constexpr double kOfferMinLeanMs = 10.0;

// Lifetime: with the result counts (over the songs of a course).
struct TimingStats {
  uint16_t hits = 0;  // Great and Good hits made by a press
  int64_t sum = 0;    // of their offsets
  int64_t sumOfSquares = 0;
  // The histogram spans -halfWindow..+halfWindow: half the Good window the hits were judged in.
  int32_t halfWindow = 0;
  std::array<uint16_t, kOffsetBins> bins{};
};

// One tick of the hit-error bar.
struct HitTick {
  uint32_t time = 0;  // timer value of the hit; 0 = none
  int16_t offsetMs = 0;
  bool great = false;
};
// Lifetime: one play, for the renderer only.
struct HitTicks {
  std::array<HitTick, kRecentHits> ring{};
  uint16_t index = 0;  // slot written last
};

// The bin of an offset over -half..+half in kOffsetBins equal parts; the ends take what lies
// beyond them.
int OffsetBin(int32_t offsetMs, int32_t halfWindow);

// Counts one hit judged with Good window goodWindowMs (its full width).
void AddOffset(TimingStats& stats, int32_t offsetMs, int32_t goodWindowMs);
void AddHitTick(HitTicks& ticks, uint32_t now, int32_t offsetMs, bool great);

struct TimingSummary {
  int hits = 0;
  double meanMs = 0;    // positive: late
  double spreadMs = 0;  // standard deviation over the hits
};
TimingSummary Summarize(const TimingStats& stats);

struct OffsetOffer {
  bool offered = false;
  int32_t newAudioOffset = 0;  // within the latency limits
};
// The AudioOffset that cancels a lean of more than kOfferMinLeanMs over kOfferMinHits hits: a
// player who hits late hears late, so the lean is added.
OffsetOffer SuggestAudioOffset(const TimingStats& stats, int32_t audioOffsetMs);

}  // namespace kb
