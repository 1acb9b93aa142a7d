// "tmpsng": written from and read back into the music buffer, and the cut to a start measure.
#include "audio/music_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/messages.h"
#include "audio/music_loader.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "platform/files.h"
#include "wav_fixture.h"

namespace kb {
namespace {

struct CacheFixture : ::testing::Test {
  std::string dir = test::ScratchDir("cache");
  std::string chart = dir + "/song/chart.kba";
  FakePlatform platform;
  FakeWaveOut out{&platform};
  AudioState audio;

  void SetUp() override {
    audio.waveOut = &out;
    test::WriteBytes(chart, "");
  }
  // A music buffer of `frames` 16-bit stereo frames whose left sample is the frame number.
  void SetMusic(uint32_t frames, uint32_t rate = 44100) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(HeapTake(audio.heap, bytes, frames * 4));
    for (uint32_t i = 0; i < frames; ++i) {
      bytes[4 * i] = static_cast<uint8_t>(i & 0xFF);
      bytes[4 * i + 1] = static_cast<uint8_t>((i >> 8) & 0xFF);
    }
    AttachBytes(audio.music, std::move(bytes), kOwnsDevice);
    PcmFormat& f = audio.music.format;
    f.formatTag = 1;
    f.channels = 2;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.samplesPerSec = rate;
    f.avgBytesPerSec = rate * 4;
    audio.musicBufferExists = true;
    ASSERT_EQ(out.Open(audio.musicDevice, f, WaveNotify::Window), kWaveOk);
    out.Prepare(audio.musicDevice, audio.music.header);
  }
  uint32_t FirstFrame() const {
    return audio.music.header.data[0] | (audio.music.header.data[1] << 8);
  }
};

TEST_F(CacheFixture, RoundTripAndFailures) {
  SetMusic(1000);
  SaveMusicCache(platform, audio, MusicCachePath(chart), "App");
  EXPECT_EQ(FileSize(dir + "/song/tmpsng").value_or(0), 4000u);
  audio.music.header.bufferLength = 40;  // a trim shortened it
  audio.music.bytes[0] = 0xEE;
  LoadMusicCache(platform, audio, MusicCachePath(chart), "App");
  EXPECT_EQ(audio.music.header.bufferLength, 4000u);
  EXPECT_EQ(audio.music.header.data[0], 0);
  EXPECT_TRUE(audio.music.header.prepared) << "bound to the music device again";
  EXPECT_TRUE(platform.messageBoxes.empty());
  // A cache larger than the buffer (the buffer was sized for another song) still fits.
  test::WriteBytes(dir + "/song/tmpsng", std::string(6000, '\x01'));
  LoadMusicCache(platform, audio, MusicCachePath(chart), "App");
  EXPECT_EQ(audio.music.header.bufferLength, 6000u);
  EXPECT_EQ(audio.music.header.data[5999], 1);
  DeleteMusicCache(MusicCachePath(chart));
  EXPECT_FALSE(FileExists(dir + "/song/tmpsng"));
  LoadMusicCache(platform, audio, MusicCachePath(chart), "App");
  EXPECT_EQ(audio.music.header.bufferLength, 6000u) << "the music stays as it was";
  SaveMusicCache(platform, audio, MusicCachePath(dir + "/gone/chart.kba"), "App");
  ASSERT_EQ(platform.messageBoxes.size(), 2u);
  for (const auto& m : platform.messageBoxes) {
    EXPECT_EQ(m.text, audio_text::kCannotMoveStart);
    EXPECT_EQ(m.caption, "App");
  }
  // Without a music buffer nothing is written or read.
  audio.musicBufferExists = false;
  platform.messageBoxes.clear();
  SaveMusicCache(platform, audio, MusicCachePath(chart), "App");
  LoadMusicCache(platform, audio, MusicCachePath(chart), "App");
  EXPECT_FALSE(FileExists(dir + "/song/tmpsng"));
  EXPECT_TRUE(platform.messageBoxes.empty());
  // Without a chart (the program ends on the song list) there is no cache to delete: a
  // "tmpsng" in the working folder is someone else's file.
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  test::WriteBytes(dir + "/tmpsng", "not ours");
  DeleteMusicCache("");
  EXPECT_TRUE(FileExists(dir + "/tmpsng"));
  std::filesystem::current_path(cwd);
}

// Right after the cache is written the buffer holds its bytes: reading them back is spared
// (a file changed behind the buffer's back with the same length shows it). A cut, a file of
// another length or a new song in the buffer reads the file again.
TEST_F(CacheFixture, TheBufferHoldingTheCacheIsNotReadAgain) {
  const std::string cache = MusicCachePath(chart);
  const std::vector<int32_t> measures = {0, 1000};
  const std::string marked(88200 * 4, '\x07');
  SetMusic(88200);
  SaveMusicCache(platform, audio, cache, "App");
  test::WriteBytes(cache, marked);
  LoadMusicCache(platform, audio, cache, "App");
  EXPECT_EQ(FirstFrame(), 0u) << "spared";
  EXPECT_TRUE(audio.music.header.prepared);
  ASSERT_EQ(TrimMusicToStart(platform, audio, cache, "App", {-1, &measures, 0, 0, 1.0}), 0);
  EXPECT_EQ(FirstFrame(), 0u) << "uncut: spared as well";
  ASSERT_EQ(TrimMusicToStart(platform, audio, cache, "App", {1, &measures, 0, 0, 1.0}), 0);
  EXPECT_EQ(audio.music.header.bufferLength, 44100u * 4);
  LoadMusicCache(platform, audio, cache, "App");
  EXPECT_EQ(audio.music.header.bufferLength, 88200u * 4) << "the cut buffer is read whole";
  EXPECT_EQ(FirstFrame(), 0x0707u);
  // Read back, the buffer matches the file again.
  audio.music.bytes[0] = 0;
  LoadMusicCache(platform, audio, cache, "App");
  EXPECT_EQ(audio.music.bytes[0], 0) << "matches what was read";
  test::WriteBytes(cache, std::string(1000, '\x09'));
  LoadMusicCache(platform, audio, cache, "App");
  EXPECT_EQ(audio.music.header.bufferLength, 1000u) << "another length is read";
  EXPECT_EQ(audio.music.bytes[0], 9);
  // A new song in the buffer forgets the match, wherever its memory lies.
  SaveMusicCache(platform, audio, cache, "App");
  ReleaseMusic(audio, false);
  audio.musicBufferExists = true;
  SetMusic(88200);
  test::WriteBytes(cache, std::string(88200 * 4, '\x05'));
  LoadMusicCache(platform, audio, cache, "App");
  EXPECT_EQ(audio.music.bytes[0], 5);
  EXPECT_TRUE(platform.messageBoxes.empty());
  // A cache that is gone fails as before, even right after it was written.
  SaveMusicCache(platform, audio, cache, "App");
  DeleteMusicCache(cache);
  LoadMusicCache(platform, audio, cache, "App");
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kCannotMoveStart);
}

