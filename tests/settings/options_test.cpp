/*
 * Runs LoadOptions on config.ini and keyconf.ini files in a test directory and checks both of its
 * results: the values in options_ and keys_, and the bytes it writes back. A config.ini that lacks
 * a needed key is rebuilt from the known keys and ends in the explanations; a complete one is
 * updated in place and keeps its other lines. Tests about a single value therefore start from
 * kComplete and change one key. keyconf.ini is not rebuilt that way: missing keys are added and
 * the rest of the file stays.
 */
#include "settings/options.h"

#include <cstdio>

#include "platform/encoding.h"
#include "platform/ini.h"
#include "settings_fixture.h"

namespace kb {
namespace {

class OptionsTest : public ProgramDirTest {
 protected:
  // One call handles both files. options_ and keys_ are not reset in between, so a second Load in
  // a test starts from the values of the first.
  void Load() { LoadOptions(dir_, options_, keys_); }
  // Reads the file as it stands now, not options_. The default "<absent>" tells a key that isn't
  // there from one with nothing after its "=", which reads as "".
  std::string Value(const char* key) {
    return GetPrivateProfileString("options", key, "<absent>", 256, dir_ + "/config.ini");
  }
  // The search goes on one byte after each match, so overlapping matches count too: "aa" is found
  // twice in "aaa".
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
  // rfind with position 0 can match only at the start, so a result of 0 means the file begins with
  // this text. The blank line before ";Framerate=" comes from two breaks: the one that ends
  // SortMode=0 and the one that goes before each explanation.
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
  // Comparing the tail also shows that no line break follows the last explanation.
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_NE(text.find("\r\n;PlaySpeed=\x82\xcc\x92\x6c"), std::string::npos);  // "の値"
  // One explanation for each of the 23 keys written above.
  EXPECT_EQ(Count(text, "\r\n;"), 23u);
  EXPECT_EQ(Count(text, "?"), 0u);  // every explanation character has a CP932 form
}

// The explanation lines that end a rebuilt config.ini, each after a line break, in CP932.
std::string ExplanationBlock() {
  // Neighbouring literals join, so an entry ends at its comma, not at the end of a source line:
  // the first entry is ";Framerate=" and the two pieces after it. A lost comma would merge two
  // explanations and drop the break between them. The order here is the order in the file.
  const char* lines[] = {
      ";Framerate="
      "の値にフレームレートを入力（最低でも30、60以上を推奨）（大きくするほど重くなるが、"
      "正確に演奏されると思われ）（F1キーで切り替え可）",
      ";Playmode=の値を1にすると実際にプレイ可能（FJでドン, DKでカツ）",
      ";Autostart=の値を1にすると読み込み終了後自動的に再生を開始",
      ";Windowmode=の値を1にすると枠無しウィンドウで起動する（ウィンドウをドラッグで移動可能）（Esc"
      "キーで終了）、2にすると512*384のウィンドウを表示（強制的にShowScore=1の扱いになります）",
      ";Showscore="
      "の値を1にするとノルマゲージやスコアを表示する（スコアは譜面データに応じて自動計算）",
      ";Notedist=の値を1にするとACに近い形式で表示（16分がちょっと重なる、コンボ数を左に表示）、2に"
      "するとさらにACに近い割合に",
      ";JudgeLevel=の値を大きくすると判定が甘くなる（デフォルトは0、最大9）（JudgeRangeに指定がある"
      "場合はそちらを優先）",
      ";ShowResult=の値を1にすると曲終了後に良可不可の数を表示する（自動で終了しません）、2にすると"
      "プレイ画面とは別にリザルト画面を表示（Windowmode=2のときのみ）",
      ";WindowWidth=の値にウィンドウの横幅を入力（デフォルトは512、それ以外の値を入れると表示が拡大"
      "縮小されます）（縦幅は横幅に合わせて変動）",
      ";WavBufferSize="
      "の値にOggデコード時のバッファサイズを入力（KB）（0以下の値にすると曲の再生前に"
      "一括デコード）",
      ";KeyAction=の値を1にするとウィンドウがノンアクティブ時にもキー入力を受け付ける（F2キーで切り"
      "替え可）",
      ";PlaySpeed=の値を1以外にすると曲の再生速度が変わる（0.25～4）",
      ";SongSelect=の値を1にすると曲選択画面表示（2にすると縦書き表示）",
      ";SearchAllDirectory=の値を1にするとフォルダを無制限に検索（0だとgenre.iniから2階層まで）",
      ";JudgeRangeGreat=に良判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）",
      ";JudgeRangeGood=に可判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）",
      ";JudgeRangeBad=に不可判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）",
      ";SelectFontName=に主に選曲画面で使用するフォント名を指定（省略するとデフォルト）",
      ";Language=に言語ファイルのファイル名を指定（省略すると日本語）",
      ";PlaySongDemo=の値を1にすると選曲画面（SongSelect=1）で曲のデモ（wavまたはoggのみ）と太鼓音"
      "を鳴らす",
      ";FullScreen=の値を1にするとフルスクリーンっぽい画面になる（640*480になるように拡大させるので"
      "画面が粗くなります）",
      ";NoteBound=の値を1にすると音符を叩いたあと魂まで飛んでいく",
      ";SortMode=に起動時の選曲画面のファイルのソート方法を指定（0:ファイル名順、1:レベル順、2:曲名"
      "順）",
  };
  std::string block;
  for (const char* line : lines) block += "\r\n" + Utf8ToCp932(line);
  return block;
}

// The whole written config.ini, byte for byte: rebuilt files end in the explanations, files
// taken as complete keep their own lines.
TEST_F(OptionsTest, WrittenConfigBytes) {
  const std::string complete = kComplete;
  // The complete file as written back: only Playspeed changes its form.
  const std::string completeWritten =
      "[options]\r\nFramerate=60\r\nPlaymode=1\r\nAutostart=0\r\nWindowmode=0\r\nShowscore=1\r\n"
      "Notedist=1\r\nJudgeLevel=2\r\nShowResult=1\r\nWindowWidth=640\r\nWavBufferSize=100\r\n"
      "KeyAction=0\r\nPlayspeed=1.000000\r\nSongSelect=1\r\nSearchAllDirectory=0\r\n"
      "JudgeRangeGreat=30\r\nJudgeRangeGood=80\r\nJudgeRangeBad=\r\nSelectFontName=\r\n"
      "Language=english\r\nPlaySongDemo=1\r\nFullScreen=0\r\nNoteBound=1\r\nSortMode=2\r\n"
      "UseOpenGL=0\r\n;my own note\r\n";
  // Replaces the stretch from "SelectFontName=" up to the break before PlaySongDemo. This works
  // because SelectFontName and Language are neighbours in kComplete. Every key is still there, so
  // the file is updated in place and the 300-byte names come back as 255 bytes.
  const std::string longName = complete.substr(0, complete.find("SelectFontName=")) +
                               "SelectFontName=" + std::string(300, 'F') +
                               "\r\nLanguage=" + std::string(300, 'L') +
                               complete.substr(complete.find("\r\nPlaySongDemo="));
  struct Case {
    const char* name;
    // No file and a useless file are different cases. Without a file, WavBufferSize is written as
    // 2000 and Language stays empty; with a file whose first line isn't the section, they become 0
    // and "japanese".
    bool present;
    std::string input;
    // Whether the explanations are expected depends on missing keys, not on bad values. An empty
    // JudgeRangeGood counts as missing: the file is rebuilt, and UseOpenGL and the user's note are
    // lost. A JudgeRangeGood of 6000 is present but out of range: it is written back empty, the
    // file is updated in place and UseOpenGL=2 survives. An empty JudgeRangeBad, as in kComplete,
    // does not cause a rebuild.
    std::string written;
  } cases[] = {
      {"no file", false, "",
       "[options]\r\nFramerate=120\r\nPlaymode=0\r\nAutostart=0\r\nWindowmode=0\r\nShowscore=0\r\n"
       "Notedist=0\r\nJudgeLevel=0\r\nShowResult=0\r\nWindowWidth=512\r\nWavBufferSize=2000\r\n"
       "KeyAction=0\r\nPlayspeed=1.000000\r\nSongSelect=0\r\nSearchAllDirectory=0\r\n"
       "JudgeRangeGreat=\r\nJudgeRangeGood=\r\nJudgeRangeBad=\r\nSelectFontName=\r\n"
       "Language=\r\nPlaySongDemo=0\r\nFullScreen=0\r\nNoteBound=1\r\nSortMode=0\r\n" +
           ExplanationBlock()},
      {"partial file with strings", true,
       "[options]\nWindowmode=2\nSongSelect=2\nShowResult=2\nLanguage=english\n"
       "SelectFontName=\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\nUseOpenGL=1\n",
       "[options]\r\nFramerate=120\r\nPlaymode=0\r\nAutostart=0\r\nWindowmode=2\r\nShowscore=0\r\n"
       "Notedist=0\r\nJudgeLevel=0\r\nShowResult=2\r\nWindowWidth=512\r\nWavBufferSize=0\r\n"
       "KeyAction=0\r\nPlayspeed=1.000000\r\nSongSelect=2\r\nSearchAllDirectory=0\r\n"
       "JudgeRangeGreat=\r\nJudgeRangeGood=\r\nJudgeRangeBad=\r\n"
       "SelectFontName=\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\r\n"
       "Language=english\r\nPlaySongDemo=0\r\nFullScreen=0\r\nNoteBound=1\r\nSortMode=0\r\n" +
           ExplanationBlock()},
      {"first line not the section", true, "Framerate=60\n[options]\n",
       "[options]\r\nFramerate=120\r\nPlaymode=0\r\nAutostart=0\r\nWindowmode=0\r\nShowscore=0\r\n"
       "Notedist=0\r\nJudgeLevel=0\r\nShowResult=0\r\nWindowWidth=512\r\nWavBufferSize=0\r\n"
       "KeyAction=0\r\nPlayspeed=1.000000\r\nSongSelect=0\r\nSearchAllDirectory=0\r\n"
       "JudgeRangeGreat=\r\nJudgeRangeGood=\r\nJudgeRangeBad=\r\nSelectFontName=\r\n"
       "Language=japanese\r\nPlaySongDemo=0\r\nFullScreen=0\r\nNoteBound=1\r\nSortMode=0\r\n" +
           ExplanationBlock()},
      {"every key, empty Good range", true,
       complete.substr(0, complete.find("JudgeRangeGood=")) +
           "JudgeRangeGood=" + complete.substr(complete.find("\r\nJudgeRangeBad=")),
       "[options]\r\nFramerate=60\r\nPlaymode=1\r\nAutostart=0\r\nWindowmode=0\r\nShowscore=1\r\n"
       "Notedist=1\r\nJudgeLevel=2\r\nShowResult=1\r\nWindowWidth=640\r\nWavBufferSize=100\r\n"
       "KeyAction=0\r\nPlayspeed=1.000000\r\nSongSelect=1\r\nSearchAllDirectory=0\r\n"
       "JudgeRangeGreat=30\r\nJudgeRangeGood=\r\nJudgeRangeBad=\r\nSelectFontName=\r\n"
       "Language=english\r\nPlaySongDemo=1\r\nFullScreen=0\r\nNoteBound=1\r\nSortMode=2\r\n" +
           ExplanationBlock()},
      {"every key", true, complete, completeWritten},
      {"every key out of range", true,
       "[options]\nFramerate=0\nPlaymode=5\nAutostart=-1\nWindowmode=9\nShowscore=3\n"
       "Notedist=4\nJudgeLevel=12\nShowResult=7\nWindowWidth=10\nWavBufferSize=-1\n"
       "KeyAction=3\nPlayspeed=100\nSongSelect=5\nSearchAllDirectory=3\n"
       "JudgeRangeGreat=1500\nJudgeRangeGood=6000\nJudgeRangeBad=-4\nSelectFontName=x\n"
       "Language=y\nPlaySongDemo=3\nFullScreen=5\nNoteBound=9\nSortMode=8\nUseOpenGL=2\n",
       "[options]\r\nFramerate=120\r\nPlaymode=0\r\nAutostart=0\r\nWindowmode=0\r\nShowscore=0\r\n"
       "Notedist=0\r\nJudgeLevel=0\r\nShowResult=0\r\nWindowWidth=256\r\nWavBufferSize=-1\r\n"
       "KeyAction=0\r\nPlayspeed=4.000000\r\nSongSelect=0\r\nSearchAllDirectory=0\r\n"
       "JudgeRangeGreat=1000\r\nJudgeRangeGood=\r\nJudgeRangeBad=\r\nSelectFontName=x\r\n"
       "Language=y\r\nPlaySongDemo=0\r\nFullScreen=0\r\nNoteBound=1\r\nSortMode=0\r\n"
       "UseOpenGL=2\r\n"},
      {"names cut to 255 bytes", true, longName,
       completeWritten.substr(0, completeWritten.find("SelectFontName=")) +
           "SelectFontName=" + std::string(255, 'F') + "\r\nLanguage=" + std::string(255, 'L') +
           completeWritten.substr(completeWritten.find("\r\nPlaySongDemo="))},
  };
  for (const Case& c : cases) {
    // The "no file" case needs the file gone, and no case may see the output of the one before.
    // options_ does carry over, so the cases also show that old values don't leak: "every key"
    // leaves Framerate at 60, and the next case, with Framerate=0, must still write 120.
    std::remove((dir_ + "/config.ini").c_str());
    if (c.present) Write("config.ini", c.input);
    Load();
    EXPECT_EQ(Read("config.ini"), c.written) << c.name;
  }
}

TEST_F(OptionsTest, CompleteFileIsUpdatedInPlace) {
  Write("config.ini", kComplete);
  Load();
  const std::string text = Read("config.ini");
  EXPECT_NE(text.find(";my own note"), std::string::npos);
  // The explanations come with a rebuild, so finding none shows that this file was not rebuilt.
  EXPECT_EQ(Count(text, ";Framerate="), 0u);
  EXPECT_EQ(options_.JudgeRangeGreat, 30);
  EXPECT_EQ(options_.JudgeRangeBad, 5000);  // empty Bad range is unset but not "missing"
  EXPECT_EQ(options_.Language, "english");
  EXPECT_TRUE(options_.useOpenGLPresent);
  EXPECT_EQ(options_.SortMode, 2);
  EXPECT_EQ(Value("Playspeed"), "1.000000");
}

// A start that changes nothing writes nothing: config.ini and keyconf.ini, once settled (the
// first file's empty Language is named at the second start), are left as they are.
TEST_F(OptionsTest, ALaterStartLeavesCompleteFilesUntouched) {
  for (const char* first : {"", "[options]\r\nFramerate=60\r\n", kComplete}) {
    SCOPED_TRACE(first);
    std::remove((dir_ + "/config.ini").c_str());
    // An empty string stands for no file here; nothing is written, and Load has to create it.
    // keyconf.ini is not removed, so later rounds find the one already there.
    if (*first) Write("config.ini", first);
    Load();
    Load();
    const std::string config = Read("config.ini"), keys = Read("keyconf.ini");
    // Equal bytes alone would not show that a file was left alone, since it could be replaced by
    // the same content; the counter shows that. The loads above have already raised it, so only
    // the difference counts. A file with an empty JudgeRangeGood is put together again at each
    // start, but as the result is the same it must not be written.
    const uint64_t replaces = AtomicReplaceCount();
    Load();
    Load();
    EXPECT_EQ(AtomicReplaceCount(), replaces);
    EXPECT_EQ(Read("config.ini"), config);
    EXPECT_EQ(Read("keyconf.ini"), keys);
  }
}

TEST_F(OptionsTest, LimitsAndWrittenForms) {
  struct Case {
    const char* key;
    const char* value;
    // A value meets one of three ends. It is moved to the nearest limit (Playspeed 10 to 4,
    // WindowWidth 100 to 256, JudgeRangeGreat 1500 to 1000), replaced by the default (Windowmode 3
    // to 0, NoteBound 7 to 1, WindowWidth 0 to 512), or kept (WavBufferSize -5). A JudgeRangeGreat
    // as large as 7000 is not limited but becomes unset, which is written as nothing.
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
    // Starting again from the complete file leaves one changed key per case and avoids a rebuild
    // caused by some other key.
    Write("config.ini", kComplete);
    ASSERT_TRUE(WritePrivateProfileString("options", c.key, c.value, dir_ + "/config.ini"));
    Load();
    EXPECT_EQ(Value(c.key), c.written) << c.key << "=" << c.value;
  }
}

TEST_F(OptionsTest, PlaySpeedFactor) {
  struct Case {
    const char* value;
    // The factor is 1 divided by the speed after its limits: 10 is limited to 4 and gives 0.25, 0
    // is raised to 0.25 and gives 4. Empty or unreadable text counts as speed 1.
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
  // kComplete has Windowmode=0, where a SongSelect or ShowResult of 2 is lowered to 1 in memory
  // only. If the rule ran before the write, the file would lose both 2s.
  Load();
  EXPECT_EQ(options_.SongSelect, 1);
  EXPECT_EQ(options_.ShowResult, 1);
  EXPECT_EQ(Value("SongSelect"), "2");
  EXPECT_EQ(Value("ShowResult"), "2");
  // With the 2s still in the file, changing Windowmode alone is enough to bring them into effect
  // at the next load.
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
  // The second start finds the file, where a missing buffer size would give 0; the 2000 comes from
  // the value written by the first start.
  EXPECT_EQ(options_.WavBufferSize, 2000);
  EXPECT_EQ(Count(Read("config.ini"), ";Framerate="), 1u);
}

TEST_F(OptionsTest, DamagedFilesGiveDefaultsSilently) {
  // The length is given so that it can be checked against the index below: byte 9 is the line
  // break after "[options]". With a zero byte there, the heading and the Framerate line are no
  // longer two lines.
  std::string nul("[options]\nFramerate=60\n", 23);
  nul[9] = '\0';
  // About ten million digits, far more than a number or a line buffer would hold.
  std::string longLine = "[options]\nFramerate=" + std::string(10 << 20, '7') + "\n";
  // The literal is split after "\x7f" because the "E" would otherwise be read as another hex
  // digit. The length 18 is needed because the text contains a zero byte, where a plain C string
  // would end.
  const std::string cases[] = {std::string("\x7f"
                                           "ELF\x02\x01\x01\x00\xff\xfe garbage",
                                           18),
                               nul, longLine, "Framerate=60\n[options]\n", ""};
  for (const std::string& content : cases) {
    Write("config.ini", content);
    Load();
    // Only the start is compared; which Framerate each input ends up with is left open.
    EXPECT_EQ(Read("config.ini").rfind("[options]\r\nFramerate=", 0), 0u);
    EXPECT_EQ(options_.Windowmode, 0);
    EXPECT_EQ(options_.WindowWidth, 512);
  }
}

TEST_F(OptionsTest, UnwritableProgramDirectoryStillLoads) {
  // Neither "not" nor "there" exists, so nothing can be read or written. The values must be the
  // first-run defaults, and the load must not create the folders.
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
  // Two of the eight keys, one in lower case: both must be found, and the other six take their
  // defaults.
  Write("keyconf.ini", "[KeyAssignment]\nL_DongP1=32\nr_kap2=190\n");
  Load();
  EXPECT_EQ(keys_.L_DongP1, 32);
  EXPECT_EQ(keys_.R_KaP2, 190);
  EXPECT_EQ(keys_.L_KaP1, 68);
  // The default passed here is 0, so 68 can only come from the file: the load has added the key
  // that was missing.
  EXPECT_EQ(GetPrivateProfileInt("KeyAssignment", "L_KaP1", 0, dir_ + "/keyconf.ini"), 68);
}

// The whole written keyconf.ini, byte for byte: keys found keep their place, the rest follow.
TEST_F(OptionsTest, WrittenKeyBytes) {
  const std::string defaults =
      "[KeyAssignment]\r\nL_KaP1=68\r\nL_DongP1=70\r\nR_DongP1=74\r\nR_KaP1=75\r\n"
      "L_KaP2=67\r\nL_DongP2=86\r\nR_DongP2=77\r\nR_KaP2=188\r\n";
  struct Case {
    const char* name;
    const char* input;  // nullptr: no file
    // Codes are kept in 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. A key found in
    // another case, such as r_kap2, keeps its place but is written with its usual spelling.
    // Comments, other sections and even bytes that are no section at all stay in the file.
    std::string written;
  } cases[] = {
      {"no file", nullptr, defaults},
      {"some keys, any case", "[KeyAssignment]\nL_DongP1=32\nr_kap2=190\n",
       "[KeyAssignment]\r\nL_DongP1=32\r\nR_KaP2=190\r\nL_KaP1=68\r\nR_DongP1=74\r\nR_KaP1=75\r\n"
       "L_KaP2=67\r\nL_DongP2=86\r\nR_DongP2=77\r\n"},
      {"every key and other lines",
       "[KeyAssignment]\nL_KaP1=1\nL_DongP1=2\nR_DongP1=3\nR_KaP1=4\nL_KaP2=5\n"
       "L_DongP2=6\nR_DongP2=7\nR_KaP2=8\n;note\n[Other]\nq=1\n",
       "[KeyAssignment]\r\nL_KaP1=1\r\nL_DongP1=2\r\nR_DongP1=3\r\nR_KaP1=4\r\nL_KaP2=5\r\n"
       "L_DongP2=6\r\nR_DongP2=7\r\nR_KaP2=8\r\n;note\r\n[Other]\r\nq=1\r\n"},
      {"codes wrap to 16 bits, text reads 0, empty is absent",
       "[KeyAssignment]\nL_KaP1=70000\nL_DongP1=-1\nR_DongP1=abc\nR_KaP1=\n",
       "[KeyAssignment]\r\nL_KaP1=4464\r\nL_DongP1=65535\r\nR_DongP1=0\r\nR_KaP1=75\r\n"
       "L_KaP2=67\r\nL_DongP2=86\r\nR_DongP2=77\r\nR_KaP2=188\r\n"},
      {"no section", "garbage\x01\x02", "garbage\x01\x02\r\n" + defaults},
  };
  // keys_ carries over between cases. The case with every key leaves R_KaP1 at 4, and the next
  // one, where it is empty, must still write the default 75.
  for (const Case& c : cases) {
    Write("config.ini", kComplete);
    std::remove((dir_ + "/keyconf.ini").c_str());
    if (c.input) Write("keyconf.ini", c.input);
    Load();
    EXPECT_EQ(Read("keyconf.ini"), c.written) << c.name;
  }
}

TEST_F(OptionsTest, SortModeAtExit) {
  Write("config.ini", kComplete);
  // No Load comes before this: the call works on the file alone. It changes the 2 in kComplete to
  // 1 and must not disturb the other lines.
  WriteSortMode(dir_, 1);
  EXPECT_EQ(Value("SortMode"), "1");
  EXPECT_NE(Read("config.ini").find(";my own note"), std::string::npos);
}

}  // namespace
}  // namespace kb
