/*
 * Builds the record through which the play clock reaches the audio: devices and formats are
 * captured once, while starting, stopping and finding the stream go through functions.
 */
#include "play/clock_link.h"

#include <algorithm>

#include "audio/music_loader.h"

namespace kb {

int32_t ChartLengthMs(const AudioInputs& in) {
  const double o = in.offsetMs + in.timingAdjust;
  // Only a negative offset lengthens the track. With o = -1500 and the last note at 60000 it is
  // 1.5 + 60 + 2 = 63.5 s before the factor.
  const double seconds = std::max(0.0, -(o / 1000.0)) + in.lastNoteTime / 1000.0 + 2.0;
  return SaturatedMs(in.factor * seconds * 1000);
}

ClockAudio MakeClockAudio(Platform& platform, AudioState& audio, const AudioInputs& inputs,
                          PlayClock& clock) {
  ClockAudio c;
  c.waveOut = audio.waveOut;
  c.musicDevice = audio.musicDevice;
  c.musicBuffer = audio.music.Empty() ? nullptr : &audio.music.header;
  c.streamed = audio.streaming;
  c.format = audio.streaming ? &audio.stream.format : &audio.music.format;
  c.fallbackLengthMs = ChartLengthMs(inputs);
  AudioState* a = &audio;
  // Looked up on each call, since the stream may be opened after this record is made.
  c.streamDevice = [a] { return a->stream.device; };
  c.startStreaming = [&platform, a, &inputs, &clock](int32_t startMs) {
    return StartStreaming(platform, *a, inputs, startMs, clock.musicStarted, clock.musicFinished);
  };
  c.stopStreaming = [a] { StopMusic(*a); };
  c.forgetAudioThread = [] {};
  return c;
}

}  // namespace kb
