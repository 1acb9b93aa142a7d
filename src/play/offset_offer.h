// Whose hits the result's AudioOffset offer goes by: a player who played by hand (autoplay's
// presses are never moved by AudioOffset, so its timing says nothing about the sound).
#pragma once

#include "play/player_state.h"
#include "play/timing_stats.h"

namespace kb {

inline OffsetOffer PlayerOffer(const PlayerView& player, int32_t audioOffsetMs) {
  if (player.autoplay) return {};
  return SuggestAudioOffset(player.timing, audioOffsetMs);
}

// The first of the playing players with an offer; none when no one has one.
template <typename Players>
OffsetOffer PlayersOffer(const Players& players, int playerCount, int32_t audioOffsetMs) {
  for (int p = 0; p < playerCount && p < static_cast<int>(players.size()); ++p) {
    const OffsetOffer offer = PlayerOffer(players[p], audioOffsetMs);
    if (offer.offered) return offer;
  }
  return {};
}

}  // namespace kb