TEST_F(CacheFixture, TrimCutsToTheStartMeasure) {
  const std::vector<int32_t> measures = {-300, 1000, 1500, 5000, 7};
  struct Case {
    const char* name;
    int32_t measure, offset, adjust;
    double factor;
    uint32_t rate;  // the music format's rate (already divided by the factor)
    int code;
    uint32_t firstFrame, length;
  };
  std::vector<Case> cases = {
      {"from the beginning", -1, 0, 0, 1.0, 44100, 0, 0, 88200 * 4},
      {"measure at 1000 ms", 1, 0, 0, 1.0, 44100, 0, 44100, 44100 * 4},
      {"offset and adjustment move it", 2, 200, 300, 1.0, 44100, 0, 44100, 44100 * 4},
      {"play speed 2", 1, 0, 0, 0.5, 88200, 0, 44100, 44100 * 4},
      {"before the music: no cut", 0, 0, 0, 1.0, 44100, 0, 0, 88200 * 4},
      {"rounded down to whole frames", 4, 0, 0, 1.0, 44100, 0, 308, (88200 - 308) * 4},
      {"past the end", 3, 0, 0, 1.0, 44100, -1, 0, 88200 * 4},
      {"not in the table", 9, 0, 0, 1.0, 44100, -1, 0, 88200 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMusic(88200, c.rate);
    SaveMusicCache(platform, audio, MusicCachePath(chart), "App");
    TrimRequest r{c.measure, &measures, c.offset, c.adjust, c.factor};
    EXPECT_EQ(TrimMusicToStart(platform, audio, MusicCachePath(chart), "App", r), c.code);
    EXPECT_EQ(FirstFrame(), c.firstFrame & 0xFFFF);
    EXPECT_EQ(audio.music.header.bufferLength, c.length);
    out.Close(audio.musicDevice);
    audio.musicDevice = 0;
  }
  EXPECT_TRUE(platform.messageBoxes.empty());
}

}  // namespace
}  // namespace kb
