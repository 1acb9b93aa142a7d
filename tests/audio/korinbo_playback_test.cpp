// The game itself plays a chart's song: with Autostart 1 and ShowResult 0 the program loads
// the WAVE: file, plays it after the pre-roll and exits when it has finished. SDL's disk
// driver captures the output, which must hold the decoded song sample for sample.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "audio/wav_loader.h"
#include "ogg_fixture.h"
#include "platform/process.h"
#include "wav_fixture.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

std::vector<uint8_t> WavData(const std::string& path) {
  std::vector<uint8_t> image = ReadAll(path);
  WavLayout w = ParseWav(image, 1.0);
  return std::vector<uint8_t>(image.begin() + w.dataOffset,
                              image.begin() + w.dataOffset + w.dataLength);
}

TEST(KorinboPlayback, PlaysTheSongAgainstTheChartAndExits) {
  const std::string program = std::string(KB_PROGRAM_DIR) + "/korinbo";
  if (!fs::exists(program)) GTEST_SKIP() << "the game is not built";
  const std::string dir = test::ScratchDir("korinbo");
  fs::copy(KB_PROGRAM_DIR, dir + "/prog", fs::copy_options::recursive);
  fs::create_directories(dir + "/song");
  std::vector<int16_t> tone = test::Tone(2, 44100, 3.0);
  for (int16_t& v : tone) v = static_cast<int16_t>(v / 2 + 700);  // never 0 at the start
  test::WriteBytes(dir + "/song/song.wav", test::BuildWav({}, test::Samples16(tone)));
  test::EncodeOgg(dir + "/song/song.ogg", 2, 44100, tone);
  const bool haveLame = ProgramOnPath("lame");
  std::vector<uint8_t> mp3Ref;
  if (haveLame) {
    ASSERT_EQ(RunProcess({"lame", "--quiet", dir + "/song/song.wav", dir + "/song/song.mp3"}), 0);
    ASSERT_EQ(RunProcess({"lame", "--quiet", "--decode", dir + "/song/song.mp3", dir + "/ref.wav"}),
              0);
    mp3Ref = WavData(dir + "/ref.wav");
  }
  struct Case {
    const char* name;
    const char* file;
    int wavBufferSize;
    int playSpeed;
    std::vector<uint8_t> reference;
  };
  std::vector<Case> cases = {
      {"WAV", "song.wav", 0, 1, WavData(dir + "/song/song.wav")},
      {"Ogg decoded whole", "song.ogg", 0, 1, test::DecodeOggReference(dir + "/song/song.ogg")},
      {"Ogg streamed", "song.ogg", 256, 1, test::DecodeOggReference(dir + "/song/song.ogg")},
      {"WAV at play speed 2", "song.wav", 0, 2, WavData(dir + "/song/song.wav")},
  };
  if (haveLame) cases.push_back({"MP3", "song.mp3", 0, 1, mp3Ref});
  double normalSeconds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir + "/prog/config.ini", std::ios::binary)
        << "[options]\r\nAutostart=1\r\nShowResult=0\r\nPlaymode=0\r\nSongSelect=0\r\n"
        << "WavBufferSize=" << c.wavBufferSize << "\r\nPlayspeed=" << c.playSpeed << "\r\n";
    std::ofstream(dir + "/song/chart.kba", std::ios::binary)
        << "TITLE:Play\r\nBPM:120\r\nWAVE:"
        << c.file
        // Rests only: autoplay's drum sounds would mix into the song compared below.
        << "\r\nOFFSET:0\r\nCOURSE:Oni\r\nLEVEL:1\r\n#START\r\n0000,\r\n0000,\r\n#END\r\n";
    const std::string capture = dir + "/out.raw";
    fs::remove(capture);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // The program directory holds no skin pictures: the skin's message must not wait for a
    // click in a dialog.
    setenv("KORINBO_NO_DIALOGS", "1", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProcess({dir + "/prog/korinbo", dir + "/song/chart.kba"}), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<uint8_t> raw = ReadAll(capture);
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    std::vector<int16_t> expect;
    for (size_t at = 0; at + 4 <= c.reference.size(); at += 4 * c.playSpeed) {
      expect.push_back(static_cast<int16_t>(c.reference[at] | (c.reference[at + 1] << 8)));
      expect.push_back(static_cast<int16_t>(c.reference[at + 2] | (c.reference[at + 3] << 8)));
    }
    size_t first = 0;
    while (first < out.size() && out[first] == 0) ++first;
    first -= first % 2;
    // The song follows the pre-roll of 2000 chart ms (and the program's start-up). The disk
    // driver writes a buffer per wake-up of its thread, so on a loaded machine fewer silent
    // buffers than the pre-roll's length may come first; a song without one starts at 0.
    EXPECT_GE(first / 2 / 44.1, 0.8 * 2000.0 / c.playSpeed);
    ASSERT_GE(out.size(), first + expect.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < expect.size(); ++i) mismatches += out[first + i] != expect[i];
    EXPECT_EQ(mismatches, 0u) << "of " << expect.size();
    EXPECT_FALSE(fs::exists(dir + "/song/tmpsng")) << "nothing is kept beside the chart";
    EXPECT_TRUE(!fs::exists(dir + "/prog/cache") || fs::is_empty(dir + "/prog/cache"))
        << "the program deletes its cache at exit";
    if (c.playSpeed == 1 && normalSeconds == 0) normalSeconds = seconds;
    // The program's start-up and the wipes take the same time at both speeds and vary with
    // the machine's load, so only a song that did not speed up is told apart here.
    if (c.playSpeed == 2) {
      EXPECT_LT(seconds, normalSeconds * 0.8) << "faster than at speed 1";
    }
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Music that cannot be opened, decoded or played: with the autoplay settings the program plays
// the chart against the timer and exits by itself once the chart is over, saying what it could
// not play. The chart spans the 2 s pre-roll, its notes to 3.5 s and 2 s after the last.
struct BrokenSong {
  const char* name;
  const char* file;
  int wavBufferSize;
  std::function<void(const std::string& path)> write;
  const char* named;  // what a message on stderr names
};

void PrintTo(const BrokenSong& c, std::ostream* os) {
  *os << c.name;
}

std::string WavOf(uint16_t channels, uint16_t bits, uint32_t rate, double seconds) {
  test::WavSpec s;
  s.channels = channels;
  s.bits = bits;
  s.rate = rate;
  return test::BuildWav(s, test::Samples16(test::Tone(std::max<int>(1, channels), 22050, seconds)));
}

std::vector<BrokenSong> BrokenSongs() {
  auto wav = [](uint16_t channels, uint16_t bits, uint32_t rate) {
    return
        [=](const std::string& path) { test::WriteBytes(path, WavOf(channels, bits, rate, 3.0)); };
  };
  auto ogg = [](int damage) {
    return [=](const std::string& path) {
      if (damage == 1) {
        std::string random(6000, '\0');
        for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919) >> 3);
        test::WriteBytes(path, random);
        return;
      }
      test::EncodeOgg(path, 2, 22050, test::Tone(2, 22050, 3.0));
      if (damage == 2) test::KeepOggHeadersOnly(path);
      if (damage == 3) test::CorruptOggPage(path, 1);
    };
  };
  auto bytes = [](std::string content) {
    return [=](const std::string& path) { test::WriteBytes(path, content); };
  };
  return {
      {"WavNoChannels", "song.wav", 0, wav(0, 16, 22050), "song.wav"},
      {"Wav7Bits", "song.wav", 0, wav(2, 7, 22050), "song.wav"},
      {"Wav12Bits", "song.wav", 0, wav(2, 12, 22050), "song.wav"},
      {"WavRate0", "song.wav", 0, wav(2, 16, 0), "song.wav"},
      {"WavRate10M", "song.wav", 0, wav(2, 16, 10'000'000), "song.wav"},
      {"WavNoData", "song.wav", 0, bytes(test::BuildWav({}, "")), "song.wav"},
      {"OggRandomWhole", "song.ogg", 0, ogg(1), "song.ogg"},
      {"OggRandomStreamed", "song.ogg", 2000, ogg(1), "song.ogg"},
      {"OggHeadersOnlyWhole", "song.ogg", 0, ogg(2), "song.ogg"},
      {"OggHeadersOnlyStreamed", "song.ogg", 2000, ogg(2), "song.ogg"},
      {"OggBadSecondPageWhole", "song.ogg", 0, ogg(3), "song.ogg"},
      {"OggBadSecondPageStreamed", "song.ogg", 2000, ogg(3), "song.ogg"},
      {"Mp3Empty", "song.mp3", 0, bytes(""), "song.mp3"},
      {"Mp3DecoderFails", "song.mp3", 0, bytes(std::string(4000, 'x')), "song.mp3"},
  };
}

