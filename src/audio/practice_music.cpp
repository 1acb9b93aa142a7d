/*
 * Slows loaded music by stretching a saved copy, practiceSource, into the buffer the device plays.
 * The copy is made when none is held and reused until dropped, so successive tempos do not
 * compound. The header is unprepared while its pointer or length changes, and both buffers count
 * against the same heap.
 */
#include "audio/practice_music.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "audio/music_loader.h"
#include "platform/time_stretch.h"

namespace kb {

namespace {

bool Stretchable(const PcmSound& m) {
  return !m.Empty() && m.format.bitsPerSample == 16 && m.format.blockAlign != 0 &&
         (m.format.channels == 1 || m.format.channels == 2);
}

bool KeepSource(AudioState& audio, int32_t keepMs) {
  PcmSound& m = audio.music;
  uint64_t n = m.header.bufferLength;
  if (keepMs >= 0) {
    const uint64_t keep = uint64_t{m.format.avgBytesPerSec} * static_cast<uint64_t>(keepMs) / 1000;
    // Cuts at a whole frame: 176400 bytes per second for 15 ms is 2646 bytes, and with blockAlign
    // 4 that becomes 2644.
    n = std::min<uint64_t>(n, keep - keep % m.format.blockAlign);
  }
  if (!HeapTake(audio.heap, audio.practiceSource, n)) return false;
  if (n) std::memcpy(audio.practiceSource.data(), m.header.data, static_cast<size_t>(n));
  return true;
}

}  // namespace

bool StretchStageMusic(AudioState& audio, double tempo, int32_t keepMs) {
  PcmSound& m = audio.music;
  if (audio.streaming || !Stretchable(m) || tempo <= 0) return false;
  if (audio.practiceSource.empty() && !KeepSource(audio, keepMs)) return false;
  const std::span<const int16_t> source(
      reinterpret_cast<const int16_t*>(audio.practiceSource.data()),
      audio.practiceSource.size() / sizeof(int16_t));
  const std::vector<int16_t> out =
      StretchPcm16(source, m.format.channels, m.format.samplesPerSec, tempo);
  const uint64_t bytes = out.size() * sizeof(int16_t);
  const bool bound = audio.waveOut && audio.musicDevice != 0;
  if (bound && m.header.prepared) audio.waveOut->Unprepare(audio.musicDevice, m.header);
  if (bytes > m.bytes.size()) {
    std::vector<uint8_t> bigger;
    // The larger buffer is taken before the old one is given back, so a refusal leaves the old
    // music intact to be prepared again. Both are counted at once for that moment.
    if (!HeapTake(audio.heap, bigger, bytes)) {
      if (bound) audio.waveOut->Prepare(audio.musicDevice, m.header);
      return false;
    }
    HeapGive(audio.heap, m.bytes);
    m.bytes = std::move(bigger);
  }
  if (bytes) std::memcpy(m.bytes.data(), out.data(), static_cast<size_t>(bytes));
  m.header.data = m.bytes.empty() ? nullptr : m.bytes.data();
  // The vector does not shrink for a shorter result; bufferLength alone marks where the stretched
  // samples end.
  m.header.bufferLength = static_cast<uint32_t>(bytes);
  if (bound) audio.waveOut->Prepare(audio.musicDevice, m.header);
  return true;
}

void DropPracticeSource(AudioState& audio) {
  HeapGive(audio.heap, audio.practiceSource);
}

void StopMusicForJump(AudioState& audio) {
  if (audio.waveOut && audio.musicDevice != 0) audio.waveOut->Reset(audio.musicDevice);
  if (!audio.streaming) return;
  StopMusic(audio);
  StopAudioThreads(audio);
  ReleaseStream(audio);
}

}  // namespace kb
