// Audio costs: the mixer with 33 drum voices and a streamed song, WAV loading with scaling,
// decoding a 120-second Ogg song whole, and the delay from a drum write to its first mixed
// sample on the system output.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "audio/music_loader.h"
#include "audio/music_stream.h"
#include "audio/wav_loader.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace kb {
namespace {

const std::string& BenchDir() {
  static const std::string dir = test::ScratchDir("bench");
  return dir;
}

const std::string& SongOgg(double seconds) {
  static std::string path;
  if (path.empty()) {
    path = BenchDir() + "/song.ogg";
    test::EncodeOgg(path, 2, 44100, test::Tone(2, 44100, seconds));
  }
  return path;
}

PcmFormat Stereo16() {
  PcmFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = 2;
  f.bitsPerSample = 16;
  f.blockAlign = 4;
  f.samplesPerSec = 44100;
  f.avgBytesPerSec = 176400;
  return f;
}

// 10 s of output: 33 voices playing all the time, the stream refilled every millisecond as its
// thread does.
void BM_Mix10sWith33VoicesAndStream(benchmark::State& state) {
  const std::string& ogg = SongOgg(120);
  std::vector<int16_t> drum = test::Tone(2, 44100, 11);
  WaveHeader h;
  h.data = reinterpret_cast<uint8_t*>(drum.data());
  h.bufferLength = static_cast<uint32_t>(drum.size() * 2);
  for (auto _ : state) {
    state.PauseTiming();
    FakeWaveOut out(nullptr);
    AudioHeap heap;
    std::vector<WaveHandle> voices(33);
    for (WaveHandle& v : voices) {
      out.Open(v, Stereo16(), WaveNotify::None);
      out.Prepare(v, h);
      out.Write(v, h);
    }
    MusicStream s;
    s.vorbisFile = OpenVorbisFile(ogg);
    openStream(s, out, heap, 1.0, StreamBufferBytes(256), 0);
    state.ResumeTiming();
    for (int ms = 0; ms < 10000; ++ms) {
      out.AdvanceUs(1000);
      refillStream(s);
    }
    state.PauseTiming();
    closeStream(s);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Mix10sWith33VoicesAndStream)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LoadAndScaleWav3s(benchmark::State& state) {
  const std::string path = BenchDir() + "/drum.wav";
  test::WriteBytes(path, test::BuildWav({}, test::Samples16(test::Tone(2, 44100, 3))));
  FakePlatform platform;
  for (auto _ : state) {
    AudioHeap heap;
    PcmSound sound;
    loadWav(platform, heap, 1.0, path, sound);
    scaleSamples(sound, 80, 1, 2);
    benchmark::DoNotOptimize(sound.header.data[0]);
  }
}
BENCHMARK(BM_LoadAndScaleWav3s)->Unit(benchmark::kMillisecond);

void BM_DecodeOgg120sWhole(benchmark::State& state) {
  const std::string& ogg = SongOgg(120);
  for (auto _ : state) {
    benchmark::DoNotOptimize(test::DecodeOggReference(ogg).size());
  }
}
BENCHMARK(BM_DecodeOgg120sWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

void Done(void* user) {
  static_cast<std::atomic<int64_t>*>(user)->store(
      std::chrono::steady_clock::now().time_since_epoch().count());
}

// A one-frame buffer is finished in the block that mixes its first sample.
void BM_DrumWriteToFirstMixedSample(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto out = OpenSystemWaveOut(nullptr);
  std::vector<int16_t> frame = {1000, 1000};
  WaveHeader h;
  h.data = reinterpret_cast<uint8_t*>(frame.data());
  h.bufferLength = 4;
  std::atomic<int64_t> doneAt{0};
  WaveHandle v = 0;
  out->Open(v, Stereo16(), WaveNotify::Callback, &Done, &doneAt);
  out->Prepare(v, h);
  double worst = 0, total = 0;
  int n = 0;
  for (auto _ : state) {
    doneAt = 0;
    const auto start = std::chrono::steady_clock::now();
    out->Reset(v);
    out->Write(v, h);
    while (doneAt.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    const double ms = (doneAt.load() - start.time_since_epoch().count()) / 1e6;
    worst = std::max(worst, ms);
    total += ms;
    ++n;
    state.SetIterationTime(ms / 1000);
    // Land the next write at a different moment within the block.
    std::this_thread::sleep_for(std::chrono::microseconds(1700 + 900 * (n % 7)));
  }
  state.counters["mean_ms"] = total / n;
  state.counters["worst_ms"] = worst;
  out->Reset(v);
  out->Unprepare(v, h);
  out->Close(v);
}
BENCHMARK(BM_DrumWriteToFirstMixedSample)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kb
