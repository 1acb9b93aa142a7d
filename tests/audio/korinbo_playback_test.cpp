// The game itself plays a chart's song: with Autostart 1 and ShowResult 0 the program loads
// the WAVE: file, plays it after the pre-roll and exits when it has finished. SDL's disk
// driver captures the output, which must hold the decoded song sample for sample.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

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
        << "TITLE:Play\r\nBPM:120\r\nWAVE:" << c.file
        << "\r\nOFFSET:0\r\nCOURSE:Oni\r\nLEVEL:1\r\n#START\r\n1111,\r\n1111,\r\n#END\r\n";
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
    // The song follows the pre-roll of 2000 chart ms (and the program's start-up).
    EXPECT_GE(first / 2 / 44.1, 2000.0 / c.playSpeed - 50);
    ASSERT_GE(out.size(), first + expect.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < expect.size(); ++i) mismatches += out[first + i] != expect[i];
    EXPECT_EQ(mismatches, 0u) << "of " << expect.size();
    EXPECT_FALSE(fs::exists(dir + "/song/tmpsng")) << "the program deletes its cache at exit";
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

}  // namespace
}  // namespace kb
