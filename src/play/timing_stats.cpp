/*
 * Keeps a count, a sum and a sum of squares, from which the mean, the spread and the suggested
 * offset follow without storing every hit.
 */
#include "play/timing_stats.h"

#include <algorithm>
#include <cmath>

#include "settings/latency.h"

namespace kb {

int OffsetBin(int32_t offsetMs, int32_t halfWindow) {
  if (halfWindow <= 0) return kOffsetBins / 2;
  const int64_t shifted = int64_t{offsetMs} + halfWindow;
  // floor(shifted * bins / width) with width 2 * half; negative values floor to the first bin.
  const int64_t bin = shifted < 0 ? -1 : shifted * kOffsetBins / (2 * int64_t{halfWindow});
  // With a half window of 75, offset 0 gives 75 * 15 / 150 = 7, the middle bin; offset 75 gives 15
  // and is held at 14.
  return static_cast<int>(std::clamp<int64_t>(bin, 0, kOffsetBins - 1));
}

void AddOffset(TimingStats& stats, int32_t offsetMs, int32_t goodWindowMs) {
  if (stats.hits == UINT16_MAX) return;
  ++stats.hits;
  stats.sum += offsetMs;
  stats.sumOfSquares += int64_t{offsetMs} * offsetMs;
  // The first hit fixes the scale, so all bins stay comparable; the minimum of 1 keeps 0 meaning
  // not yet set.
  if (stats.halfWindow == 0) stats.halfWindow = std::max(1, goodWindowMs / 2);
  ++stats.bins[OffsetBin(offsetMs, stats.halfWindow)];
}

void AddHitTick(HitTicks& ticks, uint32_t now, int32_t offsetMs, bool great) {
  ticks.index = static_cast<uint16_t>((ticks.index + 1) % kRecentHits);
  const auto shown = static_cast<int16_t>(std::clamp<int32_t>(offsetMs, INT16_MIN, INT16_MAX));
  ticks.ring[ticks.index] = {now != 0 ? now : 1, shown, great};
}

TimingSummary Summarize(const TimingStats& stats) {
  TimingSummary s;
  s.hits = stats.hits;
  if (stats.hits == 0) return s;
  const double n = stats.hits;
  s.meanMs = static_cast<double>(stats.sum) / n;
  // Rounding can leave this slightly below 0 when the offsets are nearly equal, hence the floor
  // before the root.
  const double variance = static_cast<double>(stats.sumOfSquares) / n - s.meanMs * s.meanMs;
  s.spreadMs = std::sqrt(std::max(0.0, variance));
  return s;
}

OffsetOffer SuggestAudioOffset(const TimingStats& stats, int32_t audioOffsetMs) {
  const TimingSummary s = Summarize(stats);
  OffsetOffer offer;
  if (s.hits < kOfferMinHits || std::fabs(s.meanMs) <= kOfferMinLeanMs) return offer;
  const auto lean = static_cast<int64_t>(std::lround(s.meanMs));
  offer.newAudioOffset = static_cast<int32_t>(
      std::clamp<int64_t>(audioOffsetMs + lean, -kLatencyOffsetLimit, kLatencyOffsetLimit));
  // At the latency limit the clamp can return the current offset, and then there is nothing to
  // offer.
  offer.offered = offer.newAudioOffset != audioOffsetMs;
  return offer;
}

}  // namespace kb
