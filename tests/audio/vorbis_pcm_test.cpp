// Songs of more than two channels: mixed down to stereo by the Vorbis channel order, in the
// streamed and the whole-decode paths alike, without a word.
#include "audio/vorbis_pcm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "audio/music_loader.h"
#include "audio/music_stream.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace kb {
namespace {

// Checks that songs of three or more channels come out as stereo, first on single frames with
// weights worked out by hand, then on whole songs. Each song is a tone encoded to a scratch file
// and decoded again by the reference decoder, whose mixed-down samples are the expected result.
// That reference itself calls MixDownToStereo, so the song tests show that frames arrive complete
// and in order, while the hand-worked cases pin down the weights. The song tests share one
// AudioState per fixture, so each must close or release what the previous step opened before going
// on.
std::vector<int16_t> Mixed(std::vector<int16_t> frame) {
  std::vector<int16_t> out(2);
  MixDownToStereo(frame.data(), 1, static_cast<int>(frame.size()), out.data());
  return out;
}

// One frame per case, the weights worked out by hand: front sides 1, centre and surrounds
// 0.7071 (so a 6-channel side sums to 2.4142), the low-frequency channel left out.
TEST(MixDown, WeighsEachChannelByItsPlace) {
  struct Case {
    const char* name;
    std::vector<int16_t> frame;
    std::vector<int16_t> stereo;
  };
  // Each side is divided by the sum of its weights, so inputs are chosen to give round results.
  // With 6 channels a centre of 24142 gives 24142 * 0.7071 / 2.4142 = 7071. The sum is 1.7071 for
  // 3 or 4 channels and 3.1213 for 8, and with 10 each side is a plain mean of five: 5000 / 5 =
  // 1000.
  for (const Case& c : {
           Case{"6: front left alone", {24142, 0, 0, 0, 0, 0}, {10000, 0}},
           Case{"6: front right alone", {0, 0, 24142, 0, 0, 0}, {0, 10000}},
           Case{"6: centre on both sides", {0, 24142, 0, 0, 0, 0}, {7071, 7071}},
           Case{"6: rear left", {0, 0, 0, 24142, 0, 0}, {7071, 0}},
           Case{"6: the low-frequency channel is not heard", {0, 0, 0, 0, 0, 30000}, {0, 0}},
           Case{"6: full scale everywhere does not clip",
                {32767, 32767, 32767, 32767, 32767, 32767},
                {32767, 32767}},
           Case{"6: full negative scale",
                {-32768, -32768, -32768, -32768, -32768, -32768},
                {-32768, -32768}},
           Case{"3: left centre right", {17071, 0, 0}, {10000, 0}},
           Case{"4: quad, rear right", {0, 0, 0, 17071}, {0, 7071}},
           Case{"8: rear left after the sides", {0, 0, 0, 0, 0, 31213, 0, 0}, {7071, 0}},
           Case{"10: beyond 8, even left and odd right",
                {5000, 0, 0, 1000, 0, 0, 0, 0, 0, 0},
                {1000, 200}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Mixed(c.frame), c.stereo);
  }
}

// Mono is not widened: only counts above two are reduced, and zero is passed through.
TEST(MixDown, PlayedChannels) {
  EXPECT_EQ(PlayedChannels(1), 1);
  EXPECT_EQ(PlayedChannels(2), 2);
  EXPECT_EQ(PlayedChannels(6), 2);
  EXPECT_EQ(PlayedChannels(255), 2);
  EXPECT_EQ(PlayedChannels(0), 0) << "a file without channels stays unplayable";
}

// The reference: the file's own frames as libvorbisfile decodes them, mixed down.
std::vector<int16_t> MixedReference(const std::string& path, int channels) {
  const std::vector<uint8_t> bytes = test::DecodeOggReference(path);
  std::vector<int16_t> frames(bytes.size() / 2);
  // The reference bytes are little-endian, low byte first: 0x34, 0x12 becomes 0x1234.
  for (size_t i = 0; i < frames.size(); ++i)
    frames[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  // Samples divided by channels gives frames, and each frame yields two output samples: 600
  // samples of 6 channels are 100 frames, so 200 out.
  std::vector<int16_t> stereo(frames.size() / channels * 2);
  MixDownToStereo(frames.data(), frames.size() / channels, channels, stereo.data());
  return stereo;
}

struct MultiChannelFixture : ::testing::Test {
  std::string dir = test::ScratchDir("multichannel");
  FakePlatform platform;
  // Takes the platform's address, so it must stay declared after platform.
  FakeWaveOut out{&platform};
  AudioState audio;
  AudioInputs in;

  void SetUp() override {
    audio.waveOut = &out;
    in.programDirectory = dir;
    in.chartPath = dir + "/chart.kba";
    in.appNameCp932 = "Korinbo";
  }
  // Also runs after a failed ASSERT, so it must cope with any stage a test reached. The threads
  // stop before the stream and music they may work on are released.
  void TearDown() override {
    StopAudioThreads(audio);
    ReleaseStream(audio);
    ReleaseMusic(audio, false);
  }
  // The channel count is part of the name, so songs of different widths do not overwrite each
  // other. The tone lasts 0.4 s, which is where the 400 ms expected below comes from.
  std::string MakeOgg(int channels) {
    const std::string path = dir + "/s" + std::to_string(channels) + ".ogg";
    test::EncodeOgg(path, channels, 44100, test::Tone(channels, 44100, 0.4));
    return path;
  }
  void ExpectNoMessages() {
    for (auto& m : platform.messageBoxes) ADD_FAILURE() << "message: " << m.text;
  }
};

// Streamed (the default WavBufferSize): the output opens in stereo and plays every frame.
TEST_F(MultiChannelFixture, StreamedSongIsHeardMixedDown) {
  for (int channels : {3, 6, 8}) {
    SCOPED_TRACE(channels);
    const std::string path = MakeOgg(channels);
    const std::vector<int16_t> expect = MixedReference(path, channels);
    // 0.4 s at 44100 Hz is 17640 frames or 35280 stereo samples; a reference that decoded short
    // would make the comparison below meaningless.
    ASSERT_GT(expect.size(), 30000u);
    MusicStream& s = audio.stream;
    // The same stream serves every channel count, so the previous song is closed and its captured
    // output dropped first.
    closeStream(s);
    out.output.clear();
    out.capture = true;
    s.vorbisFile = OpenVorbisFile(path);
    ASSERT_NE(s.vorbisFile, nullptr);
    s.gain = 1.0;
    ASSERT_EQ(openStream(s, out, audio.heap, 1.0, 8192, 0).code, 0);
    EXPECT_EQ(s.format.channels, 2);
    EXPECT_EQ(s.format.blockAlign, 4);
    EXPECT_EQ(s.durationMs, 400);
    ASSERT_TRUE(refillStream(s));
    // Counts the stereo frames already captured before the clock moves; the song is looked for
    // from there. Doubling it again gives an even index, which keeps left and right in step.
    const size_t startBlock = out.output.size() / 2;
    bool over = false;
    // The clock moves 1 ms at a time with a refill after each step, until refillStream returns
    // false. The 3000 ms bound ends the loop if a 400 ms song never finishes.
    for (int ms = 0; ms < 3000 && !over; ++ms) {
      out.AdvanceUs(1000);
      over = !refillStream(s);
    }
    ASSERT_TRUE(over);
    // Output may run on past the song, so only a minimum length is required; it also keeps the
    // range copied next inside the buffer.
    ASSERT_GE(out.output.size(), 2 * startBlock + expect.size());
    const std::vector<int16_t> heard(out.output.begin() + 2 * startBlock,
                                     out.output.begin() + 2 * startBlock + expect.size());
    EXPECT_EQ(heard, expect);
  }
}

// Through the loader: the stream starts at the song's start and the whole decode keeps the
// song, neither saying the song cannot be played.
TEST_F(MultiChannelFixture, LoaderPlaysBothPathsWithoutAWord) {
  const std::string path = MakeOgg(6);
  in.musicPath = path;
  // A nonzero buffer size selects streaming here; the zero set further down selects the whole
  // decode.
  in.wavBufferSize = 256;
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  ASSERT_TRUE(audio.streaming);
  std::atomic<int> started{0}, finished{0};
  EXPECT_EQ(StartStreaming(platform, audio, in, 0, started, finished), 400);
  EXPECT_EQ(audio.stream.format.channels, 2);
  // The streamed half must be fully wound down, threads first, because the second half loads into
  // the same AudioState.
  StopAudioThreads(audio);
  ReleaseStream(audio);

  in.wavBufferSize = 0;
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  ASSERT_FALSE(audio.streaming);
  WaitForBackgroundDecode(audio);
  // The song is examined only after a second load: the first one starts the background decode, and
  // this one runs once that has finished.
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  EXPECT_EQ(audio.music.format.channels, 2);
  EXPECT_EQ(audio.music.format.blockAlign, 4);
  EXPECT_EQ(audio.music.format.avgBytesPerSec, 44100u * 4);
  EXPECT_NE(audio.musicDevice, 0u);
  const std::vector<int16_t> expect = MixedReference(path, 6);
  const PcmSound& m = audio.music;
  // Must be an ASSERT: the copy below takes bufferLength bytes into a vector sized from the
  // reference, so a longer buffer would overrun it.
  ASSERT_EQ(m.header.bufferLength, expect.size() * 2);
  std::vector<int16_t> got(expect.size());
  std::memcpy(got.data(), m.header.data, m.header.bufferLength);
  EXPECT_EQ(got, expect);
  ExpectNoMessages();
}

}  // namespace
}  // namespace kb
