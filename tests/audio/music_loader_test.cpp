// The music loader: kinds by extension, the silent track, WAV, Ogg decoded whole or streamed,
// MP3 through the outside decoder, and the messages of each failure.
#include "audio/music_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/messages.h"
#include "ogg_fixture.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "platform/files.h"
#include "platform/process.h"
#include "play/clock_link.h"
#include "wav_fixture.h"

namespace kb {
namespace {

// Gives each test a fake wave device, an empty song folder and fresh load inputs. A test sets
// fields of in, calls loadMusic and looks at audio and at the message boxes the platform
// collected. WAV files and silent tracks are there after one call. An Ogg decoded whole or an MP3
// takes two: the first starts a background decode, WaitForBackgroundDecode waits for it, and the
// second puts the result into the music buffer and opens the device.
struct MusicFixture : ::testing::Test {
  std::string dir = test::ScratchDir("music");
  FakePlatform platform;
  // Declared after platform, whose address it takes, so it is also destroyed first.
  FakeWaveOut out{&platform};
  AudioState audio;
  AudioInputs in;

  void SetUp() override {
    audio.waveOut = &out;
    in.programDirectory = dir + "/prog";
    in.chartPath = dir + "/song/chart.kba";
    in.appNameCp932 = "Korinbo";
    test::WriteBytes(in.chartPath, "");
  }
  // Runs after a failed ASSERT too. The threads stop first, so that none still works on the stream
  // or the music while these are released. Tests also make these calls themselves, so repeating
  // them has to be harmless.
  void TearDown() override {
    StopAudioThreads(audio);
    ReleaseStream(audio);
    ReleaseMusic(audio, false);
  }
  // Copies what the header hands to the device, not the whole of audio.music.bytes. The copy stays
  // valid after ReleaseMusic.
  std::vector<uint8_t> MusicBytes() {
    const PcmSound& m = audio.music;
    return std::vector<uint8_t>(m.header.data, m.header.data + m.header.bufferLength);
  }
  // Reports every collected text instead of a bare count. It does not clear the list, so messages
  // from earlier steps of a test count as well.
  void ExpectNoMessages() {
    for (auto& m : platform.messageBoxes) ADD_FAILURE() << "message: " << m.text;
  }
};

TEST_F(MusicFixture, SilentTrackLastsTwoSecondsPastTheLastNote) {
  struct Case {
    const char* name;
    std::string music;  // relative to the song folder; "" for none
    double factor;
    int32_t offset, lastNote;
    uint32_t rate, length;
  };
  // Lengths are bytes at one byte per sample. Last note 10000 ms plus 2000 ms is 12 s, times 22050
  // gives 264600. Offset -1500 makes it 13.5 s, or 297675. Factor 0.5 halves the time to 6 s but
  // doubles the rate to 44100, so the byte count stays at 264600.
  std::vector<Case> cases = {
      {"no WAVE: key", "", 1.0, 0, 10000, 22050, 12 * 22050},
      {"missing file", "nothere.wav", 1.0, 0, 10000, 22050, 12 * 22050},
      {"negative offset lengthens it", "nothere.ogg", 1.0, -1500, 10000, 22050, 297675},
      {"a folder named as a song", "folder.ogg", 1.0, 0, 10000, 22050, 12 * 22050},
      {"positive offset does not", "", 1.0, 500, 10000, 22050, 12 * 22050},
      {"factor 0.5", "", 0.5, 0, 10000, 44100, 12 * 22050},
      {"no notes", "", 1.0, 0, 0, 22050, 2 * 22050},
  };
  // The path exists but is no regular file; despite its extension it has to end up as the silent
  // track, with kind kMusicWav.
  ASSERT_EQ(mkdir((dir + "/song/folder.ogg").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No name must give an empty path, not the path of the song folder.
    in.musicPath = c.music.empty() ? "" : dir + "/song/" + c.music;
    in.factor = c.factor;
    in.offsetMs = c.offset;
    in.lastNoteTime = c.lastNote;
    ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
    EXPECT_EQ(audio.musicKind, kMusicWav);
    EXPECT_EQ(audio.music.format.samplesPerSec, c.rate);
    EXPECT_EQ(audio.music.format.bitsPerSample, 8);
    ASSERT_EQ(audio.music.header.bufferLength, c.length);
    std::vector<uint8_t> bytes = MusicBytes();
    // 128 is the middle of unsigned 8-bit PCM, hence silence. The count equals the length only if
    // every byte has that value.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 128), static_cast<long>(c.length));
    EXPECT_NE(audio.musicDevice, 0u);
    EXPECT_TRUE(audio.music.header.prepared);
    ReleaseMusic(audio, false);
  }
  ExpectNoMessages();
}

TEST_F(MusicFixture, KindsByExtension) {
  // All three files hold the same valid WAV, so only the extension can make a load fail.
  const std::string wav = test::BuildWav({}, test::Samples16({1000, -1000, 2000, -2000}));
  for (const char* name : {"a.OGG", "a.flac", "a.wav"})
    test::WriteBytes(dir + "/song/" + name, wav);
  in.musicPath = dir + "/song/a.OGG";
  EXPECT_EQ(loadMusic(platform, audio, in, false), -1) << "extensions are case-sensitive";
  in.musicPath = dir + "/song/a.flac";
  EXPECT_EQ(loadMusic(platform, audio, in, false), -1);
  ASSERT_EQ(platform.messageBoxes.size(), 2u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kBadMusicKind);
  EXPECT_EQ(platform.messageBoxes[0].caption, "Korinbo");
  // The file on disk has no "\r" in its name, so the load finds it only if the line end is dropped
  // first.
  in.musicPath = dir + "/song/a.wav\r";  // the line end the header reader kept
  in.songVolume = 50;
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  // Volume 50 halves each sample, stored low byte first: 1000 becomes 500 (F4 01), -1000 becomes
  // -500 (0C FE), 2000 becomes 1000 (E8 03) and -2000 becomes -1000 (18 FC).
  EXPECT_EQ(MusicBytes(), (std::vector<uint8_t>{0xF4, 0x01, 0x0C, 0xFE, 0xE8, 0x03, 0x18, 0xFC}));
  // Eight bytes play for less than a millisecond, which rounds down to 0.
  EXPECT_EQ(MusicLengthMs(audio), 0);
  // The whole song on the music device reports its end to the window once.
  out.capture = true;
  WriteMusic(audio);
  out.Advance(30);
  EXPECT_EQ(out.output[0], 500);
  WindowEvent e;
  // The loop empties the event queue and counts only the buffer-done events, so a second report
  // would show up as 2.
  int done = 0;
  while (platform.PeekWindowEvent(e)) done += e.kind == WindowEventKind::WaveBufferDone;
  EXPECT_EQ(done, 1);
}

TEST_F(MusicFixture, OggDecodedWholeOnTheDecodeThread) {
  const std::string path = dir + "/song/s.ogg";
  test::EncodeOgg(path, 2, 44100, test::Tone(2, 44100, 1.0));
  test::WriteBytes(dir + "/song/junk.ogg", std::string(3000, 'j'));
  in.musicPath = path;
  in.factor = 0.5;
  // Returns 0 with the decode merely started; the music buffer is filled by the second call
  // further down.
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  EXPECT_EQ(audio.musicKind, kMusicOgg);
  EXPECT_FALSE(audio.streaming);
  EXPECT_TRUE(audio.music.Empty()) << "nothing is there before the decode ends";
  WaitForBackgroundDecode(audio);
  // The ended decode stays visible until the next loadMusic collects it; after that call no decode
  // is running any more.
  EXPECT_TRUE(BackgroundDecodeEnded(audio));
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  EXPECT_FALSE(BackgroundDecodeRunning(audio));
  EXPECT_EQ(MusicBytes(), test::DecodeOggReference(path));
  // The factor changes the rate, not the samples: 44100 / 0.5 = 88200, so the one-second song
  // lasts 500 ms while its bytes equal the plain decode.
  EXPECT_EQ(audio.music.format.samplesPerSec, 88200u);
  EXPECT_EQ(MusicLengthMs(audio), 500);
  EXPECT_NE(audio.musicDevice, 0u);
  // SONGVOL: scales the decoded song as it does a WAV one.
  ReleaseMusic(audio, false);
  in.songVolume = 50;
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  WaitForBackgroundDecode(audio);
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  std::vector<uint8_t> half = test::DecodeOggReference(path);
  for (size_t i = 0; i + 1 < half.size(); i += 2) {
    // The cast to int16_t restores the sign before the division. Integer division rounds toward
    // zero, so -3 becomes -1; a right shift would give -2 and the bytes would differ.
    const int v = static_cast<int16_t>(half[i] | (half[i + 1] << 8)) / 2;
    half[i] = static_cast<uint8_t>(v & 0xFF);
    half[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  EXPECT_EQ(MusicBytes(), half);
  in.songVolume = 100;
  ExpectNoMessages();
  // A file the decoder refuses leaves a silent track, and says so naming the file.
  ReleaseMusic(audio, false);
  in.musicPath = dir + "/song/junk.ogg";
  // A refused file is not a load error: both calls return 0, and the song is replaced by silence.
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  WaitForBackgroundDecode(audio);
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  // Eight bits tell the silent track from a decoded song, which has 16.
  EXPECT_EQ(audio.music.format.bitsPerSample, 8);
  EXPECT_NE(audio.musicDevice, 0u);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kCannotPlayMusic);
  EXPECT_EQ(platform.messageBoxes[0].caption, in.musicPath);
}

// A damaged page in the middle is a hole in the song, not its end: the decode reads past it.
TEST_F(MusicFixture, OggWithADamagedPageDecodesPastIt) {
  const std::string path = dir + "/song/hole.ogg";
  test::EncodeOgg(path, 2, 44100, test::Tone(2, 44100, 6.0));
  // Measured before the damage, as the yardstick for the two bounds at the end.
  const size_t whole = test::DecodeOggReference(path).size();
  const size_t pages = test::OggPages(path).size();
  // Makes sure the damaged page has others on both sides: with 5 pages, index 2 is hit.
  ASSERT_GE(pages, 5u);
  test::CorruptOggPage(path, pages / 2);
  in.musicPath = path;
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  WaitForBackgroundDecode(audio);
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  // A decode that stopped at the hole would give about half of the song, well under 70 percent.
  // The upper bound shows that the damage really cost samples.
  EXPECT_GT(MusicBytes().size(), whole * 7 / 10) << "of " << whole;
  EXPECT_LT(MusicBytes().size(), whole);
  ExpectNoMessages();
}

// The last page's granule position only claims a length: a song that claims far more samples
// than it holds decodes to what it holds, without taking memory for the claim.
TEST_F(MusicFixture, OggClaimingAHugeLengthDecodesWhatItHolds) {
  const std::string path = dir + "/song/claim.ogg";
  in.musicPath = path;
  // At 4 bytes a frame, 2^40 frames claim 4 TiB, and 2^62 frames claim 2^64 bytes, which wraps to
  // 0 in 64-bit arithmetic. The largest value also overflows once anything is added or multiplied.
  for (int64_t granule : {int64_t{1} << 40, int64_t{1} << 62, INT64_MAX}) {
    SCOPED_TRACE(granule);
    test::EncodeOgg(path, 2, 44100, test::Tone(2, 44100, 3.0));  // more than one page
    test::SetLastGranule(path, granule);
    const std::vector<uint8_t> expected = test::DecodeOggReference(path);
    // Three seconds are 3 * 44100 * 4 = 529200 bytes. This guards the reference itself: if it came
    // out short, the comparison below would prove little.
    ASSERT_GT(expected.size(), 500000u);
    ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
    WaitForBackgroundDecode(audio);
    ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
    EXPECT_EQ(MusicBytes().size(), expected.size());
    EXPECT_EQ(MusicBytes(), expected);
    ExpectNoMessages();
    ReleaseMusic(audio, false);
  }
}

TEST_F(MusicFixture, OggStreamedThroughTheStreamThread) {
  const std::string path = dir + "/song/s.ogg";
  test::EncodeOgg(path, 2, 44100, test::Tone(2, 44100, 0.3));
  test::WriteBytes(dir + "/song/junk.ogg", std::string(3000, 'j'));
  in.musicPath = path;
  // This setting makes loadMusic choose streaming: it leaves the music buffer empty, and
  // StartStreaming does the rest.
  in.wavBufferSize = 16;
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  EXPECT_TRUE(audio.streaming);
  EXPECT_TRUE(audio.music.Empty());
  // Shared with the stream thread, which waits for started and sets finished, so both must outlive
  // it. Until StopAudioThreads the checks are EXPECT, because a failing ASSERT would leave the
  // test and destroy them while the thread runs.
  std::atomic<int> started{0}, finished{0};
  // Returns the song's length in ms, here 0.3 s, or -1 if no stream could be started.
  EXPECT_EQ(StartStreaming(platform, audio, in, 0, started, finished), 300);
  EXPECT_EQ(audio.stream.bufferBytes, 8192);
  out.AdvanceUs(20000);
  EXPECT_EQ(audio.stream.state.load(), kStreamNotStarted) << "waits for the music to start";
  started = 1;
  // Each round sleeps a real millisecond to let the thread work and moves the fake device on by
  // one. The 300 ms song needs some 300 rounds; the limit of 3000 turns a stuck thread into a
  // failure instead of a hang.
  for (int i = 0; i < 3000 && !finished; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out.AdvanceUs(1000);
  }
  EXPECT_EQ(finished.load(), 1);
  EXPECT_EQ(audio.stream.state.load(), kStreamFinished);
  StopAudioThreads(audio);
  ReleaseStream(audio);
  ExpectNoMessages();
  // A file that does not open: said at loading, then no stream and no thread (the clock
  // follows the timer and ends the song with the chart).
  in.musicPath = dir + "/song/junk.ogg";
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kCannotPlayMusic);
  EXPECT_EQ(platform.messageBoxes[0].caption, in.musicPath);
  started = 1;
  // The first stream left this at 1, which would hide whether the second attempt sets it.
  finished = 0;
  EXPECT_EQ(StartStreaming(platform, audio, in, 0, started, finished), -1);
  EXPECT_FALSE(audio.streamThread.joinable());
  EXPECT_EQ(audio.stream.device, 0u);
  StopAudioThreads(audio);
  EXPECT_EQ(finished.load(), 0) << "nothing played, nothing finished";
  // Still the one from loading: the failed StartStreaming adds no second message.
  EXPECT_EQ(platform.messageBoxes.size(), 1u);
}

// Replaces PATH for the whole process while it lives. The old value is copied before the
// constructor body runs, since setenv may invalidate the pointer getenv returned.
struct PathGuard {
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  explicit PathGuard(const char* path) { setenv("PATH", path, 1); }
  ~PathGuard() { setenv("PATH", saved.c_str(), 1); }
};

TEST_F(MusicFixture, Mp3ThroughTheOutsideDecoder) {
  const std::string wav = dir + "/song/src.wav";
  test::WriteBytes(wav, test::BuildWav({}, test::Samples16(test::Tone(2, 44100, 0.5))));
  const std::string mp3 = dir + "/song/s.mp3";
  if (!ProgramOnPath("lame")) GTEST_SKIP() << "lame is not installed";
  ASSERT_EQ(RunProcess({"lame", "--quiet", wav, mp3}), 0);
  // An MP3 frame starts with a run of set bits, which this repeated byte never contains.
  test::WriteBytes(dir + "/song/bad.mp3", std::string(4000, '\x55'));
  struct Case {
    const char* name;
    std::string path;
    bool plays;  // else the silent track, with the WAV loader's message for the decoder's file
  };
  for (Case c :
       {Case{"decoded and loaded", mp3, true}, Case{"not MP3", dir + "/song/bad.mp3", false}}) {
    SCOPED_TRACE(c.name);
    platform.messageBoxes.clear();
    in.musicPath = c.path;
    ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
    EXPECT_EQ(audio.musicKind, kMusicMp3);
    WaitForBackgroundDecode(audio);
    ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
    EXPECT_FALSE(FileExists(c.path + ".wav")) << "the decoder's WAV is deleted once loaded";
    EXPECT_NE(audio.musicDevice, 0u);
    if (c.plays) {
      EXPECT_EQ(audio.music.format.samplesPerSec, 44100u);
      // Not an exact length, because MP3 encoding pads the sound to whole frames.
      EXPECT_GE(MusicLengthMs(audio), 500);
      ExpectNoMessages();
    } else {
      ASSERT_EQ(platform.messageBoxes.size(), 1u);
      EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kCannotOpenWave);
      EXPECT_EQ(platform.messageBoxes[0].caption,
                std::filesystem::absolute(c.path).string() + ".wav");
      EXPECT_EQ(audio.music.format.bitsPerSample, 8) << "the chart plays against silence";
    }
    ReleaseMusic(audio, false);
  }
}

TEST_F(MusicFixture, Mp3DecoderChoiceAndAbsence) {
  const std::string mp3 = dir + "/song/s.mp3";
  test::WriteBytes(mp3, "not really");
  in.musicPath = mp3;
  {
    // Hides a lame installed on the machine. The block ends before the script below runs, because
    // that script needs the real PATH to find cp.
    PathGuard noPath("/nonexistent");
    EXPECT_EQ(FindMp3Decoder(in.programDirectory), "");
    // With no decoder there is nothing to wait for: one call already gives the silent track.
    ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kDecoderMissing);
    EXPECT_EQ(platform.messageBoxes[0].caption, in.programDirectory + "/snd/lame");
    EXPECT_EQ(audio.music.format.bitsPerSample, 8) << "the song plays against silence";
    ReleaseMusic(audio, false);
  }
  // The program's own decoder comes first; it gets the input and output as separate
  // arguments, so a path with quotes or spaces stays one argument.
  const std::string fixture = dir + "/decoded.wav";
  test::WriteBytes(fixture, test::BuildWav({}, test::Samples16({7, 7, 7, 7})));
  const std::string own = in.programDirectory + "/snd/lame";
  // Stands in for the decoder: it fails unless the three options come first, then ignores the
  // input, $4, and copies the fixture to the output, $5. The fixture's samples in the music buffer
  // therefore prove that this program ran and got its arguments whole.
  test::WriteBytes(own,
                   "#!/bin/sh\n[ \"$1 $2 $3\" = \"--quiet --mp3input --decode\" ] || exit 1\n"
                   "cp '" +
                       fixture + "' \"$5\"\n");
  chmod(own.c_str(), 0755);
  const std::string odd = dir + "/song/it's \"odd\".mp3";
  test::WriteBytes(odd, "x");
  in.musicPath = odd;
  platform.messageBoxes.clear();
  EXPECT_EQ(FindMp3Decoder(in.programDirectory), own);
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  WaitForBackgroundDecode(audio);
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  EXPECT_EQ(MusicBytes(), (std::vector<uint8_t>{7, 0, 7, 0, 7, 0, 7, 0}));
  ExpectNoMessages();
}

TEST_F(MusicFixture, NoMemoryForTheSong) {
  in.musicPath = "";
  in.lastNoteTime = 100000;
  // The silent track would need 102 s * 22050 = 2249100 bytes.
  audio.heap.limitBytes = 1000;
  EXPECT_EQ(loadMusic(platform, audio, in, false), -1);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kNoMemory);
  audio.heap.limitBytes = uint64_t{1} << 32;
  // Memory is plentiful again, so now the failure comes from opening the device, and it has its
  // own message.
  out.openError = kWaveNoMemory;
  platform.messageBoxes.clear();
  EXPECT_EQ(loadMusic(platform, audio, in, false), -1);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kDeviceOpenFailed);
  // A stream whose buffers the heap cannot give.
  out.openError = kWaveOk;
  ReleaseMusic(audio, false);
  in.musicPath = dir + "/song/s.ogg";
  test::EncodeOgg(in.musicPath, 2, 44100, test::Tone(2, 44100, 0.2));
  in.wavBufferSize = 16;
  ASSERT_EQ(loadMusic(platform, audio, in, false), 0);
  // Set only after loading, and relative to what is in use: the 1000 bytes left are too few for
  // stream buffers, which are 8192 bytes at this setting.
  audio.heap.limitBytes = audio.heap.usedBytes + 1000;
  platform.messageBoxes.clear();
  std::atomic<int> started{1}, finished{0};
  EXPECT_EQ(StartStreaming(platform, audio, in, 0, started, finished), -1);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, audio_text::kNoMemory);
  EXPECT_EQ(platform.messageBoxes[0].caption, in.musicPath);
}

