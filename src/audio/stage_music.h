// The stage's music steps, in the order the stage loop runs them: loading and caching before
// the ready screen, taking a background decode's result, cutting to the start point, and the
// stops and releases at the stage's end. stageMode: 0 open a chart, 1 retry, 2 back to the
// song list, 3 reload with the other player count.
#pragma once

#include <cstdint>
#include <string>

#include "audio/audio_state.h"
#include "audio/music_cache.h"

namespace kb {

class Platform;

// The kind the path's extension names (after the trailing control character); WAV (no music)
// when the file cannot be read.
uint16_t MusicKindOf(const std::string& musicPath);
// Ogg with WavBufferSize >= 1.
bool IsStreamedSong(const AudioInputs& inputs);

// Before the ready screen: loads the music when the stage needs it (a new chart, or a stream)
// and takes it through "tmpsng" so a retry never decodes again. Returns the new stageStatus
// (0, or -1 when the loader failed).
int16_t LoadStageMusic(Platform& platform, AudioState& audio, const AudioInputs& inputs,
                       int stageMode, int16_t stageStatus);
// 1 when the music is ready for play, 0 while a background decode still runs.
int16_t MusicReadyStatus(const AudioState& audio, const AudioInputs& inputs, int stageMode);
// The ready screen (wait = false) or Autostart and courses (wait = true): once the background
// decode has ended, loads its result and caches it. True when it did (stageStatus becomes 1).
bool TakeBackgroundDecode(Platform& platform, AudioState& audio, const AudioInputs& inputs,
                          bool wait);
// Play is about to begin: unless streaming, the music is read back from "tmpsng" and cut to
// the start measure. Returns the music length in real ms (0 when streaming: the stream tells).
int32_t PrepareMusicForPlay(Platform& platform, AudioState& audio, const AudioInputs& inputs,
                            const TrimRequest& trim);

// Stage end, stopping: the stream is asked to stop and the audio threads are waited for.
void StopStageAudio(AudioState& audio);
// Stage end, releasing: everything is silenced; a retry keeps the sounds, the music device and
// buffer; otherwise the drum voices and the music device go. The stream device when streaming.
void ReleaseStageAudio(AudioState& audio, bool retry);
// Stage end with another stage pending: frees what the next stage must not reuse and deletes
// "tmpsng" when the chart changes. Everything but a retry also releases the sounds and heap.
void LeaveStageAudio(AudioState& audio, const AudioInputs& inputs, int stageMode);
// Program end: everything, and "tmpsng".
void EndProgramAudio(AudioState& audio, const AudioInputs& inputs);

}  // namespace kb
