// Loading the stage's music: WAV whole, Ogg Vorbis decoded whole on a thread or streamed, MP3
// through an outside decoder, or a silent track as long as the chart; and its release.
#pragma once

#include <atomic>
#include <string>

#include "audio/audio_state.h"

namespace kb {

class Platform;

// Loads the sound effects, then (unless soundsOnly) the music. Called again after a background
// decode has ended to take its result. The result is the new stageStatus-style 0 / -1.
int loadMusic(Platform& platform, AudioState& audio, const AudioInputs& inputs, bool soundsOnly);

// Opens the file for reading as the test of its presence (a song that fails it is no music).
bool MusicFileReadable(const std::string& path);

// True while the background decode (Ogg decode thread or MP3 decoder) has not ended.
bool BackgroundDecodeRunning(const AudioState& audio);
// True when a decode was started and has ended (the stage then calls loadMusic again).
bool BackgroundDecodeEnded(const AudioState& audio);
// Waits for the background decode to end (its thread stays for the next one).
void WaitForBackgroundDecode(AudioState& audio);

// The program or PATH decoder for MP3 songs: <program>/snd/lame when present, else "lame" on
// PATH; empty when neither exists.
std::string FindMp3Decoder(const std::string& programDirectory);

// Bytes per second of what the clock reads: the stream format when streaming, else the music's.
const PcmFormat& ClockFormat(const AudioState& audio);
// trunc(music bytes / bytes per second * 1000), 0 without music.
int32_t MusicLengthMs(const AudioState& audio);

// Hands the whole music buffer to the music device (the song starts).
void WriteMusic(AudioState& audio);
// Silences the music device (and asks a stream to stop).
void StopMusic(AudioState& audio);

// Stage end: stops the stream and decode threads and waits for them.
void StopAudioThreads(AudioState& audio);
// Unbinds and closes the music device; frees the music buffer unless keepBuffer.
void ReleaseMusic(AudioState& audio, bool keepBuffer);
// Closes the stream opened for play (after StopAudioThreads).
void ReleaseStream(AudioState& audio);

// Opens the stream for play at startMs (song time) and starts the stream thread, which waits
// for musicStarted, refills the stream every millisecond and sets musicFinished when it ends.
// Returns the stream's length in ms, or -1 when the stream did not open (no thread is started
// and the clock follows the timer).
int32_t StartStreaming(Platform& platform, AudioState& audio, const AudioInputs& inputs,
                       int32_t startMs, std::atomic<int>& musicStarted,
                       std::atomic<int>& musicFinished);
// Two buffers of WavBufferSize / 2 KB each, never below 1024 bytes (a size of 1 would stall).
int32_t StreamBufferBytes(long wavBufferSize);

// The select screen's song preview: a WAV played once from its DEMOSTART: on the music device,
// or an Ogg song streamed from DEMOSTART: over and over by the preview thread. MP3 songs have
// none. A running preview is stopped first.
struct PreviewRequest {
  std::string path;  // the song file, filesystem bytes
  int32_t demoStartMs = 0;
  int songVolume = 100;  // SONGVOL:
  double factor = 1.0;
};
void StartPreview(Platform& platform, AudioState& audio, const PreviewRequest& request);
// Stops the preview thread (state 4, then 5 when it has ended) and releases what it played.
void StopPreview(AudioState& audio);

}  // namespace kb
