#include "audio/music_cache.h"

#include <algorithm>
#include <cstring>

#include "audio/messages.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace kb {

std::string MusicCachePath(const std::string& chartPath) {
  return chartPath.empty() ? std::string() : FolderOf(chartPath) + "tmpsng";
}

void SaveMusicCache(Platform& platform, AudioState& audio, const std::string& cachePath,
                    const std::string& appNameCp932) {
  const PcmSound& m = audio.music;
  if (!audio.musicBufferExists || m.Empty()) return;
  std::string_view bytes(reinterpret_cast<const char*>(m.header.data), m.header.bufferLength);
  audio.musicCacheMatch.clear();
  // The cache lives for one stage and is written again for the next: it need not reach the
  // disk, and waiting for that took longer than the write itself.
  if (!WriteScratchFileAtomic(cachePath, bytes)) {
    platform.ShowMessageBox(audio_text::kCannotMoveStart, appNameCp932);
  } else if (m.header.data == m.bytes.data()) {
    audio.musicCacheMatch = cachePath;
  }
}

namespace {

// The buffer still holds what the cache file holds, from its first byte. Every new song in the
// buffer clears the match; a file that is gone or was replaced by another length is read (or
// fails) as before.
bool BufferMatchesCache(const AudioState& audio, const std::string& cachePath) {
  const PcmSound& m = audio.music;
  return !cachePath.empty() && audio.musicCacheMatch == cachePath &&
         m.header.data == m.bytes.data() && FileSize(cachePath) == m.header.bufferLength;
}

}  // namespace

void LoadMusicCache(Platform& platform, AudioState& audio, const std::string& cachePath,
                    const std::string& appNameCp932) {
  PcmSound& m = audio.music;
  if (!audio.musicBufferExists || m.Empty()) return;
  // The buffer is unbound while its memory may move, then bound again.
  const bool bound = audio.waveOut && audio.musicDevice != 0;
  if (BufferMatchesCache(audio, cachePath)) {  // a second copy of the song spared
    if (bound) {
      audio.waveOut->Reset(audio.musicDevice);
      audio.waveOut->Unprepare(audio.musicDevice, m.header);
      audio.waveOut->Prepare(audio.musicDevice, m.header);
    }
    return;
  }
  audio.musicCacheMatch.clear();
  std::optional<std::string> file = ReadWholeFile(cachePath, audio.heap.limitBytes);
  if (!file) {
    platform.ShowMessageBox(audio_text::kCannotMoveStart, appNameCp932);
    return;
  }
  if (bound) {
    audio.waveOut->Reset(audio.musicDevice);
    audio.waveOut->Unprepare(audio.musicDevice, m.header);
  }
  if (file->size() > m.bytes.size()) {
    std::vector<uint8_t> bigger;
    if (HeapTake(audio.heap, bigger, file->size())) {
      HeapGive(audio.heap, m.bytes);
      m.bytes = std::move(bigger);
    }
  }
  const size_t n = std::min(file->size(), m.bytes.size());
  if (n) std::memcpy(m.bytes.data(), file->data(), n);
  m.header.data = m.bytes.empty() ? nullptr : m.bytes.data();
  m.header.bufferLength = static_cast<uint32_t>(n);
  if (n == file->size()) audio.musicCacheMatch = cachePath;
  if (bound) audio.waveOut->Prepare(audio.musicDevice, m.header);
}

int TrimMusicToStart(Platform& platform, AudioState& audio, const std::string& cachePath,
                     const std::string& appNameCp932, const TrimRequest& r) {
  LoadMusicCache(platform, audio, cachePath, appNameCp932);
  if (r.startMeasure == -1) return 0;
  PcmSound& m = audio.music;
  if (!r.measureStartTimes || r.startMeasure < 0 ||
      r.startMeasure >= static_cast<int32_t>(r.measureStartTimes->size()) || m.Empty())
    return -1;
  const double from = std::max<int64_t>(
      0, int64_t{(*r.measureStartTimes)[r.startMeasure]} - r.musicOffset - r.timingAdjust);
  uint64_t cut = static_cast<uint64_t>(r.factor * m.format.avgBytesPerSec / 1000.0 * from);
  const uint64_t unit = uint64_t{1} << std::min<uint16_t>(m.format.channels, 16);
  cut -= cut % unit;
  if (cut > m.header.bufferLength) return -1;
  if (cut != 0) audio.musicCacheMatch.clear();
  std::memmove(m.bytes.data(), m.bytes.data() + cut, m.header.bufferLength - cut);
  m.header.bufferLength -= static_cast<uint32_t>(cut);
  return 0;
}

void DeleteMusicCache(const std::string& cachePath) {
  if (FileExists(cachePath)) RemoveFile(cachePath);
}

}  // namespace kb
