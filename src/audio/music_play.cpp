// The music while a stage plays: the whole song handed to its device, the stream and its
// thread, and the release at the stage's end.
#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/messages.h"
#include "audio/music_loader.h"
#include "audio/wav_loader.h"
#include "platform/encoding.h"
#include "platform/platform.h"

namespace kb {

namespace {

// Polls once a millisecond until the stage leaves or the stream ends. finished is stored on both
// ways out, so it is also set when the stage is left before the song is over.
void StreamThread(AudioState* audio, std::atomic<int>* started, std::atomic<int>* finished) {
  while (!audio->stageLeaving.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!started->load(std::memory_order_acquire)) continue;
    // A false here also answers StopMusic and StopAudioThreads, which raise the state to
    // kStreamFinished.
    if (!refillStream(audio->stream)) break;
    audio->stream.refillRounds.fetch_add(1, std::memory_order_release);
  }
  finished->store(1, std::memory_order_release);
}

}  // namespace

// The halving is integer division done before the scaling: 500 gives 250 * 1024 = 256000 bytes,
// and 501 gives the same. A size of 1, 0 or below ends at the 1024 floor; the ceiling is 64 MiB.
int32_t StreamBufferBytes(long wavBufferSize) {
  long bytes = wavBufferSize / 2 * 1024;
  return static_cast<int32_t>(std::clamp<long>(bytes, 1024, 64L * 1024 * 1024));
}

int32_t StartStreaming(Platform& platform, AudioState& audio, const AudioInputs& in,
                       int32_t startMs, std::atomic<int>& musicStarted,
                       std::atomic<int>& musicFinished) {
  int32_t length = -1;
  audio.stream.gain = in.songVolume / 100.0;
  // Without an output the file is not opened at all, so the call falls through to the -1 return.
  audio.stream.vorbisFile = audio.waveOut ? OpenVorbisFile(audio.musicPath) : nullptr;
  if (audio.stream.vorbisFile) {
    StreamOpenResult r = openStream(audio.stream, *audio.waveOut, audio.heap, in.factor,
                                    StreamBufferBytes(in.wavBufferSize), startMs, in.streamTempo);
    if (r.deviceOutOfMemory) platform.ShowMessageBox(audio_text::kDeviceOpenFailed, "");
    if (r.noMemory) platform.ShowMessageBox(audio_text::kNoMemory, Utf8ToCp932(audio.musicPath));
    // A stream without a sample has nothing to play: as one that did not open.
    if (r.code == 0 && audio.stream.durationMs > 0) {
      length = audio.stream.durationMs;
    } else {
      // openStream keeps whatever it had taken when it fails, so the buffers, the device and the
      // Vorbis file are given back here.
      closeStream(audio.stream);
    }
  }
  // A stream that did not open has nothing to feed: no thread, and the clock follows the timer.
  if (length < 0) return -1;
  // Lowered before the thread starts, because the thread tests it first and would otherwise end at
  // once.
  audio.stageLeaving.store(false);
  // The thread keeps pointers to audio and to both flags, so all three must outlive it;
  // StopAudioThreads joins it.
  audio.streamThread = std::thread(StreamThread, &audio, &musicStarted, &musicFinished);
  return length;
}

void WriteMusic(AudioState& audio) {
  if (audio.waveOut && audio.musicDevice != 0 && !audio.music.Empty())
    audio.waveOut->Write(audio.musicDevice, audio.music.header);
}

void StopMusic(AudioState& audio) {
  if (audio.waveOut && audio.musicDevice != 0) audio.waveOut->Reset(audio.musicDevice);
  if (audio.streaming) {
    if (audio.waveOut && audio.stream.device != 0) audio.waveOut->Reset(audio.stream.device);
    int32_t s = audio.stream.state.load();
    // Raises the state only from below kStreamFinished, so a later state such as kStreamAskEnd is
    // not lowered. A failed exchange reloads s, and the loop tests it again. The thread is not
    // joined here; it sees the state at its next refill.
    while (s < kStreamFinished && !audio.stream.state.compare_exchange_weak(s, kStreamFinished)) {
    }
  }
}

// Raises both signals before joining: the state ends a refill loop that is running, and the flag
// ends a thread still waiting for the music to start, which never looks at the state.
void StopAudioThreads(AudioState& audio) {
  int32_t s = audio.stream.state.load();
  while (s < kStreamFinished && !audio.stream.state.compare_exchange_weak(s, kStreamFinished)) {
  }
  audio.stageLeaving.store(true, std::memory_order_release);
  if (audio.streamThread.joinable()) audio.streamThread.join();
  audio.decoder.Wait();
  // Lowered again only after the join; the preview thread tests the same flag and would stop at
  // once if it stayed up.
  audio.stageLeaving.store(false, std::memory_order_release);
}

void ReleaseMusic(AudioState& audio, bool keepBuffer) {
  PcmSound& m = audio.music;
  if (audio.waveOut && audio.musicDevice != 0) {
    // Reset comes first so that the device lets go of a queued buffer before its header is
    // unprepared and the device closed.
    audio.waveOut->Reset(audio.musicDevice);
    if (m.header.prepared) audio.waveOut->Unprepare(audio.musicDevice, m.header);
    audio.waveOut->Close(audio.musicDevice);
  }
  audio.musicDevice = 0;
  if (!keepBuffer) {
    audio.musicCacheMatch.clear();
    WaveHandle none = 0;
    // The device is already closed above, so a null output and a zero handle are passed and only
    // the memory is left to release.
    releaseSound(nullptr, audio.heap, m, none);
    audio.musicBufferExists = false;
    audio.decodedSongPath.clear();
  } else {
    m.header.user = kOwnsDevice;
  }
}

void ReleaseStream(AudioState& audio) {
  // closeStream frees the buffers and the decoder without any lock, so the stream thread must have
  // been joined by now.
  closeStream(audio.stream);
  // StopAudioThreads leaves the state at kStreamFinished or above; this puts it back to its
  // starting value.
  audio.stream.state.store(kStreamNotStarted);
}

}  // namespace kb
