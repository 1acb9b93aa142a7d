// The WAV readers' layouts, checks and messages; volume and panning; release.
#include "audio/wav_loader.h"

#include <gtest/gtest.h>

#include <random>

#include "audio/messages.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace kb {
namespace {

using test::BuildWav;
using test::WavSpec;

// Exercises the path of a WAV file from its bytes to a playable sound: parsing and loading,
// cutting a preview, scaling the samples and giving the memory back. Most tests run tables of
// cases over images made by BuildWav, with a fake platform collecting message boxes so that both
// the result code and the words shown can be checked. A counting heap stands in for memory, which
// lets a test force a shortage and see that release returns every byte. The last test feeds cut
// and damaged images to the parser and checks that an accepted layout stays within the file.
struct LoadCase {
  const char* name;
  WavSpec spec;
  std::string data;
  // The sample rate is divided by this; the samples themselves stay unchanged.
  double factor;
  int code;
  std::string message;  // empty: none
  // Compared only when message is empty, so failing cases leave these at zero.
  uint16_t bits, blockAlign;
  uint32_t rate;
  // Differs from data only where the loader narrows samples to 16 bits.
  std::string expectData;
};

TEST(LoadWav, LayoutsChecksAndMessages) {
  const std::string dir = test::ScratchDir("load");
  const std::string path = dir + "/s.wav";
  // Four 16-bit samples, 8 bytes, which make two stereo frames.
  const std::string pcm = test::Samples16({1, -2, 300, -400});
  WavSpec plain;
  WavSpec fact = plain;
  fact.fact = true;
  WavSpec list = plain;
  list.extraChunk = "LIST";
  WavSpec notWave = plain;
  WavSpec floatTag = plain;
  floatTag.tag = 3;
  // The extensible tag does not settle the sample type by itself: this variant is accepted as PCM,
  // while extFloat, with the same tag and size, is refused.
  WavSpec ext = plain;
  ext.tag = 0xFFFE;
  ext.fmtSize = 40;
  WavSpec extFloat = ext;
  extFloat.extensiblePcm = false;
  WavSpec fmt18 = plain;
  fmt18.fmtSize = 18;
  WavSpec longData = plain;
  // The chunk claims 1000000 bytes but only 8 follow, so the loaded length must come from the
  // file's real end.
  longData.dataSizeField = 1000000;
  // Samples are little-endian, so the top bytes are the last ones: 11 22 33 keeps 22 33, and a
  // mono frame shrinks from 3 bytes to 2.
  WavSpec bits24 = plain;
  bits24.bits = 24;
  bits24.channels = 1;
  WavSpec bits32 = bits24;
  bits32.bits = 32;
  WavSpec mono8 = plain;
  mono8.bits = 8;
  mono8.channels = 1;
  mono8.rate = 22050;
  // This message begins with the path, unlike the one loadPreviewWav gives for the same kind of
  // file.
  const std::string unsupported = path + audio_text::kUnsupportedAfterPath;
  std::vector<LoadCase> cases = {
      {"plain", plain, pcm, 1.0, 0, "", 16, 4, 44100, pcm},
      {"fact chunk is skipped", fact, pcm, 1.0, 0, "", 16, 4, 44100, pcm},
      {"18-byte format", fmt18, pcm, 1.0, 0, "", 16, 4, 44100, pcm},
      {"extensible PCM", ext, pcm, 1.0, 0, "", 16, 4, 44100, pcm},
      {"extensible float", extFloat, pcm, 1.0, kWavNotPcm, audio_text::kNotPcm, 0, 0, 0, ""},
      {"float tag", floatTag, pcm, 1.0, kWavNotPcm, audio_text::kNotPcm, 0, 0, 0, ""},
      {"other chunk before data", list, pcm, 1.0, kWavUnsupported, unsupported, 0, 0, 0, ""},
      {"data size past the end is cut", longData, pcm, 1.0, 0, "", 16, 4, 44100, pcm},
      {"factor 0.5 doubles the rate", mono8, "\x80\x81", 0.5, 0, "", 8, 1, 44100, "\x80\x81"},
      {"factor 2 halves it", plain, pcm, 2.0, 0, "", 16, 4, 22050, pcm},
      {"24-bit keeps the top bytes", bits24, std::string("\x11\x22\x33\x44\x55\x66", 6), 1.0, 0, "",
       16, 2, 44100, std::string("\x22\x33\x55\x66", 4)},
      {"32-bit keeps the top bytes", bits32, std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8),
       1.0, 0, "", 16, 2, 44100, std::string("\x33\x44\x77\x88", 4)},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(path, BuildWav(c.spec, c.data));
    // Made anew for each case, so the message count below belongs to this case alone.
    FakePlatform platform;
    AudioHeap heap;
    PcmSound sound;
    EXPECT_EQ(loadWav(platform, heap, c.factor, path, sound), c.code);
    if (c.message.empty()) {
      EXPECT_TRUE(platform.messageBoxes.empty());
      EXPECT_EQ(sound.format.bitsPerSample, c.bits);
      EXPECT_EQ(sound.format.blockAlign, c.blockAlign);
      EXPECT_EQ(sound.format.samplesPerSec, c.rate);
      // Stops the test on a wrong length, because the next check reads expectData.size() bytes
      // straight from the buffer.
      ASSERT_EQ(sound.header.bufferLength, c.expectData.size());
      EXPECT_EQ(std::string(reinterpret_cast<char*>(sound.header.data), c.expectData.size()),
                c.expectData);
      EXPECT_EQ(sound.header.flags, kWaveBeginEndLoop);
      EXPECT_EQ(sound.header.loops, 1u);
      EXPECT_EQ(sound.header.user, kOwnsDevice);
    } else {
      ASSERT_EQ(platform.messageBoxes.size(), 1u);
      EXPECT_EQ(platform.messageBoxes[0].text, c.message);
      EXPECT_EQ(platform.messageBoxes[0].caption, path);
      // A refused file must leave no half-filled sound behind.
      EXPECT_TRUE(sound.Empty());
    }
  }
}

