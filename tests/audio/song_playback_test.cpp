// A song played through the whole chain onto SDL's disk driver at its real-time pace: loaded
// in every form, started by the play clock after the pre-roll, ended by the buffer-done event
// or the stream thread. The captured output must hold the decoded song sample for sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "audio/music_loader.h"
#include "audio/stage_music.h"
#include "audio/wav_loader.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/process.h"
#include "play/clock_link.h"
#include "play/play_clock.h"
#include "wav_fixture.h"

namespace kb {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Played {
  std::vector<int16_t> output;  // interleaved stereo at 44100 Hz
  double songRealMs = 0;        // from the music's start to its finish
};

Played PlaySong(const std::string& dir, AudioInputs in) {
  const std::string file = dir + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");
  Played played;
  {
    FakePlatform platform;
    auto out = OpenSystemWaveOut(&platform);
    AudioState audio;
    audio.waveOut = out.get();
    EXPECT_EQ(LoadStageMusic(platform, audio, in, 0, 0), 0);
    TakeBackgroundDecode(platform, audio, in, true);
    const std::vector<int32_t> measures = {0, 60000};
    PlayClock clock;
    clock.musicOffset = in.offsetMs;
    clock.playStartMeasure = -1;
    clock.playStartTime = PlayStartTimeFor(-1, measures);
    clock.musicLength = PrepareMusicForPlay(platform, audio, in, {});
    const auto t0 = SteadyClock::now();
    auto now = [&] {
      return 5000u + static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               SteadyClock::now() - t0)
                                               .count());
    };
    PreparePlayClock(clock, now(), in.factor);
    ClockAudio link = MakeClockAudio(platform, audio, in, clock);
    StartStreamingAtFirstTick(clock, link);
    SteadyClock::time_point started{};
    while (!clock.musicFinished && SteadyClock::now() - t0 < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      AdvancePlayClock(clock, link, now(), in.factor, measures);
      if (clock.musicStarted && started == SteadyClock::time_point{}) started = SteadyClock::now();
      WindowEvent e;
      while (platform.PeekWindowEvent(e))
        if (e.kind == WindowEventKind::WaveBufferDone) clock.musicFinished = 1;
    }
    EXPECT_EQ(clock.musicFinished.load(), 1);
    played.songRealMs =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last block reaches the file
    StopStageAudio(audio);
    ReleaseStageAudio(audio, false);
    EndProgramAudio(audio, in);
    EXPECT_TRUE(platform.messageBoxes.empty());
  }
  std::ifstream f(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
  std::remove(file.c_str());
  played.output.resize(bytes.size() / 2);
  std::memcpy(played.output.data(), bytes.data(), played.output.size() * 2);
  return played;
}

// 16-bit stereo reference bytes -> what the output should hold at the given speed.
std::vector<int16_t> Expected(const std::vector<uint8_t>& ref, int step) {
  std::vector<int16_t> v;
  for (size_t at = 0; at + 4 <= ref.size(); at += 4 * step) {
    v.push_back(static_cast<int16_t>(ref[at] | (ref[at + 1] << 8)));
    v.push_back(static_cast<int16_t>(ref[at + 2] | (ref[at + 3] << 8)));
  }
  return v;
}

std::vector<uint8_t> WavData(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(f)), {});
  WavLayout w = ParseWav(image, 1.0);
  return std::vector<uint8_t>(image.begin() + w.dataOffset,
                              image.begin() + w.dataOffset + w.dataLength);
}

TEST(SongPlayback, EveryFormHeardSampleForSample) {
  const std::string dir = test::ScratchDir("playback");
  // Long enough to start at play speed 2 (over 1000 real ms); never 0 at its first frame, so
  // its start is found in the output.
  std::vector<int16_t> tone = test::Tone(2, 44100, 2.5);
  for (int16_t& v : tone) v = static_cast<int16_t>(v / 2 + 500);
  const std::string wav = dir + "/song/a.wav";
  test::WriteBytes(wav, test::BuildWav({}, test::Samples16(tone)));
  const std::string ogg = dir + "/song/a.ogg";
  test::EncodeOgg(ogg, 2, 44100, tone);
  const std::string mp3 = dir + "/song/a.mp3";
  const bool haveLame = ProgramOnPath("lame");
  std::vector<uint8_t> mp3Ref;
  if (haveLame) {
    EXPECT_EQ(RunProcess({"lame", "--quiet", wav, mp3}), 0);
    EXPECT_EQ(RunProcess({"lame", "--quiet", "--decode", mp3, dir + "/ref.wav"}), 0);
    mp3Ref = WavData(dir + "/ref.wav");
  }
  struct Case {
    const char* name;
    std::string music;
    long wavBufferSize;
    double factor;
    std::vector<uint8_t> reference;
  };
  std::vector<Case> cases = {
      {"WAV", wav, 0, 1.0, WavData(wav)},
      {"Ogg decoded whole", ogg, 0, 1.0, test::DecodeOggReference(ogg)},
      {"Ogg streamed", ogg, 256, 1.0, test::DecodeOggReference(ogg)},
      {"WAV at play speed 2", wav, 0, 0.5, WavData(wav)},
      {"Ogg streamed at play speed 2", ogg, 256, 0.5, test::DecodeOggReference(ogg)},
  };
  if (haveLame) cases.push_back({"MP3", mp3, 0, 1.0, mp3Ref});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioInputs in;
    in.musicPath = c.music;
    in.chartPath = dir + "/song/chart.kba";
    in.programDirectory = dir + "/prog";
    in.wavBufferSize = c.wavBufferSize;
    in.factor = c.factor;
    in.lastNoteTime = 1000;
    Played p = PlaySong(dir, in);
    const std::vector<int16_t> expect = Expected(c.reference, c.factor < 1 ? 2 : 1);
    size_t first = 0;
    while (first < p.output.size() && p.output[first] == 0) ++first;
    first -= first % 2;
    ASSERT_GE(p.output.size(), first + expect.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < expect.size(); ++i) mismatches += p.output[first + i] != expect[i];
    EXPECT_EQ(mismatches, 0u) << "of " << expect.size();
    const double songMs = expect.size() / 2 / 44.1;
    // The disk driver paces itself a few percent fast (whole-millisecond sleeps per block), and
    // slower when its thread wakes late on a busy machine; a song played at the wrong speed is
    // off by half or double.
    EXPECT_NEAR(p.songRealMs, songMs, songMs * 0.25 + 30) << "the song lasts " << songMs << " ms";
  }
}

}  // namespace
}  // namespace kb
