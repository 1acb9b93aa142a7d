// The Ogg song loader on arbitrary bytes: the whole-song decode on its thread and the taking of
// its result never crash, never take memory for a length the file only claims, and end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/music_loader.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"

namespace {

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// The folder of the song, made once per process. It holds a plain file named "snd", so the
// sound lookups of every input fail on a name the kernel knows: tmpfs keeps no entry for a
// name that is missing, and each failed lookup of a missing name there walks the slow path.
const std::string& SongFolder() {
  static const std::string dir = [] {
    const std::string d = "/dev/shm/kb_fuzz_ogg_" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    static const uint8_t kNothing = 0;
    WriteInput(d + "/snd", &kNothing, 0);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = SongFolder();
  static const std::string path = dir + "/song.ogg";
  WriteInput(path, data, size);
  kb::FakePlatform platform;
  kb::FakeWaveOut out{&platform};
  kb::AudioState audio;
  audio.waveOut = &out;
  audio.heap.limitBytes = uint64_t{1} << 28;
  kb::AudioInputs in;
  in.programDirectory = dir;
  in.chartPath = dir + "/song.kba";
  in.musicPath = path;
  // A rejected input falls back to a silent track lasting until 2 s after the last note: a
  // last note at -2 s makes that track empty, so the run spends its time in the decoder rather
  // than in building and scaling silence.
  in.lastNoteTime = -2000;
  if (kb::loadMusic(platform, audio, in, false) == 0 && kb::BackgroundDecodeRunning(audio)) {
    kb::WaitForBackgroundDecode(audio);
    kb::loadMusic(platform, audio, in, false);
  }
  if (audio.heap.usedBytes.load() > audio.heap.limitBytes) std::abort();
  kb::StopAudioThreads(audio);
  kb::ReleaseStream(audio);
  kb::ReleaseMusic(audio, false);
  return 0;
}
