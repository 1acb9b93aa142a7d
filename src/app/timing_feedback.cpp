/*
 * Turns held key states into single actions and writes latency.ini from them. An accepted offer
 * goes to disk at once, but its offset waits in the stage state: the settings in memory take it
 * over in ApplyTakenOffer, so a ForgetOffer called before that would drop it for this run.
 */
#include "app/timing_feedback.h"

#include <cstdio>

#include "play/offset_offer.h"
#include "settings/latency.h"

namespace kb {
namespace {

void SayNotWritten(const GameState& game, Platform& platform, const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, "%s: %s/latency.ini could not be written", what,
                ConfigDirectory(game.settings).c_str());
  platform.ShowMessageBox(text, "Korinbo");
}

}  // namespace

void HitErrorBarKey(GameState& game, Platform& platform, bool hDown) {
  StageControl& st = game.stage;
  const bool pressed = hDown && !st.hitErrorBarKeyLatch;
  // Stored before the early return, so a release is seen and a held key switches once.
  st.hitErrorBarKeyLatch = hDown;
  if (!pressed) return;
  LatencyOffsets& latency = game.settings.latency;
  latency.HitErrorBar = latency.HitErrorBar != 0 ? 0 : 1;
  if (!WriteLatency(ConfigDirectory(game.settings), latency))
    SayNotWritten(game, platform, "HitErrorBar");
}

void OffsetOfferKey(GameState& game, Platform& platform, bool oDown) {
  StageControl& st = game.stage;
  const bool pressed = oDown && !st.offerKeyLatch;
  // Updated even while no result is shown: a key held since before the result takes no offer.
  st.offerKeyLatch = oDown;
  const bool resultShown = game.clock.playPhase == 3 && game.clock.musicFinished != 0 &&
                           game.settings.options.ShowResult >= 1;
  if (!pressed || !resultShown || st.offerTaken) return;
  const LatencyOffsets& latency = game.settings.latency;
  const OffsetOffer offer = PlayersOffer(game.players, st.playerCount, latency.AudioOffset);
  if (!offer.offered) return;
  LatencyOffsets written = latency;
  written.AudioOffset = offer.newAudioOffset;
  // Set before the write and kept when it fails, so a play gets one attempt until ForgetOffer.
  st.offerTaken = true;
  st.offerFailed = !WriteLatency(ConfigDirectory(game.settings), written);
  st.writtenAudioOffset = offer.newAudioOffset;
  if (st.offerFailed) SayNotWritten(game, platform, "AudioOffset");
}

void ForgetOffer(GameState& game) {
  game.stage.offerTaken = game.stage.offerFailed = false;
  game.stage.writtenAudioOffset = 0;
}

void ApplyTakenOffer(GameState& game) {
  if (game.stage.offerTaken && !game.stage.offerFailed)
    game.settings.latency.AudioOffset = game.stage.writtenAudioOffset;
  ForgetOffer(game);
}

}  // namespace kb
