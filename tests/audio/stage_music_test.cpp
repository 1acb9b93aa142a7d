// The stage's music steps end to end on the fake output: a retry takes the music from "tmpsng"
// without opening the song again, a background decode is cached when taken, quitting deletes
// the cache and releases everything.
#include "audio/stage_music.h"

#include <gtest/gtest.h>

#include "audio/music_loader.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "platform/files.h"
#include "wav_fixture.h"

namespace kb {
namespace {

struct StageFixture : ::testing::Test {
  std::string dir = test::ScratchDir("stage");
  FakePlatform platform;
  FakeWaveOut out{&platform};
  AudioState audio;
  AudioInputs in;
  std::string cache;

  void SetUp() override {
    audio.waveOut = &out;
    in.programDirectory = dir + "/prog";
    test::WriteBytes(in.programDirectory + "/snd/dong.wav", test::BuildWav({}, "abcd"));
    in.chartPath = dir + "/song/chart.kba";
    test::WriteBytes(in.chartPath, "");
    cache = dir + "/song/tmpsng";
  }
};

TEST_F(StageFixture, RetryReadsTheCacheAndQuittingDeletesIt) {
  in.musicPath = dir + "/song/music.wav";
  test::WriteBytes(in.musicPath, test::BuildWav({}, std::string(176400 * 2, '\x02')));
  EXPECT_EQ(LoadStageMusic(platform, audio, in, 0, 0), 0);
  EXPECT_EQ(MusicReadyStatus(audio, in, 0), 1);
  EXPECT_EQ(FileSize(cache).value_or(0), 176400u * 2);
  const std::vector<int32_t> measures = {0, 500, 1000};
  EXPECT_EQ(PrepareMusicForPlay(platform, audio, in, {2, &measures, 0, 0, 1.0}), 2000);
  EXPECT_EQ(audio.music.header.bufferLength, 176400u) << "cut to the start measure";
  StopStageAudio(audio);
  ReleaseStageAudio(audio, true);
  const int open = out.OpenVoiceCount();
  EXPECT_GT(open, 2) << "the sounds and the music device stay for the retry";
  std::filesystem::remove(in.musicPath);  // a retry never opens the song again
  EXPECT_EQ(LoadStageMusic(platform, audio, in, 1, 0), 0);
  EXPECT_EQ(MusicReadyStatus(audio, in, 1), 1);
  EXPECT_EQ(audio.music.header.bufferLength, 176400u * 2) << "whole again, from tmpsng";
  EXPECT_EQ(out.OpenVoiceCount(), open);
  EXPECT_TRUE(platform.messageBoxes.empty());
  StopStageAudio(audio);
  ReleaseStageAudio(audio, false);
  EndProgramAudio(audio, in);
  EXPECT_FALSE(FileExists(cache));
  EXPECT_EQ(out.OpenVoiceCount(), 0);
  EXPECT_EQ(audio.heap.usedBytes.load(), 0u);
}

TEST_F(StageFixture, BackgroundDecodeIsCachedWhenTaken) {
  in.musicPath = dir + "/song/music.ogg";
  test::EncodeOgg(in.musicPath, 1, 22050, test::Tone(1, 22050, 0.5));
  EXPECT_EQ(LoadStageMusic(platform, audio, in, 0, 0), 0);
  EXPECT_EQ(MusicReadyStatus(audio, in, 0), 0) << "still decoding";
  EXPECT_FALSE(FileExists(cache));
  EXPECT_TRUE(TakeBackgroundDecode(platform, audio, in, true));
  EXPECT_FALSE(TakeBackgroundDecode(platform, audio, in, true)) << "taken once";
  EXPECT_EQ(FileSize(cache).value_or(0), test::DecodeOggReference(in.musicPath).size());
  EXPECT_EQ(MusicReadyStatus(audio, in, 1), 1) << "a retry has it at once";
  // Back to the song list: the music and the cache go, and so do the sounds.
  StopStageAudio(audio);
  ReleaseStageAudio(audio, false);
  LeaveStageAudio(audio, in, 2);
  EXPECT_FALSE(FileExists(cache));
  EXPECT_TRUE(audio.music.Empty());
  EXPECT_EQ(out.OpenVoiceCount(), 0);
}

// A WAVE: naming a file that is not there is a chart without music: the stage sees a WAV-kind
// silent track, ready at once, never a decode or a stream to wait for.
TEST_F(StageFixture, MissingSongIsASilentTrackOfTheWavKind) {
  for (const std::string name : {"nothere.ogg", "nothere.mp3", "nothere.wav"}) {
    for (long buffer : {0L, 16L}) {
      SCOPED_TRACE(name + " WavBufferSize " + std::to_string(buffer));
      in.musicPath = dir + "/song/" + name;
      in.wavBufferSize = buffer;
      in.lastNoteTime = 1000;
      EXPECT_EQ(MusicKindOf(in.musicPath), kMusicWav);
      EXPECT_FALSE(IsStreamedSong(in));
      EXPECT_EQ(LoadStageMusic(platform, audio, in, 0, 0), 0);
      EXPECT_EQ(MusicReadyStatus(audio, in, 0), 1);
      EXPECT_EQ(PrepareMusicForPlay(platform, audio, in, {}), 3000);
      EXPECT_TRUE(platform.messageBoxes.empty());
      StopStageAudio(audio);
      ReleaseStageAudio(audio, false);
      LeaveStageAudio(audio, in, 0);
      platform.messageBoxes.clear();
    }
  }
}

// Reloading the chart with the other player count marks an Ogg song decoded whole as ready at
// once: the decoded song must still be there, on an open music device.
TEST_F(StageFixture, PlayerCountToggleKeepsTheDecodedSong) {
  struct Case {
    const char* name;
    bool decodable;
    int32_t lengthMs;  // a refused file is a silent track of 2 s
  };
  for (const Case& c : {Case{"decoded", true, 500}, Case{"refused by the decoder", false, 2000}}) {
    SCOPED_TRACE(c.name);
    in.musicPath = dir + "/song/" + (c.decodable ? "music.ogg" : "junk.ogg");
    if (c.decodable) test::EncodeOgg(in.musicPath, 1, 22050, test::Tone(1, 22050, 0.5));
    if (!c.decodable) test::WriteBytes(in.musicPath, std::string(3000, 'j'));
    in.songVolume = 50;
    in.playerCount = 1;
    EXPECT_EQ(LoadStageMusic(platform, audio, in, 0, 0), 0);
    ASSERT_TRUE(TakeBackgroundDecode(platform, audio, in, true));
    // A refused file is said once, when it is decoded; the reload plays the same silence.
    ASSERT_EQ(platform.messageBoxes.size(), c.decodable ? 0u : 1u);
    if (!c.decodable) {
      EXPECT_EQ(platform.messageBoxes[0].caption, in.musicPath);
    }
    platform.messageBoxes.clear();
    const std::vector<uint8_t> decoded = audio.music.bytes;
    StopStageAudio(audio);
    ReleaseStageAudio(audio, false);
    LeaveStageAudio(audio, in, 3);
    in.playerCount = 2;
    EXPECT_EQ(LoadStageMusic(platform, audio, in, 3, 0), 0);
    EXPECT_EQ(MusicReadyStatus(audio, in, 3), 1);
    EXPECT_FALSE(BackgroundDecodeRunning(audio));
    EXPECT_EQ(PrepareMusicForPlay(platform, audio, in, {}), c.lengthMs);
    EXPECT_NE(audio.musicDevice, 0u);
    EXPECT_TRUE(audio.music.header.prepared);
    EXPECT_EQ(audio.music.bytes, decoded) << "scaled once, not again";
    EXPECT_TRUE(platform.messageBoxes.empty());
    // A new chart decodes again.
    StopStageAudio(audio);
    ReleaseStageAudio(audio, false);
    LeaveStageAudio(audio, in, 0);
    EXPECT_TRUE(audio.music.Empty());
    EXPECT_EQ(LoadStageMusic(platform, audio, in, 0, 0), 0);
    EXPECT_EQ(MusicReadyStatus(audio, in, 0), 0) << "decoding";
    EXPECT_TRUE(TakeBackgroundDecode(platform, audio, in, true));
    EXPECT_EQ(audio.music.bytes, decoded);
    EndProgramAudio(audio, in);
  }
}

TEST_F(StageFixture, StreamedSongsAreNeverCached) {
  in.musicPath = dir + "/song/music.ogg";
  test::EncodeOgg(in.musicPath, 2, 44100, test::Tone(2, 44100, 0.2));
  in.wavBufferSize = 256;
  EXPECT_TRUE(IsStreamedSong(in));
  EXPECT_EQ(LoadStageMusic(platform, audio, in, 0, 0), 0);
  EXPECT_EQ(MusicReadyStatus(audio, in, 0), 1);
  EXPECT_EQ(PrepareMusicForPlay(platform, audio, in, {}), 0);
  EXPECT_FALSE(FileExists(cache));
  test::WriteBytes(dir + "/song/a.mp3", "x");
  EXPECT_EQ(MusicKindOf(dir + "/song/a.mp3\n"), kMusicMp3);
  EXPECT_EQ(MusicKindOf("a.OGG"), kMusicWav);
}

}  // namespace
}  // namespace kb
