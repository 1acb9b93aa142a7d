/*
 * Chooses between streaming, decoding and reading the cache file back, by the song's kind and the
 * stage mode, and orders the stops and releases around a stage. A song decoded in the background
 * passes through the cache in TakeBackgroundDecode instead of LoadStageMusic.
 */
#include "audio/stage_music.h"

#include "audio/music_loader.h"
#include "audio/sounds.h"
#include "platform/platform.h"

namespace kb {

uint16_t MusicKindOf(const std::string& path) {
  std::string p = path;
  // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
  // negative and pass for control characters.
  if (!p.empty() && static_cast<unsigned char>(p.back()) < 0x20) p.pop_back();
  // A song that cannot be read is a chart without music, as the loader treats it.
  if (!MusicFileReadable(p)) return kMusicWav;
  const std::string ext = p.size() >= 4 ? p.substr(p.size() - 4) : "";
  return ext == ".ogg" ? kMusicOgg : ext == ".mp3" ? kMusicMp3 : kMusicWav;
}

bool IsStreamedSong(const AudioInputs& in) {
  return MusicKindOf(in.musicPath) == kMusicOgg && in.wavBufferSize >= 1;
}

namespace {
// Inputs made without a cache file keep "tmpsng" beside the chart.
std::string CachePath(const AudioInputs& in) {
  return in.musicCachePath.empty() ? MusicCachePath(in.chartPath) : in.musicCachePath;
}
}  // namespace

int16_t LoadStageMusic(Platform& platform, AudioState& audio, const AudioInputs& in, int stageMode,
                       int16_t stageStatus) {
  const bool streamed = IsStreamedSong(in);
  // A retry still has its music, so only a stream is opened again; a nonzero status skips loading
  // altogether.
  if (stageStatus == 0 && (stageMode != 1 || streamed))
    stageStatus = static_cast<int16_t>(loadMusic(platform, audio, in, false));
  if (streamed || stageStatus < 0) return stageStatus;
  const uint16_t kind = MusicKindOf(in.musicPath);
  if (stageMode % 2 == 0 && kind == kMusicWav)
    SaveMusicCache(platform, audio, CachePath(in), in.appNameCp932);
  if (stageMode % 2 == 1 || kind == kMusicWav)
    LoadMusicCache(platform, audio, CachePath(in), in.appNameCp932);
  return stageStatus;
}

// In mode 0 an Ogg or MP3 that is not streamed gives 0, and the stage waits for
// TakeBackgroundDecode.
int16_t MusicReadyStatus(const AudioState&, const AudioInputs& in, int stageMode) {
  const uint16_t kind = MusicKindOf(in.musicPath);
  const bool ready = kind == kMusicWav || IsStreamedSong(in) || stageMode == 1 ||
                     (stageMode == 3 && kind != kMusicMp3);
  return ready ? 1 : 0;
}

bool TakeBackgroundDecode(Platform& platform, AudioState& audio, const AudioInputs& in, bool wait) {
  if (!audio.decodePending) return false;
  if (!wait && !BackgroundDecodeEnded(audio)) return false;
  // Runs even when the decode has already ended, so that loadMusic comes strictly after the wait.
  WaitForBackgroundDecode(audio);
  loadMusic(platform, audio, in, false);
  SaveMusicCache(platform, audio, CachePath(in), in.appNameCp932);
  LoadMusicCache(platform, audio, CachePath(in), in.appNameCp932);
  return true;
}

int32_t PrepareMusicForPlay(Platform& platform, AudioState& audio, const AudioInputs& in,
                            const TrimRequest& trim) {
  if (audio.streaming) return 0;
  // Measured before the trim, so the result is the whole song's length and not what remains after
  // the start point.
  const int32_t length = MusicLengthMs(audio);
  TrimMusicToStart(platform, audio, CachePath(in), in.appNameCp932, trim);
  return length;
}

void StopStageAudio(AudioState& audio) {
  StopAudioThreads(audio);
}

void ReleaseStageAudio(AudioState& audio, bool retry) {
  StopMusic(audio);
  if (audio.streaming) ReleaseStream(audio);
  if (retry) {
    SilenceSoundEffects(audio);
    return;
  }
  ReleaseDrumVoices(audio);
  ReleaseMusic(audio, true);
}

void LeaveStageAudio(AudioState& audio, const AudioInputs& in, int stageMode) {
  // Mode 1 without a stream passes through neither branch, which leaves the music and the cache
  // file for the retry's LoadStageMusic to read back.
  if (stageMode == 3) {
    // An Ogg song decoded whole counts as ready in the reload: it stays (the loader reuses it).
    if (audio.musicKind != kMusicOgg || audio.streaming) ReleaseMusic(audio, false);
  } else if (stageMode % 2 == 0 || audio.streaming) {
    ReleaseMusic(audio, false);
    DeleteMusicCache(CachePath(in));
  }
  if (stageMode != 1) ReleaseAllSounds(audio);
}

void EndProgramAudio(AudioState& audio, const AudioInputs& in) {
  StopPreview(audio);
  // The threads are stopped before the stream and the music are released.
  StopAudioThreads(audio);
  ReleaseStream(audio);
  ReleaseMusic(audio, false);
  ReleaseAllSounds(audio);
  DeleteMusicCache(CachePath(in));
}

}  // namespace kb
