// The song preview of the select screen.
#include <chrono>
#include <thread>

#include "audio/messages.h"
#include "audio/music_loader.h"
#include "audio/wav_loader.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace kb {

namespace {

// Size of each of the two buffers: at 44100 Hz, 16-bit stereo (176400 bytes per second) one holds
// about 1.45 seconds.
constexpr int32_t kPreviewBufferBytes = 256000;

// platform is null on the preview thread, which shows no message.
bool OpenPreviewStream(AudioState& audio, const PreviewRequest& r, Platform* platform) {
  audio.stream.vorbisFile = OpenVorbisFile(r.path);
  if (!audio.stream.vorbisFile || !audio.waveOut) return false;
  audio.stream.gain = r.songVolume / 100.0;
  // No tempo is passed, so the default of 1.0 applies and a preview is not stretched.
  const StreamOpenResult opened = openStream(audio.stream, *audio.waveOut, audio.heap, r.factor,
                                             kPreviewBufferBytes, r.demoStartMs);
  if (opened.code != 0) {
    if (platform && opened.noMemory)
      platform->ShowMessageBox(audio_text::kNoMemory, Utf8ToCp932(r.path));
    closeStream(audio.stream);
    return false;
  }
  return true;
}

// Takes the request by value, since the thread reopens the song from it long after StartPreview
// has returned.
void PreviewThread(AudioState* audio, PreviewRequest request) {
  MusicStream& s = audio->stream;
  while (!audio->previewStop.load(std::memory_order_acquire) &&
         !audio->stageLeaving.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int32_t state = s.state.load(std::memory_order_acquire);
    if (state <= kStreamDataEnded) {
      // The result can be ignored: the next round reads the state again and acts on the end there.
      refillStream(s);
    } else if (state == kStreamFinished) {  // played to its end: again from DEMOSTART:
      closeStream(s);
      // openStream sets the state back to kStreamNotStarted, so the next round's refill queues
      // both new buffers and the loop goes on. If the song no longer opens, the thread ends.
      if (!OpenPreviewStream(*audio, request, nullptr)) break;
    } else {
      break;
    }
  }
  s.state.store(kStreamEnded, std::memory_order_release);
}

}  // namespace

void StartPreview(Platform& platform, AudioState& audio, const PreviewRequest& r) {
  StopPreview(audio);
  // The last four bytes, compared case-sensitively; a shorter path gives an empty ext and so no
  // preview.
  const std::string ext = r.path.size() >= 4 ? r.path.substr(r.path.size() - 4) : "";
  if (!FileExists(r.path) || !audio.waveOut) return;
  if (ext == ".wav") {
    if (loadPreviewWav(platform, audio.heap, r.factor, r.path, r.demoStartMs, audio.preview) !=
        kWavOk)
      return;
    // The volume is worked into the samples themselves, so this has to come before the buffer is
    // handed to the device.
    scaleSamples(audio.preview, r.songVolume, 0, 1);
    // The preview borrows the music device's handle. If the open fails nothing sounds, and the
    // loaded buffer stays until StopPreview releases it.
    if (audio.waveOut->Open(audio.musicDevice, audio.preview.format, WaveNotify::Window) ==
        kWaveOk) {
      audio.waveOut->Prepare(audio.musicDevice, audio.preview.header);
      audio.waveOut->Write(audio.musicDevice, audio.preview.header);
    }
    return;
  }
  if (ext == ".ogg" && OpenPreviewStream(audio, r, &platform)) {
    // StopPreview leaves this flag raised, so it must be lowered before a new thread starts.
    audio.previewStop.store(false);
    audio.previewThread = std::thread(PreviewThread, &audio, r);
  }
}

void StopPreview(AudioState& audio) {
  if (audio.previewThread.joinable()) {
    // The state alone is not enough: a thread busy reopening the song overwrites it with
    // kStreamNotStarted. previewStop, set next, still ends the loop in that case.
    audio.stream.state.store(kStreamAskEnd, std::memory_order_release);
    audio.previewStop.store(true, std::memory_order_release);
    // The thread closes and reopens the stream itself, so the stream may be touched here only
    // after the join.
    audio.previewThread.join();
    closeStream(audio.stream);
  }
  if (!audio.preview.Empty())
    releaseSound(audio.waveOut, audio.heap, audio.preview, audio.musicDevice);
}

}  // namespace kb
