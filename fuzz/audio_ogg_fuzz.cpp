// The Ogg song loader on arbitrary bytes: the whole-song decode on its thread and the taking of
// its result never crash, never take memory for a length the file only claims, and end.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

#include "audio/music_loader.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"

namespace {

// What stays the same for every input, made once per process: the song folder, the song file
// kept open for writing, the platform and the output the loader talks to (the output's voice
// table is large, and building it per input was a tenth of the run), and the audio state. The
// game keeps its audio state, and with it the decode thread, for the whole run and loads one
// song after another into it: so does the target, each input released in full before the next.
struct Fixture {
  std::string dir = "/dev/shm/kb_fuzz_ogg_" + std::to_string(getpid());
  std::string path = dir + "/song.ogg";
  int song = -1;
  kb::FakePlatform platform;
  kb::FakeWaveOut out{&platform};
  kb::AudioState audio;

  Fixture() {
    audio.waveOut = &out;
    audio.heap.limitBytes = uint64_t{1} << 28;
    std::filesystem::create_directories(dir);
    // A plain file named "snd", so the sound lookups of every input fail on a name the kernel
    // knows: tmpfs keeps no entry for a name that is missing, and each failed lookup of a
    // missing name there walks the slow path.
    const int snd = open((dir + "/snd").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (snd >= 0) close(snd);
    song = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (song < 0) std::abort();
  }
  // The run's folder goes with the run: a day of fuzzing would otherwise leave one per run in
  // memory.
  ~Fixture() {
    close(song);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // The input becomes the whole song file: written over the last one, then cut to its length.
  void WriteSong(const uint8_t* data, size_t size) const {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(song, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    if (ftruncate(song, static_cast<off_t>(size)) != 0) std::abort();
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fx = TheFixture();
  fx.WriteSong(data, size);
  fx.platform.messageBoxes.clear();
  kb::AudioState& audio = fx.audio;
  kb::AudioInputs in;
  in.programDirectory = fx.dir;
  // No chart path: a chart beside the song would make its folder the program directory again,
  // and every sound would be looked for twice in the same folder, a fifth of the run.
  in.musicPath = fx.path;
  // A rejected input falls back to a silent track lasting until 2 s after the last note: a
  // last note at -2 s makes that track empty, so the run spends its time in the decoder rather
  // than in building and scaling silence.
  in.lastNoteTime = -2000;
  // The decode may have ended before it is asked about: the result is taken either way, as the
  // stage does once it sees the decode ended.
  if (kb::loadMusic(fx.platform, audio, in, false) == 0 &&
      (kb::BackgroundDecodeRunning(audio) || kb::BackgroundDecodeEnded(audio))) {
    kb::WaitForBackgroundDecode(audio);
    kb::loadMusic(fx.platform, audio, in, false);
  }
  if (audio.heap.usedBytes.load() > audio.heap.limitBytes) std::abort();
  kb::StopAudioThreads(audio);
  kb::ReleaseStream(audio);
  kb::ReleaseMusic(audio, false);
  // Both live on across inputs: a voice left open or heap bytes left counted would be a leak
  // of the loader's.
  if (fx.out.OpenVoiceCount() != 0 || audio.heap.usedBytes.load() != 0) std::abort();
  return 0;
}