// Lengths in ms come from file and chart values: damaged ones saturate instead of wrapping to
// a negative length that would end the song at once.
TEST(MusicLength, SaturatesOnDamagedValues) {
  struct Case {
    const char* name;
    uint32_t bytes, bytesPerSecond;
    int32_t ms;
  };
  // 3000000 bytes at 1 byte per second are 3000000000 ms, above INT32_MAX; cut to 32 bits that
  // would be -1294967296. A rate of 0 must give 0 rather than a division by zero.
  for (const Case& c :
       {Case{"one second", 88200, 88200, 1000}, Case{"one byte per second", 3000000, 1, INT32_MAX},
        Case{"no rate", 100, 0, 0}}) {
    SCOPED_TRACE(c.name);
    AudioState audio;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(HeapTake(audio.heap, bytes, c.bytes));
    AttachBytes(audio.music, std::move(bytes), kOwnsDevice);
    audio.music.format.avgBytesPerSec = c.bytesPerSecond;
    EXPECT_EQ(MusicLengthMs(audio), c.ms);
  }
  AudioInputs in;
  in.lastNoteTime = 8000;
  // The last note plus the same two seconds the silent track gets.
  EXPECT_EQ(ChartLengthMs(in), 10000);
  in.lastNoteTime = INT32_MAX;
  // Adding 2000 ms already passes INT32_MAX, and the factor multiplies the sum by four.
  in.factor = 4.0;
  EXPECT_EQ(ChartLengthMs(in), INT32_MAX);
}

}  // namespace
}  // namespace kb
