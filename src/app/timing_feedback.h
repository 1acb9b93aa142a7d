// The timing feedback's two keys. H on the ready screen switches the hit-error bar under the
// lane and remembers it in latency.ini; O on the result writes the AudioOffset the hits of the
// play suggest, once, and only on the key. Both write the file whole and atomically.
#pragma once

#include "app/game_state.h"
#include "platform/platform.h"

namespace kb {

// H's state this turn (the key down in the turn's frame, with the keys acting). A file that
// cannot be written is said in a message; the switch then holds for this run only.
void HitErrorBarKey(GameState& game, Platform& platform, bool hDown);
// O's state this turn; acts only while a result with an offer is shown. A file that cannot be
// written is said in a message, and the offset stays as it was.
void OffsetOfferKey(GameState& game, Platform& platform, bool oDown);
// A play begins: the offer of the play before is gone.
void ForgetOffer(GameState& game);
// The stage ends (its renderer stopped): a written AudioOffset is the one the next play uses.
void ApplyTakenOffer(GameState& game);

}  // namespace kb