class KorinboBrokenSong : public ::testing::TestWithParam<BrokenSong> {};

TEST_P(KorinboBrokenSong, PlaysTheChartAgainstTheTimerAndExits) {
  const BrokenSong& c = GetParam();
  const std::string program = std::string(KB_PROGRAM_DIR) + "/korinbo";
  if (!fs::exists(program)) GTEST_SKIP() << "the game is not built";
  const std::string dir = test::ScratchDir(std::string("korinbo_") + c.name);
  fs::copy(KB_PROGRAM_DIR, dir + "/prog", fs::copy_options::recursive);
  // The MP3 decoder in the program's place exits with an error and writes nothing.
  test::WriteBytes(dir + "/prog/snd/lame", "#!/bin/sh\nexit 3\n");
  chmod((dir + "/prog/snd/lame").c_str(), 0755);
  fs::create_directories(dir + "/song");
  c.write(dir + "/song/" + c.file);
  std::ofstream(dir + "/prog/config.ini", std::ios::binary)
      << "[options]\r\nAutostart=1\r\nShowResult=0\r\nPlaymode=0\r\nSongSelect=0\r\n"
      << "WavBufferSize=" << c.wavBufferSize << "\r\n";
  std::ofstream(dir + "/song/chart.kba", std::ios::binary)
      << "TITLE:Broken\r\nBPM:120\r\nWAVE:" << c.file
      << "\r\nOFFSET:0\r\nCOURSE:Oni\r\nLEVEL:1\r\n#START\r\n1111,\r\n1111,\r\n#END\r\n";
  const double chartSeconds = 2.0 + 3.5 + 2.0;
  const std::string errors = dir + "/stderr.txt";
  // Its messages go to stderr only: with a display (the real-window tests' X server) a modal
  // dialog would wait for an OK nobody gives.
  setenv("KORINBO_NO_DIALOGS", "1", 1);
  const auto start = std::chrono::steady_clock::now();
  // A program that hangs is stopped well past the limit, so the test fails instead of waiting.
  const std::optional<int> rc =
      RunProcess({"sh", "-c", "exec timeout 60 \"$0\" \"$1\" 2>\"$2\"", dir + "/prog/korinbo",
                  dir + "/song/chart.kba", errors});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(rc, 0);
  // The slack covers a sanitized start-up on a loaded machine; a program that waits on music
  // that never plays runs into the 60-second stop.
  EXPECT_LT(seconds, chartSeconds + 12) << "exits once the chart is over";
  EXPECT_GT(seconds, 3.5 + 2.0) << "the chart plays to its end";
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(c.named), std::string::npos) << "stderr: " << text.str();
  fs::remove_all(dir);
}

