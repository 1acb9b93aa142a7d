#include "settings/options.h"

#include "platform/encoding.h"
#include "platform/ini.h"
#include "settings_fixture.h"

namespace kb {
namespace {

class OptionsTest : public ProgramDirTest {
 protected:
  void Load() { LoadOptions(dir_, options_, keys_); }
  std::string Value(const char* key) {
    return GetPrivateProfileString("options", key, "<absent>", 256, dir_ + "/config.ini");
  }
  size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  Options options_;
  KeyAssignment keys_;
};

// A file the program accepts without rebuilding: every key present and none "missing".
const char kComplete[] =
    "[options]\r\nFramerate=60\r\nPlaymode=1\r\nAutostart=0\r\nWindowmode=0\r\nShowscore=1\r\n"
    "Notedist=1\r\nJudgeLevel=2\r\nShowResult=1\r\nWindowWidth=640\r\nWavBufferSize=100\r\n"
    "KeyAction=0\r\nPlayspeed=1\r\nSongSelect=1\r\nSearchAllDirectory=0\r\n"
    "JudgeRangeGreat=30\r\nJudgeRangeGood=80\r\nJudgeRangeBad=\r\nSelectFontName=\r\n"
    "Language=english\r\nPlaySongDemo=1\r\nFullScreen=0\r\nNoteBound=1\r\nSortMode=2\r\n"
    "UseOpenGL=0\r\n;my own note\r\n";

TEST_F(OptionsTest, OnlyFramerateRebuildsWithEveryKeyAndExplanations) {
  Write("config.ini", "[options]\nFramerate=60\n");
  Load();
  EXPECT_EQ(options_.Framerate, 60u);
  EXPECT_EQ(options_.WavBufferSize, 0);  // the file existed: no first-run streaming buffer
  const std::string text = Read("config.ini");
  EXPECT_EQ(
      text.rfind("[options]\r\nFramerate=60\r\nPlaymode=0\r\nAutostart=0\r\nWindowmode=0\r\n"
                 "Showscore=0\r\nNotedist=0\r\nJudgeLevel=0\r\nShowResult=0\r\nWindowWidth=512\r\n"
                 "WavBufferSize=0\r\nKeyAction=0\r\nPlayspeed=1.000000\r\nSongSelect=0\r\n"
                 "SearchAllDirectory=0\r\nJudgeRangeGreat=\r\nJudgeRangeGood=\r\nJudgeRangeBad=\r\n"
                 "SelectFontName=\r\nLanguage=japanese\r\nPlaySongDemo=0\r\nFullScreen=0\r\n"
                 "NoteBound=1\r\nSortMode=0\r\n\r\n;Framerate=",
                 0),
      0u);
  // The explanations are CP932 bytes, in order, each after a line break.
  const std::string last =
      "\r\n" + Utf8ToCp932(
                   ";SortMode=に起動時の選曲画面のファイルのソート方法を指定（0:ファイル名順、1:"
                   "レベル順、2:曲名順）");
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_NE(text.find("\r\n;PlaySpeed=\x82\xcc\x92\x6c"), std::string::npos);  // "の値"
  EXPECT_EQ(Count(text, "\r\n;"), 23u);
  EXPECT_EQ(Count(text, "?"), 0u);  // every explanation character has a CP932 form
}

TEST_F(OptionsTest, CompleteFileIsUpdatedInPlace) {
  Write("config.ini", kComplete);
  Load();
  const std::string text = Read("config.ini");
  EXPECT_NE(text.find(";my own note"), std::string::npos);
  EXPECT_EQ(Count(text, ";Framerate="), 0u);
  EXPECT_EQ(options_.JudgeRangeGreat, 30);
  EXPECT_EQ(options_.JudgeRangeBad, 5000);  // empty Bad range is unset but not "missing"
  EXPECT_EQ(options_.Language, "english");
  EXPECT_TRUE(options_.useOpenGLPresent);
  EXPECT_EQ(options_.SortMode, 2);
  EXPECT_EQ(Value("Playspeed"), "1.000000");
}

TEST_F(OptionsTest, LimitsAndWrittenForms) {
  struct Case {
    const char* key;
    const char* value;
    const char* written;
  } cases[] = {
      {"JudgeRangeGreat", "1500", "1000"},
      {"JudgeRangeGreat", "4999", "1000"},
      {"JudgeRangeGreat", "1000", "1000"},
      {"JudgeRangeGreat", "7000", ""},
      {"Playspeed", "2", "2.000000"},
      {"Playspeed", "10", "4.000000"},
      {"Playspeed", "0", "0.250000"},
      {"Playspeed", "0.1", "0.250000"},
      {"Playspeed", "abc", "1.000000"},
      {"Playspeed", "nan", "1.000000"},
      {"WindowWidth", "100", "256"},
      {"WindowWidth", "0", "512"},
      {"WindowWidth", "1024", "1024"},
      {"Windowmode", "3", "0"},
      {"Windowmode", "-1", "0"},
      {"Notedist", "2", "2"},
      {"JudgeLevel", "10", "0"},
      {"JudgeLevel", "9", "9"},
      {"NoteBound", "7", "1"},
      {"NoteBound", "0", "0"},
      {"SortMode", "3", "0"},
      {"SearchAllDirectory", "2", "0"},
      {"Framerate", "0", "120"},
      {"Framerate", "1234567890", "1234567890"},
      {"WavBufferSize", "-5", "-5"},
      {"SongSelect", "3", "0"},
  };
  for (const Case& c : cases) {
    Write("config.ini", kComplete);
    ASSERT_TRUE(WritePrivateProfileString("options", c.key, c.value, dir_ + "/config.ini"));
    Load();
    EXPECT_EQ(Value(c.key), c.written) << c.key << "=" << c.value;
  }
}

TEST_F(OptionsTest, PlaySpeedFactor) {
  struct Case {
    const char* value;
    double factor;
  } cases[] = {{"2", 0.5}, {"10", 0.25}, {"0", 4.0}, {"0.5", 2.0}, {"", 1.0}, {"x", 1.0}};
  for (const Case& c : cases) {
    Write("config.ini", kComplete);
    WritePrivateProfileString("options", "Playspeed", c.value, dir_ + "/config.ini");
    Load();
    EXPECT_DOUBLE_EQ(options_.playSpeedFactor, c.factor) << c.value;
  }
}

TEST_F(OptionsTest, WindowmodeRuleAppliesAfterWriting) {
  Write("config.ini", kComplete);
  WritePrivateProfileString("options", "SongSelect", "2", dir_ + "/config.ini");
  WritePrivateProfileString("options", "ShowResult", "2", dir_ + "/config.ini");
  Load();
  EXPECT_EQ(options_.SongSelect, 1);
  EXPECT_EQ(options_.ShowResult, 1);
  EXPECT_EQ(Value("SongSelect"), "2");
  EXPECT_EQ(Value("ShowResult"), "2");
  WritePrivateProfileString("options", "Windowmode", "2", dir_ + "/config.ini");
  Load();
  EXPECT_EQ(options_.SongSelect, 2);
  EXPECT_EQ(options_.ShowResult, 2);
}

TEST_F(OptionsTest, FirstRunStartsWindowedWithStreamingBuffer) {
  Load();
  EXPECT_EQ(options_.FullScreen, 0);
  EXPECT_EQ(options_.WavBufferSize, 2000);
  EXPECT_EQ(options_.Playmode, 0);  // autoplay
  EXPECT_EQ(options_.WindowWidth, 512);
  EXPECT_EQ(Value("WavBufferSize"), "2000");
  EXPECT_EQ(Value("FullScreen"), "0");
  // The first file keeps the built-in empty language name; the language file read is still
  // the one an empty name stands for.
  EXPECT_EQ(Value("Language"), "");
  EXPECT_EQ(options_.Language, "japanese");
  // Unset judge ranges are written empty, which reads back as missing: the next start
  // rebuilds the file again, keeping the values and a single set of explanations.
  Load();
  EXPECT_EQ(options_.WavBufferSize, 2000);
  EXPECT_EQ(Count(Read("config.ini"), ";Framerate="), 1u);
}

TEST_F(OptionsTest, DamagedFilesGiveDefaultsSilently) {
  std::string nul("[options]\nFramerate=60\n", 23);
  nul[9] = '\0';
  std::string longLine = "[options]\nFramerate=" + std::string(10 << 20, '7') + "\n";
  const std::string cases[] = {std::string("\x7f"
                                           "ELF\x02\x01\x01\x00\xff\xfe garbage",
                                           18),
                               nul, longLine, "Framerate=60\n[options]\n", ""};
  for (const std::string& content : cases) {
    Write("config.ini", content);
    Load();
    EXPECT_EQ(Read("config.ini").rfind("[options]\r\nFramerate=", 0), 0u);
    EXPECT_EQ(options_.Windowmode, 0);
    EXPECT_EQ(options_.WindowWidth, 512);
  }
}

TEST_F(OptionsTest, UnwritableProgramDirectoryStillLoads) {
  const std::string missing = dir_ + "/not/there";
  LoadOptions(missing, options_, keys_);
  EXPECT_EQ(options_.Framerate, 120u);
  EXPECT_EQ(keys_.R_KaP2, 188);
  EXPECT_FALSE(FileExists(missing + "/config.ini"));
}

TEST_F(OptionsTest, KeyFileDefaultsAndReading) {
  Write("config.ini", kComplete);
  Load();
  EXPECT_EQ(Read("keyconf.ini"),
            "[KeyAssignment]\r\nL_KaP1=68\r\nL_DongP1=70\r\nR_DongP1=74\r\nR_KaP1=75\r\n"
            "L_KaP2=67\r\nL_DongP2=86\r\nR_DongP2=77\r\nR_KaP2=188\r\n");
  Write("keyconf.ini", "[KeyAssignment]\nL_DongP1=32\nr_kap2=190\n");
  Load();
  EXPECT_EQ(keys_.L_DongP1, 32);
  EXPECT_EQ(keys_.R_KaP2, 190);
  EXPECT_EQ(keys_.L_KaP1, 68);
  EXPECT_EQ(GetPrivateProfileInt("KeyAssignment", "L_KaP1", 0, dir_ + "/keyconf.ini"), 68);
}

TEST_F(OptionsTest, SortModeAtExit) {
  Write("config.ini", kComplete);
  WriteSortMode(dir_, 1);
  EXPECT_EQ(Value("SortMode"), "1");
  EXPECT_NE(Read("config.ini").find(";my own note"), std::string::npos);
}

}  // namespace
}  // namespace kb
