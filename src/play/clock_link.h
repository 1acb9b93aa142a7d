// Connects the play clock to the audio state: which device and format it reads, how the song
// is written, how the stream is opened and stopped.
#pragma once

#include "audio/audio_state.h"
#include "play/play_clock.h"

namespace kb {

class Platform;

// The references are kept by the returned record's functions: all must outlive the play.
ClockAudio MakeClockAudio(Platform& platform, AudioState& audio, const AudioInputs& inputs,
                          PlayClock& clock);

// The silent track's length in real ms: what the clock runs on when a stream does not open.
int32_t ChartLengthMs(const AudioInputs& inputs);

}  // namespace kb