// The three failures share one platform, so their messages pile up in call order and are checked
// together at the end.
TEST(LoadWav, OpenAndMemoryFailures) {
  const std::string dir = test::ScratchDir("fail");
  FakePlatform platform;
  AudioHeap heap;
  PcmSound sound;
  EXPECT_EQ(loadWav(platform, heap, 1.0, dir + "/missing.wav", sound), kWavCannotOpen);
  test::WriteBytes(dir + "/junk.wav", "RIFF\x10\0\0\0AVIfmt ");
  EXPECT_EQ(loadWav(platform, heap, 1.0, dir + "/junk.wav", sound), kWavNotWave);
  test::WriteBytes(dir + "/big.wav", BuildWav({}, std::string(4000, '\x10')));
  // The file is sound and 4000 bytes long; only the heap's limit of 2000 makes this load fail.
  heap.limitBytes = 2000;
  EXPECT_EQ(loadWav(platform, heap, 1.0, dir + "/big.wav", sound), kWavNoMemory);
  ASSERT_EQ(platform.messageBoxes.size(), 3u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kCannotOpenWave);
  EXPECT_EQ(platform.messageBoxes[1].text, audio_text::kNotWave);
  EXPECT_EQ(platform.messageBoxes[2].text, audio_text::kNoMemory);
  EXPECT_EQ(platform.messageBoxes[2].caption, dir + "/big.wav");
}

TEST(LoadPreviewWav, SkipsAnEvenNumberOfBytes) {
  const std::string dir = test::ScratchDir("preview");
  const std::string path = dir + "/p.wav";
  // 8-bit mono at 1000 Hz: 1000 bytes a second, so 15 ms is 7.5 -> 7 pairs -> 14 bytes.
  WavSpec spec;
  spec.channels = 1;
  spec.bits = 8;
  spec.rate = 1000;
  std::string data;
  // Each byte holds its own index, so the first byte loaded tells how many were skipped.
  for (int i = 0; i < 100; ++i) data += static_cast<char>(i);
  test::WriteBytes(path, BuildWav(spec, data));
  struct Case {
    int32_t skipMs;
    double factor;
    int code;
    uint32_t length;
    uint8_t first;
  };
  // A skip of 15 ms leaves 100 - 14 = 86 bytes starting at value 14, and a factor of 0.5 does not
  // change that, as the skip is counted at the file's own rate. At 100 ms all 100 bytes are
  // skipped; with nothing left to play the file is refused, just as when the skip goes far past
  // the end.
  for (Case c : {Case{0, 1.0, 0, 100, 0}, Case{15, 1.0, 0, 86, 14}, Case{15, 0.5, 0, 86, 14},
                 Case{100, 1.0, kWavUnsupported, 0, 0}, Case{5000, 1.0, kWavUnsupported, 0, 0}}) {
    SCOPED_TRACE(c.skipMs);
    FakePlatform platform;
    AudioHeap heap;
    PcmSound sound;
    ASSERT_EQ(loadPreviewWav(platform, heap, c.factor, path, c.skipMs, sound), c.code);
    if (c.code == 0) {
      EXPECT_EQ(sound.header.bufferLength, c.length);
      EXPECT_EQ(sound.header.data[0], c.first);
    } else {
      ASSERT_EQ(platform.messageBoxes.size(), 1u);
      EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kUnsupported);
    }
  }
  // Even with no skip, a chunk between format and data is refused here as in loadWav.
  WavSpec list;
  list.extraChunk = "LIST";
  test::WriteBytes(path, BuildWav(list, data));
  FakePlatform platform;
  AudioHeap heap;
  PcmSound sound;
  EXPECT_EQ(loadPreviewWav(platform, heap, 1.0, path, 0, sound), kWavUnsupported);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kUnsupported) << "the path is not in it";
}

