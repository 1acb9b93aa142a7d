// The music of a practice play: stretched to a slower speed with its pitch kept, and played
// again from the start of its buffer when the loop jumps back.
#pragma once

#include <cstdint>

#include "audio/audio_state.h"

namespace kb {

// The whole-song buffer, already trimmed to the play's start, becomes `tempo` times slower in
// time and unchanged in pitch. The first call keeps the buffer as the source (cut to keepMs of
// real time at the stage's speed when keepMs >= 0), so a later speed is stretched from the
// original. False (the music left as it was) for a buffer that is not 16-bit PCM, a streamed
// song, or no memory.
bool StretchStageMusic(AudioState& audio, double tempo, int32_t keepMs);
// The stretch's source goes (the play ended or begins anew).
void DropPracticeSource(AudioState& audio);
// The loop jumps back: the song's device is silenced, so the clock can write the buffer again
// from its start; a stream is stopped and closed, its thread waited for, to be opened again at
// the lead-in.
void StopMusicForJump(AudioState& audio);

}  // namespace kb