// A WindowWidth no display holds: the program still starts (at the widest window that fits),
// says so naming WindowWidth, plays and exits; config.ini keeps the value for the user to mend.
TEST(KorinboWindow, TooWideAWindowStillStarts) {
  const std::string program = std::string(KB_PROGRAM_DIR) + "/korinbo";
  if (!fs::exists(program)) GTEST_SKIP() << "the game is not built";
  const std::string dir = test::ScratchDir("korinbo_wide");
  fs::copy(KB_PROGRAM_DIR, dir + "/prog", fs::copy_options::recursive);
  std::ofstream(dir + "/prog/config.ini", std::ios::binary)
      << "[options]\r\nAutostart=1\r\nShowResult=0\r\nPlaymode=0\r\nWindowWidth=99999999\r\n";
  test::WriteBytes(dir + "/chart.kba", "TITLE:Wide\r\nBPM:240\r\n#START\r\n1,\r\n#END\r\n");
  const std::string errors = dir + "/stderr.txt";
  setenv("KORINBO_NO_DIALOGS", "1", 1);  // the message goes to stderr, no dialog waits
  for (int run = 0; run < 2; ++run) {    // and again: the next start is not refused either
    SCOPED_TRACE(run);
    EXPECT_EQ(RunProcess({"sh", "-c", "exec timeout 60 \"$0\" \"$1\" 2>\"$2\"",
                          dir + "/prog/korinbo", dir + "/chart.kba", errors}),
              0);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("WindowWidth"), std::string::npos) << text.str();
    std::ifstream config(dir + "/prog/config.ini", std::ios::binary);
    std::stringstream settings;
    settings << config.rdbuf();
    EXPECT_NE(settings.str().find("WindowWidth=99999999"), std::string::npos);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(BrokenInputs, KorinboBrokenSong, ::testing::ValuesIn(BrokenSongs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kb
