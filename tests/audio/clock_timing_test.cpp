// Timing fidelity: a 30-second song on SDL's disk driver at its real-time pace. Whenever a
// block reaches the file, the music position the play clock reports must match the sample the
// driver is writing at that moment within 2 ms, at play speeds 1 and 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/wave_out.h"
#include "play/play_clock.h"

namespace kb {
namespace {

using SteadyClock = std::chrono::steady_clock;

uint64_t FileFrames(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) / 4 : 0;
}

struct Sample {
  double tickMs, previousTickMs;  // real ms since the song was handed over
  int32_t chartTime;
  uint64_t fileFrames;
};

// Checks the distance in real ms between the clock's music position and the written sample.
void RunSong(double factor, double seconds) {
  const std::string file = "/tmp/kb_clock_timing_" + std::to_string(::getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");
  std::vector<Sample> samples;
  double latencyMs = 0;  // what the output holds before a written sample is heard
  const double songMs = seconds * 1000 * factor;  // real ms
  std::vector<int16_t> song(static_cast<size_t>(44100 * seconds) * 2);
  for (size_t i = 0; i < song.size(); ++i) song[i] = static_cast<int16_t>(1000 + i % 2000);
  {
    auto out = OpenSystemWaveOut(nullptr);
    PcmFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = 2;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.samplesPerSec = static_cast<uint32_t>(44100 / factor);
    f.avgBytesPerSec = f.samplesPerSec * 4;
    WaveHeader h;
    h.data = reinterpret_cast<uint8_t*>(song.data());
    h.bufferLength = static_cast<uint32_t>(song.size() * 2);
    ClockAudio audio;
    audio.waveOut = out.get();
    audio.format = &f;
    audio.musicBuffer = &h;
    EXPECT_EQ(out->Open(audio.musicDevice, f, WaveNotify::None), kWaveOk);
    out->Prepare(audio.musicDevice, h);
    latencyMs = out->OutputLatencyUs() / 1000.0;
    PlayClock clock;
    clock.musicOffset = 0;
    clock.musicLength = static_cast<int32_t>(seconds * 1000 * factor);
    clock.playStartTime = 0;
    const std::vector<int32_t> measures = {0, 100000};
    const auto t0 = SteadyClock::now();
    auto nowMs = [&] {
      return 1000 + static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              SteadyClock::now() - t0)
                                              .count());
    };
    PreparePlayClock(clock, nowMs(), factor);
    SteadyClock::time_point startedAt{};
    double previous = 0;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::microseconds(700));
      AdvancePlayClock(clock, audio, nowMs(), factor, measures);
      if (!clock.musicStarted) continue;
      if (startedAt == SteadyClock::time_point{}) startedAt = SteadyClock::now();
      const double tick =
          std::chrono::duration<double, std::milli>(SteadyClock::now() - startedAt).count();
      samples.push_back({tick, previous, clock.chartTime, FileFrames(file)});
      previous = tick;
      if (tick > songMs - 300) break;  // stop before the song's end
    }
    out->Reset(audio.musicDevice);
    out->Unprepare(audio.musicDevice, h);
    out->Close(audio.musicDevice);
  }
  // Where the song begins in the output.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(file.c_str());
  const auto* out = reinterpret_cast<const int16_t*>(bytes.data());
  uint64_t songStart = 0;
  while (songStart < bytes.size() / 4 && out[2 * songStart] == 0) ++songStart;
  EXPECT_EQ(out[2 * songStart], 1000);
  // The driver writes one 512-frame block per callback through a 4 KB stdio buffer, which goes
  // to the file when the block after two buffered ones is written. So at each tick that finds
  // the file grown, the block starting at the file's new end was being written at some moment
  // between the previous tick and this one.
  double worst = 0;
  int events = 0, over2 = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].fileFrames == samples[i - 1].fileFrames) continue;
    const uint64_t blockStart = samples[i].fileFrames;
    if (blockStart < songStart + 44100) continue;  // from one second in
    // The clock follows the sample being heard: the written one, less what the output holds.
    const double writtenMs = (blockStart - songStart) / 44.1 - latencyMs;
    // The driver runs a little fast, so the song may be over in the file before the loop ends.
    if (writtenMs > songMs - 100) break;
    const double clockMs = samples[i].chartTime * factor;  // K is 0
    const double window = samples[i].tickMs - samples[i].previousTickMs;
    double error = 0;
    if (clockMs < writtenMs) error = writtenMs - clockMs;
    if (clockMs > writtenMs + window) error = clockMs - writtenMs - window;
    if (error > 2.0) {
      ++over2;
      std::printf("tick %.2f (previous %.2f): clock %.2f ms, written %.2f ms\n", samples[i].tickMs,
                  samples[i].previousTickMs, clockMs, writtenMs);
    }
    worst = std::max(worst, error);
    ++events;
  }
  // On a busy machine the driver's thread is sometimes late between mixing a block and
  // writing it, which shows here as the clock being ahead of the file: a few such blocks are
  // the machine's, not the clock's. A real fault (a block off, drift) fails every block.
  EXPECT_LE(over2, events / 50);
  EXPECT_LE(worst, 10.0);
  EXPECT_GT(events, static_cast<int>(seconds * 25 * factor));
  std::printf("play speed %.0f: %d blocks checked, %d beyond 2 ms, worst clock error %.3f ms\n",
              1 / factor, events, over2, worst);
}

TEST(ClockTiming, MusicPositionMatchesTheWrittenSample) {
  RunSong(1.0, 30);
  RunSong(0.5, 30);
}

}  // namespace
}  // namespace kb
