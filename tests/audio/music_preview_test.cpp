// The select screen's preview: a WAV from DEMOSTART: once, an Ogg song looping on its thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/messages.h"
#include "audio/music_loader.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace kb {
namespace {

TEST(Preview, WavFromDemoStartOggLoopsUntilStopped) {
  const std::string dir = test::ScratchDir("preview");
  FakePlatform platform;
  FakeWaveOut out(&platform);
  out.capture = true;
  AudioState audio;
  audio.waveOut = &out;
  // Mono 16-bit at 1000 Hz whose samples count up: DEMOSTART 100 ms skips 100 of them.
  std::vector<int16_t> ramp;
  for (int i = 1; i <= 400; ++i) ramp.push_back(static_cast<int16_t>(i));
  test::WavSpec spec;
  spec.channels = 1;
  spec.rate = 44100;
  test::WriteBytes(dir + "/s.wav", test::BuildWav(spec, test::Samples16(ramp)));
  StartPreview(platform, audio, {dir + "/s.wav", 2, 100, 1.0});
  out.Advance(20);
  EXPECT_EQ(out.output[0], 89) << "2 ms at 44100 Hz is 88 samples, even bytes";
  StopPreview(audio);
  EXPECT_TRUE(audio.preview.Empty());
  EXPECT_EQ(out.OpenVoiceCount(), 0);

  test::EncodeOgg(dir + "/s.ogg", 2, 44100, test::Tone(2, 44100, 0.2));
  StartPreview(platform, audio, {dir + "/s.ogg", 0, 100, 1.0});
  ASSERT_TRUE(audio.previewThread.joinable());
  EXPECT_EQ(audio.stream.bufferBytes, 256000);
  // The whole song fits in the first buffer; after it has played the preview opens the song
  // again (a new device each time).
  const int opens = out.opens;
  for (int i = 0; i < 3000 && out.opens < opens + 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out.AdvanceUs(1000);
  }
  EXPECT_GE(out.opens, opens + 2);
  StopPreview(audio);
  EXPECT_EQ(audio.stream.state.load(), kStreamEnded);
  EXPECT_FALSE(audio.previewThread.joinable());
  EXPECT_EQ(out.OpenVoiceCount(), 0);
  EXPECT_TRUE(platform.messageBoxes.empty());
  // No memory for the stream's buffers: the message, and no thread.
  audio.heap.limitBytes = audio.heap.usedBytes + 1000;
  StartPreview(platform, audio, {dir + "/s.ogg", 0, 100, 1.0});
  EXPECT_FALSE(audio.previewThread.joinable());
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kNoMemory);
  EXPECT_EQ(platform.messageBoxes[0].caption, dir + "/s.ogg");
  EXPECT_EQ(out.OpenVoiceCount(), 0);
}

}  // namespace
}  // namespace kb
