// A five-minute stereo Ogg song decoded whole for play (WavBufferSize=0), from the stage's first
// call to the music being ready to start: decode, the cache file written and read back, the
// cut to the start. Each run is a child process, so its peak resident size is the decode's
// own; the yardsticks are `oggdec -o /dev/null` of the same file, the PCM size and the peak of
// a child that does nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "audio/music_cache.h"
#include "audio/stage_music.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr double kSeconds = 300;

struct Song {
  std::string dir, ogg, chart;
  Song() {
    char tmpl[] = "/tmp/kb_bench_decode_XXXXXX";
    dir = mkdtemp(tmpl);
    ogg = dir + "/song/music.ogg";
    chart = dir + "/song/chart.kba";
    fs::create_directories(dir + "/song");
    kb::test::WriteBytes(chart, "");
    kb::test::WriteBytes(dir + "/prog/snd/dong.wav", kb::test::BuildWav({}, "abcd"));
    kb::test::EncodeOgg(ogg, 2, kRate, kb::test::Tone(2, kRate, kSeconds));
  }
  ~Song() { fs::remove_all(dir); }
};

const Song& TheSong() {
  static const Song song;
  return song;
}

// The stage's steps for a song decoded whole; the exit status tells whether it ended ready.
int DecodeForPlay(const Song& song) {
  kb::FakePlatform platform;
  kb::FakeWaveOut out(&platform);
  kb::AudioState audio;
  audio.waveOut = &out;
  kb::AudioInputs in;
  in.programDirectory = song.dir + "/prog";
  in.musicPath = song.ogg;
  in.chartPath = song.chart;
  in.wavBufferSize = 0;
  if (kb::LoadStageMusic(platform, audio, in, 0, 0) != 0) return 1;
  if (!kb::TakeBackgroundDecode(platform, audio, in, true)) return 2;
  const std::vector<int32_t> measures = {0};
  if (kb::PrepareMusicForPlay(platform, audio, in, {-1, &measures, 0, 0, 1.0}) <= 0) return 3;
  if (!platform.messageBoxes.empty()) return 4;
  kb::DeleteMusicCache(kb::MusicCachePath(song.chart));
  return audio.music.header.bufferLength == kRate * kSeconds * 4 ? 0 : 5;
}

// Runs work in a child; its wall time from fork to exit, and its peak resident size.
template <typename Work>
double RunChild(benchmark::State& state, Work work, long& peakKb) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(work());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the child failed");
  peakKb = usage.ru_maxrss;
  return seconds;
}

void BM_DecodeWholeSongForPlay(benchmark::State& state) {
  const Song& song = TheSong();
  long peakKb = 0, idleKb = 0;
  RunChild(state, [] { return 0; }, idleKb);
  for (auto _ : state)
    state.SetIterationTime(RunChild(state, [&] { return DecodeForPlay(song); }, peakKb));
  state.counters["pcm_MB"] = kRate * kSeconds * 4 / 1e6;
  state.counters["peak_rss_MB"] = peakKb * 1024 / 1e6;
  state.counters["idle_child_rss_MB"] = idleKb * 1024 / 1e6;
}
BENCHMARK(BM_DecodeWholeSongForPlay)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OggdecToNull(benchmark::State& state) {
  const std::string command = "oggdec -Q -o /dev/null " + TheSong().ogg;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("oggdec failed");
  }
}
BENCHMARK(BM_OggdecToNull)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
