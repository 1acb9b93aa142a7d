// Sound effects: search folders, voices and devices, combo-call lists, the device warning,
// panning, and hits rotating over the voices that opened.
#include "audio/sounds.h"

#include <gtest/gtest.h>

#include "audio/messages.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace kb {
namespace {

// Short WAV files of one constant level per channel are written to a scratch folder, loaded
// through loadSounds, and traced by that level in the loaded PCM, or in the mixed output when
// capture is on. A changed level shows which file was picked and how volume or panning scaled it.
// The fake output counts opened devices and can refuse further ones, which drives the voice-count
// tests. Loaded sounds persist in the shared AudioState, so a test that changes files or settings
// must release them before loading again.
std::string Wav(int16_t left, int16_t right, int frames = 64) {
  std::vector<int16_t> v;
  for (int i = 0; i < frames; ++i) {
    v.push_back(left);
    v.push_back(right);
  }
  return test::BuildWav({}, test::Samples16(v));
}

struct SoundsFixture : ::testing::Test {
  std::string root = test::ScratchDir("sounds");
  std::string program = root + "/prog";
  std::string chartDir = root + "/songs/a";
  FakePlatform platform;
  // Declared after platform because it takes its address, and before audio, which is destroyed
  // first while the output it points to still exists.
  FakeWaveOut out{&platform};
  AudioState audio;
  AudioInputs in;

  void SetUp() override {
    // All files share level 4000, so any other value comes from a test's own file, the volume or
    // the panning. The list has 100 before 50 and one call without a number, to exercise the
    // ordering and parsing of combo names.
    for (const char* name :
         {"dong", "dong_l", "ka", "ka_l", "balloon", "potato", "clap", "voice_100combo_p1",
          "voice_50combo_p1", "voice_xcombo_p1", "voice_fullcombo_p1", "voice_20combo_p2"})
      test::WriteBytes(program + "/snd/" + name + ".wav", Wav(4000, 4000));
    test::WriteBytes(chartDir + "/chart.kba", "");
    audio.waveOut = &out;
    in.programDirectory = program;
    in.chartPath = chartDir + "/chart.kba";
  }
  // The index counts 16-bit little-endian samples, not frames: in stereo data 0 is the first left
  // sample and 1 the first right. The sound must be loaded, since its data is read unchecked.
  int16_t FirstSample(const PcmSound& s, int index = 0) {
    return static_cast<int16_t>(s.header.data[2 * index] | (s.header.data[2 * index + 1] << 8));
  }
};

TEST_F(SoundsFixture, LoadsEveryVoiceWithSharedDevices) {
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  const SoundSet& s = audio.sounds;
  EXPECT_EQ(s.voiceCount[0], 16);
  for (int v = 0; v < 16; ++v) {
    SCOPED_TRACE(v);
    const DrumVoice& dv = s.voices[v];
    EXPECT_NE(dv.centreDevice, 0u);
    EXPECT_NE(dv.rimDevice, 0u);
    EXPECT_NE(dv.centreDevice, dv.rimDevice);
    // Of the sounds on one device just one is marked as owner. Here the small hit owns it and the
    // big hit borrows it.
    EXPECT_EQ(dv.centreSmall.header.user, kOwnsDevice);
    EXPECT_EQ(dv.centreBig.header.user, kSharesDevice);
    EXPECT_EQ(dv.rimBig.header.user, kSharesDevice);
  }
  EXPECT_TRUE(s.voices[16].centreSmall.Empty()) << "player 2's voices only with two players";
  EXPECT_EQ(s.potato.header.user, kSharesDevice);
  EXPECT_EQ(s.comboNumbers[0], (std::vector<uint16_t>{50, 100})) << "x gives no number";
  EXPECT_TRUE(s.comboNumbers[1].empty());
  EXPECT_FALSE(s.comboCalls[0][1].Empty());
  EXPECT_EQ(s.fullCombo[0].header.user, kSharesDevice);
  EXPECT_EQ(out.OpenVoiceCount(), 16 * 2 + 2) << "voices, balloon device, voice device";
  EXPECT_TRUE(platform.messageBoxes.empty());
  // Loaded sounds stay: a second call opens nothing.
  int opens = out.opens;
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  EXPECT_EQ(out.opens, opens);
  EXPECT_TRUE(PlayComboCall(audio, 0, 100));
  EXPECT_FALSE(PlayComboCall(audio, 0, 75));
}

TEST_F(SoundsFixture, SongFolderOverridesAndGameTypeUsesClap) {
  test::WriteBytes(chartDir + "/snd/dong.wav", Wav(1234, 1234));
  test::WriteBytes(program + "/snd/clap.wav", Wav(777, 777));
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  EXPECT_EQ(FirstSample(audio.sounds.voices[0].centreSmall), 1234);
  EXPECT_EQ(FirstSample(audio.sounds.voices[0].rimSmall), 4000);
  // Without this release the next load would keep the 1234 sample and ignore the new game type.
  ReleaseAllSounds(audio);
  EXPECT_EQ(out.OpenVoiceCount(), 0);
  EXPECT_EQ(audio.heap.usedBytes, 0u);
  in.gameType[0] = 1;
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  EXPECT_EQ(FirstSample(audio.sounds.voices[0].centreSmall), 777);
  EXPECT_TRUE(audio.sounds.voices[0].centreBig.Empty());
  EXPECT_TRUE(audio.sounds.voices[0].rimBig.Empty());
}

// The limit is 22 opens: 4 for voice 0 and 2 each for voices 1 to 9, so voice 10 is refused and
// ten remain.
TEST_F(SoundsFixture, TenOpenableVoicesRotateAndWarnOnce) {
  // Voice 0 opens centre, rim, balloon and the call device; each later voice two more.
  out.openLimit = 4 + 9 * 2;
  // 4000 * 10 / 100 = 400. Nine voices then add up to 3600, while nine at full level would reach
  // 36000 and exceed 16 bits.
  in.seVolume = 10;  // 400 a voice
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  EXPECT_EQ(audio.sounds.voiceCount[0], 10);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kDrumWarning);
  EXPECT_EQ(platform.messageBoxes[0].caption, "");
  out.capture = true;
  // Each hit sounds on the next voice and silences the one after it. The eleventh is back on
  // voice 0 and silences voice 1: nine voices sound (over 16 voices all eleven would).
  for (int i = 0; i < 10; ++i) PlayCentreHit(audio, 0, false);
  EXPECT_EQ(audio.sounds.centreIndex[0], 0);
  PlayCentreHit(audio, 0, false);
  out.Advance(5);
  EXPECT_EQ(out.output[0], 9 * 400);
  // Rim hits rotate on their own index, unaffected by the eleven centre hits before them.
  for (int i = 0; i < 3; ++i) PlayRimHit(audio, 0, true);
  EXPECT_EQ(audio.sounds.rimIndex[0], 3);
  ReleaseDrumVoices(audio);
  // The open limit still applies, so this load runs short again without a second message.
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  EXPECT_EQ(platform.messageBoxes.size(), 1u) << "the warning shows once per run";
}