// Builds a consistent PCM format: 2 channels of 16 bits give a block of 2 * 16 / 8 = 4 bytes and
// 176400 bytes a second.
PcmFormat Fmt(uint16_t ch, uint16_t bits) {
  PcmFormat f;
  f.formatTag = 1;
  f.channels = ch;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(ch * bits / 8);
  f.samplesPerSec = 44100;
  f.avgBytesPerSec = 44100u * f.blockAlign;
  return f;
}

// Takes the samples by value, since scaleSamples works in place and the case table must stay
// intact. The length passed is in bytes, hence twice the sample count.
std::vector<int16_t> Scaled16(std::vector<int16_t> v, uint16_t ch, double gain, int player,
                              int players) {
  scaleSamples(reinterpret_cast<uint8_t*>(v.data()), static_cast<uint32_t>(v.size() * 2),
               Fmt(ch, 16), gain, player, players);
  return v;
}

TEST(ScaleSamples, GainClipsAndPansToThePlayersSide) {
  struct Case {
    const char* name;
    uint16_t channels;
    double gain;
    int player, players;
    std::vector<int16_t> in, out;
  };
  // Gain is a percentage and fractions are dropped toward zero: 1001 at 50 is 500.5, giving 500,
  // and -1001 gives -500. Results outside 16 bits are held at the limits, so 40000 becomes 32767.
  // Panning needs stereo, two players and player 1 or 2; it then cuts the far side to a quarter,
  // 4000 to 1000, and leaves the near side alone.
  std::vector<Case> cases = {
      {"half", 1, 50, 0, 1, {1001, -1001, 32767}, {500, -500, 16383}},
      {"double clips", 1, 200, 0, 1, {20000, -20000, 3}, {32767, -32768, 6}},
      {"player 1 leans left", 2, 100, 1, 2, {4000, 4000, -4000, -4000}, {4000, 1000, -4000, -1000}},
      {"player 2 leans right",
       2,
       100,
       2,
       2,
       {4000, 4000, -4000, -4000},
       {1000, 4000, -1000, -4000}},
      {"one player: no panning", 2, 100, 1, 1, {4000, 4000}, {4000, 4000}},
      {"mono: no panning", 1, 100, 1, 2, {4000, 4000}, {4000, 4000}},
      {"player 0: no panning", 2, 100, 0, 2, {4000, 4000}, {4000, 4000}},
      {"full volume keeps every value", 2, 100, 0, 1, {32767, -32768, 0, -1, 1, 12345},
       {32767, -32768, 0, -1, 1, 12345}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Scaled16(c.in, c.channels, c.gain, c.player, c.players), c.out);
  }
}

// 8-bit samples are unsigned with silence at 128, so the distance from 128 is what gets scaled.
// Scaling the raw byte would turn silence into a constant offset, and a gain of 0 would give 0
// instead of 128.
TEST(ScaleSamples, EightBitSilenceStaysAtAnyGain) {
  for (double gain : {0.0, 37.0, 100.0, 250.0}) {
    std::vector<uint8_t> v(6, 128);
    scaleSamples(v.data(), 6, Fmt(2, 8), gain, 1, 2);
    EXPECT_EQ(v, std::vector<uint8_t>(6, 128)) << gain;
  }
  // 228 lies 100 above silence; doubled it would be 328 and is held at 255. 28 lies 100 below,
  // would reach -72 and is held at 0.
  std::vector<uint8_t> v = {228, 28, 255, 0};
  scaleSamples(v.data(), 4, Fmt(1, 8), 200, 0, 1);
  EXPECT_EQ(v, (std::vector<uint8_t>{255, 0, 255, 0}));
  // Both extremes and the values next to silence are where a rounding slip at full volume would
  // show.
  v = {0, 255, 1, 127, 129};
  scaleSamples(v.data(), 5, Fmt(1, 8), 100, 0, 1);
  EXPECT_EQ(v, (std::vector<uint8_t>{0, 255, 1, 127, 129})) << "full volume keeps every value";
  v = {228, 228};
  scaleSamples(v.data(), 2, Fmt(2, 8), 100, 1, 2);
  EXPECT_EQ(v, (std::vector<uint8_t>{228, 153})) << "the other side is a quarter as far from 128";
}

