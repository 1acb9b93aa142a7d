// The double-buffered Ogg stream driven step by step against the fake output: the samples
// heard, the start position, the end detection, and damaged files.
#include "audio/music_stream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/music_loader.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_wave_out.h"
#include "wav_fixture.h"

namespace kb {
namespace {

struct StreamFixture : ::testing::Test {
  std::string dir = test::ScratchDir("stream");
  FakeWaveOut out{nullptr};
  AudioHeap heap;
  MusicStream s;

  std::string MakeOgg(const std::string& name, double seconds, int channels = 2) {
    std::string path = dir + "/" + name;
    test::EncodeOgg(path, channels, 44100, test::Tone(channels, 44100, seconds));
    return path;
  }
  // Runs the stream a millisecond at a time until it finishes; false on a timeout.
  bool Run(int maxMs) {
    for (int ms = 0; ms < maxMs; ++ms) {
      out.AdvanceUs(1000);
      if (!refillStream(s)) return true;
    }
    return false;
  }
  std::vector<int16_t> Heard(size_t fromFrame, size_t frames) {
    std::vector<int16_t> v(
        out.output.begin() + 2 * fromFrame,
        out.output.begin() + 2 * std::min(fromFrame + frames, out.output.size() / 2));
    return v;
  }
  void TearDown() override { closeStream(s); }
};

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& b, size_t fromByte, size_t frameStep,
                               size_t frames) {
  std::vector<int16_t> v;
  for (size_t f = 0; f < frames; ++f) {
    size_t at = fromByte + f * frameStep * 4;
    if (at + 4 > b.size()) break;
    v.push_back(static_cast<int16_t>(b[at] | (b[at + 1] << 8)));
    v.push_back(static_cast<int16_t>(b[at + 2] | (b[at + 3] << 8)));
  }
  return v;
}

// A stream thread runs refill steps until one says the stream is over: one without a device
// (never opened, or its open failed) is over at once instead of waiting for ever.
TEST_F(StreamFixture, WithoutADeviceTheStreamIsOver) {
  EXPECT_FALSE(refillStream(s));
  s.out = &out;
  EXPECT_FALSE(refillStream(s));
}

TEST_F(StreamFixture, PlaysTheDecodedSongFromItsStartPoint) {
  const std::string path = MakeOgg("song.ogg", 1.5);
  const std::vector<uint8_t> ref = test::DecodeOggReference(path);
  ASSERT_GT(ref.size(), 200000u);
  struct Case {
    const char* name;
    double factor;
    int32_t startMs;
    size_t startFrame;  // in the file
    size_t step;        // file frames per output frame
  };
  for (Case c : {Case{"from the top", 1.0, 0, 0, 1}, Case{"from 500 ms", 1.0, 500, 22050, 1},
                 Case{"beyond the end: the last whole second", 1.0, 5000, 44100, 1},
                 Case{"twice as fast from 500 ms", 0.5, 500, 22050, 2}}) {
    SCOPED_TRACE(c.name);
    closeStream(s);
    out.output.clear();
    out.capture = true;
    s.vorbisFile = OpenVorbisFile(path);
    ASSERT_NE(s.vorbisFile, nullptr);
    s.gain = 1.0;
    ASSERT_EQ(openStream(s, out, heap, c.factor, 8192, c.startMs).code, 0);
    EXPECT_EQ(s.format.samplesPerSec, static_cast<uint32_t>(44100 / c.factor));
    EXPECT_EQ(s.durationMs, static_cast<int32_t>(1500 * c.factor));
    EXPECT_EQ(s.startBytes, static_cast<int32_t>(c.startFrame * 4));
    ASSERT_TRUE(refillStream(s));                     // the first step writes both buffers
    const size_t startBlock = out.output.size() / 2;  // the next block mixed holds them
    ASSERT_TRUE(Run(4000));
    EXPECT_EQ(s.state.load(), kStreamFinished);
    const size_t frames = (ref.size() / 4 - c.startFrame) / c.step;
    std::vector<int16_t> heard = Heard(startBlock, frames);
    std::vector<int16_t> expect = AsSamples(ref, c.startFrame * 4, c.step, frames);
    ASSERT_EQ(heard.size(), expect.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < heard.size(); ++i) mismatches += heard[i] != expect[i];
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(Heard(startBlock + frames, 1), (std::vector<int16_t>{0, 0})) << "then silence";
  }
}

TEST_F(StreamFixture, SongShorterThanOneBufferEndsAfterOneBuffer) {
  const std::string path = MakeOgg("short.ogg", 0.05);
  s.vorbisFile = OpenVorbisFile(path);
  ASSERT_NE(s.vorbisFile, nullptr);
  ASSERT_EQ(openStream(s, out, heap, 1.0, 65536, 0).code, 0);
  EXPECT_EQ(s.doneCount.load(), 1);
  EXPECT_EQ(s.buffers[0].header.bufferLength, test::DecodeOggReference(path).size());
  EXPECT_EQ(s.buffers[1].header.bufferLength, 0u);
  ASSERT_TRUE(Run(500));
  EXPECT_EQ(s.state.load(), kStreamFinished);
  EXPECT_GT(s.positionBytes.load(), 0);
}

// The end is found however the last buffers finish: a song filling the first buffer exactly
// (the second stays empty), and an output that ran dry before the data's end was read.
TEST_F(StreamFixture, EndIsFoundWhenBuffersFinishedEarly) {
  const std::string path = MakeOgg("end.ogg", 0.2);
  const int32_t total = static_cast<int32_t>(test::DecodeOggReference(path).size());
  struct Case {
    const char* name;
    int32_t bufferBytes;
    bool stallBeforeTheEnd;
  };
  for (const Case& c :
       {Case{"exactly one buffer", total, false}, Case{"output ran dry", 4096, true}}) {
    SCOPED_TRACE(c.name);
    closeStream(s);
    s.vorbisFile = OpenVorbisFile(path);
    ASSERT_NE(s.vorbisFile, nullptr);
    ASSERT_EQ(openStream(s, out, heap, 1.0, c.bufferBytes, 0).code, 0);
    if (c.stallBeforeTheEnd) {
      // Refill until one more refill reaches the data's end, then let both buffers play out
      // before the stream thread comes back.
      for (int ms = 0; ms < 1000 && s.queuedBytes + 3 * c.bufferBytes < total; ++ms) {
        out.AdvanceUs(1000);
        refillStream(s);
      }
      ASSERT_EQ(s.state.load(), kStreamPlaying);
      out.Advance(200);
    }
    EXPECT_TRUE(Run(2000)) << "the stream finishes";
    EXPECT_EQ(s.state.load(), kStreamFinished);
  }
}

TEST_F(StreamFixture, DamagedFilesEndCleanly) {
  const std::string path = MakeOgg("song.ogg", 2.0);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  test::WriteBytes(dir + "/cut.ogg", bytes.substr(0, bytes.size() * 6 / 10));
  std::string garbled = bytes;
  for (size_t i = bytes.size() / 3; i < bytes.size() / 2; i += 7) garbled[i] ^= 0x5A;
  test::WriteBytes(dir + "/garbled.ogg", garbled);
  test::WriteBytes(dir + "/junk.ogg", std::string(5000, 'x'));
  EXPECT_EQ(OpenVorbisFile(dir + "/junk.ogg"), nullptr);
  EXPECT_EQ(OpenVorbisFile(dir + "/missing.ogg"), nullptr);
  for (const char* name : {"cut.ogg", "garbled.ogg"}) {
    SCOPED_TRACE(name);
    closeStream(s);
    s.vorbisFile = OpenVorbisFile(dir + "/" + name);
    if (!s.vorbisFile) continue;  // refused at the door is clean too
    ASSERT_EQ(openStream(s, out, heap, 1.0, 8192, 0).code, 0);
    EXPECT_TRUE(Run(5000)) << "the stream reaches its end";
    EXPECT_EQ(s.state.load(), kStreamFinished);
  }
}

// A damaged page in the middle is a hole in the song, not its end: the stream reads past it.
TEST_F(StreamFixture, ADamagedPageInTheMiddleIsReadPast) {
  const std::string path = MakeOgg("song.ogg", 6.0);
  const size_t whole = test::DecodeOggReference(path).size();
  const size_t pages = test::OggPages(path).size();
  ASSERT_GE(pages, 5u);
  test::CorruptOggPage(path, pages / 2);
  ASSERT_LT(test::DecodeOggReference(path).size(), whole * 6 / 10) << "a reader that stops there";
  s.vorbisFile = OpenVorbisFile(path);
  ASSERT_NE(s.vorbisFile, nullptr);
  ASSERT_EQ(openStream(s, out, heap, 1.0, 8192, 0).code, 0);
  EXPECT_TRUE(Run(10000));
  EXPECT_GT(static_cast<size_t>(s.queuedBytes), whole * 7 / 10) << "of " << whole;
}

TEST_F(StreamFixture, AClaimedHugeLengthNeitherOverflowsTheStartNorKeepsTheStreamGoing) {
  struct Case {
    int64_t granule;
    int32_t startMs;
    int32_t startBytes;
  } cases[] = {
      {int64_t{1} << 62, 0, 0},
      {INT64_MAX, 3000, 3000 * 176400 / 1000},
      // Past what a 32-bit byte position reaches: the last whole second it does reach.
      {int64_t{1} << 40, 2000000000, (INT32_MAX / 4 / 44100) * 44100 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.granule);
    const std::string path = MakeOgg("claim.ogg", 3.0);  // more than one page
    test::SetLastGranule(path, c.granule);
    closeStream(s);
    s.vorbisFile = OpenVorbisFile(path);
    ASSERT_NE(s.vorbisFile, nullptr);
    ASSERT_EQ(openStream(s, out, heap, 1.0, 8192, c.startMs).code, 0);
    EXPECT_EQ(s.startBytes, c.startBytes);
    EXPECT_TRUE(Run(8000)) << "the stream ends where the file's data ends";
    EXPECT_EQ(s.state.load(), kStreamFinished);
  }
}

TEST(StreamBuffers, SizesFromWavBufferSize) {
  struct Case {
    long kb;
    int32_t bytes;
  };
  for (Case c : {Case{1, 1024}, Case{2, 1024}, Case{3, 1024}, Case{256, 131072}, Case{7, 3072}})
    EXPECT_EQ(StreamBufferBytes(c.kb), c.bytes) << c.kb;
}

TEST(PositionToBytes, EveryFormat) {
  PcmFormat f;
  f.samplesPerSec = 44100;
  f.avgBytesPerSec = 176400;
  struct Case {
    uint32_t type, value, bytes;
  };
  for (Case c :
       {Case{kTimeMs, 1000, 176400}, Case{kTimeMs, 1, 176}, Case{kTimeSamples, 44100, 176400},
        Case{kTimeSamples, 3, 12}, Case{kTimeBytes, 999, 999}, Case{8, 5, 0xFFFFFFFFu}})
    EXPECT_EQ(positionToBytes({c.type, c.value}, f), c.bytes) << c.type << " " << c.value;
}

}  // namespace
}  // namespace kb