TEST_F(SoundsFixture, ASingleOpenableVoiceStillSounds) {
  out.openLimit = 4;  // voice 0's centre and rim, the balloon and the call device
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  EXPECT_EQ(audio.sounds.voiceCount[0], 1);
  out.capture = true;
  // With one voice, the voice after the current one is itself, so silencing it must not cut the
  // new hit. Two hits give 4000, neither 0 nor 8000.
  PlayCentreHit(audio, 0, false);
  PlayCentreHit(audio, 0, false);
  out.Advance(5);
  EXPECT_EQ(out.output[0], 4000) << "the last hit sounds, once";
}

TEST_F(SoundsFixture, TwoPlayersLeanToTheirSides) {
  in.playerCount = 2;
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  const PcmSound& p1 = audio.sounds.voices[0].centreSmall;
  // Player 2's voices start at index 16. The far side gets a quarter of the level: 4000 becomes
  // 1000.
  const PcmSound& p2 = audio.sounds.voices[16].centreSmall;
  EXPECT_EQ(FirstSample(p1, 0), 4000);
  EXPECT_EQ(FirstSample(p1, 1), 1000);
  EXPECT_EQ(FirstSample(p2, 0), 1000);
  EXPECT_EQ(FirstSample(p2, 1), 4000);
  EXPECT_EQ(audio.sounds.comboNumbers[1], (std::vector<uint16_t>{20}));
  EXPECT_EQ(FirstSample(audio.sounds.balloon, 1), 4000) << "bursts are not panned";
}

TEST_F(SoundsFixture, VolumeAndMissingOrBrokenFiles) {
  in.seVolume = 50;
  std::filesystem::remove(program + "/snd/ka.wav");
  ASSERT_EQ(loadSounds(platform, audio, in), 0);
  EXPECT_EQ(FirstSample(audio.sounds.voices[0].centreSmall), 2000);
  EXPECT_TRUE(audio.sounds.voices[0].rimSmall.Empty());
  EXPECT_FALSE(audio.sounds.voices[0].rimBig.Empty()) << "ka_l.wav then owns the rim device";
  EXPECT_EQ(audio.sounds.voices[0].rimBig.header.user, kOwnsDevice);
  EXPECT_TRUE(platform.messageBoxes.empty()) << "an absent sound stays silent";
  ReleaseAllSounds(audio);
  test::WriteBytes(program + "/snd/dong.wav", "RIFF\0\0\0\0WAVX");
  // A missing file is skipped and loading succeeds, but a file that exists and cannot be parsed
  // fails the whole load with one message.
  EXPECT_EQ(loadSounds(platform, audio, in), -1);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kNotWave);
}

}  // namespace
}  // namespace kb