// Two sounds use one device, and only the one marked kOwnsDevice may close it. The sharer goes
// first, while the device its header is prepared on is still open.
TEST(ReleaseSound, OwnerClosesTheDeviceSharerOnlyUnbinds) {
  FakePlatform platform;
  FakeWaveOut out(&platform);
  AudioHeap heap;
  PcmSound owner, sharer;
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(HeapTake(heap, a, 100));
  ASSERT_TRUE(HeapTake(heap, b, 50));
  AttachBytes(owner, std::move(a), kOwnsDevice);
  AttachBytes(sharer, std::move(b), kSharesDevice);
  // The heap counts the bytes when they are taken; attaching them to a sound does not count them
  // again.
  EXPECT_EQ(heap.usedBytes, 150u);
  WaveHandle device = 0;
  ASSERT_EQ(out.Open(device, Fmt(1, 16), WaveNotify::None), kWaveOk);
  out.Prepare(device, owner.header);
  out.Prepare(device, sharer.header);
  // Queues the sharer's buffer, so its release is tried on a sound already handed to the device.
  out.Write(device, sharer.header);
  releaseSound(&out, heap, sharer, device);
  // The handle and the open voice must survive this release, because the owner still needs them.
  EXPECT_NE(device, 0u);
  EXPECT_EQ(out.OpenVoiceCount(), 1);
  EXPECT_EQ(sharer.header.user, kReleased);
  EXPECT_TRUE(sharer.Empty());
  releaseSound(&out, heap, owner, device);
  // The handle is passed by reference and zeroed on closing, which is how the repeated release
  // below finds no device to close.
  EXPECT_EQ(device, 0u);
  EXPECT_EQ(out.OpenVoiceCount(), 0);
  EXPECT_EQ(heap.usedBytes, 0u);
  releaseSound(&out, heap, owner, device);  // a second release only frees nothing
  EXPECT_EQ(heap.usedBytes, 0u);
}

TEST(ParseWav, DamagedImagesNeverPointOutsideTheFile) {
  WavSpec fact;
  fact.fact = true;
  const std::string good = BuildWav(fact, test::Samples16({1, 2, 3, 4, 5, 6}));
  // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::mt19937 rng(7);
  // Refusing an image is always acceptable here. An accepted one must keep its data range within
  // the file, and copying the samples it describes must succeed.
  auto check = [](const std::string& img) {
    std::span<const uint8_t> f(reinterpret_cast<const uint8_t*>(img.data()), img.size());
    WavLayout w = ParseWav(f, 1.0);
    if (w.code == kWavOk) {
      EXPECT_LE(w.dataOffset + w.dataLength, img.size());
      AudioHeap heap;
      std::vector<uint8_t> out;
      EXPECT_TRUE(CopyWavSamples(f, w, 0, heap, out));
    }
    return w.code;
  };
  // Tries every possible cut, from an empty file to the whole image.
  for (size_t n = 0; n <= good.size(); ++n) check(good.substr(0, n));
  // A rate that overflows when divided by a factor of 0.25 saturates instead.
  WavSpec fast;
  fast.rate = 0xF93BAC44u;
  const std::string huge = BuildWav(fast, "abcd");
  WavLayout w = ParseWav({reinterpret_cast<const uint8_t*>(huge.data()), huge.size()}, 0.25);
  EXPECT_EQ(w.format.samplesPerSec, 0xFFFFFFFFu);
  // Eleven bytes is one short of the 12 that hold the RIFF tag, the size and the WAVE tag.
  EXPECT_EQ(check(good.substr(0, 11)), kWavNotWave);
  EXPECT_EQ(check(good), kWavOk);
  for (int i = 0; i < 3000; ++i) {
    std::string img = good;
    // Bytes are overwritten before the image is cut, because the cut can leave it empty and the
    // remainder by a size of zero is undefined.
    for (int k = 0; k < 3; ++k) img[rng() % img.size()] = static_cast<char>(rng());
    img.resize(rng() % (img.size() + 1));
    // The code is ignored, as random damage may or may not leave a readable file; the checks
    // inside the lambda are what count.
    check(img);
  }
}

}  // namespace
}  // namespace kb
