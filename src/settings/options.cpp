#include "settings/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace kb {
namespace {

constexpr char kSection[] = "options";

// Lines appended to a rebuilt config.ini, one per key, in this order.
constexpr const char* kExplanations[] = {
    ";Framerate="
    "の値にフレームレートを入力（最低でも30、60以上を推奨）（大きくするほど重くなるが、正確に演奏さ"
    "れると思われ）（F1キーで切り替え可）",
    ";Playmode=の値を1にすると実際にプレイ可能（FJでドン, DKでカツ）",
    ";Autostart=の値を1にすると読み込み終了後自動的に再生を開始",
    ";Windowmode="
    "の値を1にすると枠無しウィンドウで起動する（ウィンドウをドラッグで移動可能）（Escキーで終了）、"
    "2にすると512*384のウィンドウを表示（強制的にShowScore=1の扱いになります）",
    ";Showscore="
    "の値を1にするとノルマゲージやスコアを表示する（スコアは譜面データに応じて自動計算）",
    ";Notedist="
    "の値を1にするとACに近い形式で表示（16分がちょっと重なる、コンボ数を左に表示）、2にするとさらに"
    "ACに近い割合に",
    ";JudgeLevel="
    "の値を大きくすると判定が甘くなる（デフォルトは0、最大9）（JudgeRangeに指定がある場合はそちらを"
    "優先）",
    ";ShowResult="
    "の値を1にすると曲終了後に良可不可の数を表示する（自動で終了しません）、2にするとプレイ画面とは"
    "別にリザルト画面を表示（Windowmode=2のときのみ）",
    ";WindowWidth="
    "の値にウィンドウの横幅を入力（デフォルトは512、それ以外の値を入れると表示が拡大縮小されます）"
    "（縦幅は横幅に合わせて変動）",
    ";WavBufferSize="
    "の値にOggデコード時のバッファサイズを入力（KB）（0以下の値にすると曲の再生前に一括デコード）",
    ";KeyAction="
    "の値を1にするとウィンドウがノンアクティブ時にもキー入力を受け付ける（F2キーで切り替え可）",
    ";PlaySpeed=の値を1以外にすると曲の再生速度が変わる（0.25～4）",
    ";SongSelect=の値を1にすると曲選択画面表示（2にすると縦書き表示）",
    ";SearchAllDirectory=の値を1にするとフォルダを無制限に検索（0だとgenre.iniから2階層まで）",
    ";JudgeRangeGreat=に良判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）",
    ";JudgeRangeGood=に可判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）",
    ";JudgeRangeBad=に不可判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）",
    ";SelectFontName=に主に選曲画面で使用するフォント名を指定（省略するとデフォルト）",
    ";Language=に言語ファイルのファイル名を指定（省略すると日本語）",
    ";PlaySongDemo=の値を1にすると選曲画面（SongSelect="
    "1）で曲のデモ（wavまたはoggのみ）と太鼓音を鳴らす",
    ";FullScreen=の値を1にするとフルスクリーンっぽい画面になる（640*"
    "480になるように拡大させるので画面が粗くなります）",
    ";NoteBound=の値を1にすると音符を叩いたあと魂まで飛んでいく",
    ";SortMode=に起動時の選曲画面のファイルのソート方法を指定（0:ファイル名順、1:レベル順、2:"
    "曲名順）",
};

// Every key as read, before limits; the "missing" values mark an incomplete file.
struct RawOptions {
  int Framerate, Playmode, Autostart, Windowmode, Showscore, Notedist, JudgeLevel, ShowResult;
  int WindowWidth, WavBufferSize, KeyAction, SongSelect, SearchAllDirectory;
  int JudgeRangeGreat, JudgeRangeGood, JudgeRangeBad, UseOpenGL, PlaySongDemo, FullScreen;
  int NoteBound, SortMode;
  std::string Playspeed, SelectFontName, Language;
};

RawOptions ReadRaw(const std::string& path) {
  auto num = [&](const char* key, int def) {
    return GetPrivateProfileInt(kSection, key, def, path);
  };
  auto str = [&](const char* key) { return GetPrivateProfileString(kSection, key, "", 256, path); };
  RawOptions r;
  r.Framerate = num("Framerate", 120);
  r.Playmode = num("Playmode", 0);
  r.Autostart = num("Autostart", 0);
  r.Windowmode = num("Windowmode", 100);
  r.Showscore = num("Showscore", 0);
  r.Notedist = num("Notedist", 5);
  r.JudgeLevel = num("JudgeLevel", 100);
  r.ShowResult = num("ShowResult", 100);
  r.WindowWidth = num("WindowWidth", 0);
  r.WavBufferSize = num("WavBufferSize", 0);
  r.KeyAction = num("Keyaction", 5);
  r.Playspeed = str("Playspeed");
  r.SongSelect = num("SongSelect", 100);
  r.SearchAllDirectory = num("SearchAllDirectory", 100);
  r.JudgeRangeGreat = num("JudgeRangeGreat", 5000);
  r.JudgeRangeGood = num("JudgeRangeGood", 5000);
  r.JudgeRangeBad = num("JudgeRangeBad", 5000);
  r.SelectFontName = str("SelectFontName");
  r.Language = str("Language");
  r.UseOpenGL = num("UseOpenGL", 100);
  r.PlaySongDemo = num("PlaySongDemo", 100);
  r.FullScreen = num("FullScreen", 100);
  r.NoteBound = num("NoteBound", 100);
  r.SortMode = num("SortMode", 100);
  return r;
}

bool AnyMissing(const RawOptions& r) {
  return r.Notedist == 5 || r.Windowmode == 100 || r.JudgeLevel == 100 || r.ShowResult == 100 ||
         r.WindowWidth == 0 || r.WavBufferSize == 0 || r.KeyAction == 5 || r.Playspeed.empty() ||
         r.SongSelect == 100 || r.SearchAllDirectory == 100 || r.JudgeRangeGreat == 5000 ||
         r.JudgeRangeGood == 5000 || r.Language.empty() || r.UseOpenGL == 100 ||
         r.PlaySongDemo == 100 || r.FullScreen == 100 || r.NoteBound == 100 || r.SortMode == 100;
}

// "Above max -> 0" for the unsigned keys; a negative value is as far above as it gets.
uint16_t AtMost(int value, int max) {
  return (value < 0 || value > max) ? 0 : static_cast<uint16_t>(value);
}

uint16_t JudgeRange(int value) {
  if (value < 0 || value >= 5000) return 5000;
  return value > 1000 ? 1000 : static_cast<uint16_t>(value);
}

// 1 / Playspeed within 0.25 .. 4; text that holds no number keeps speed 1.
double PlaySpeedFactor(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  if (end == begin || std::isnan(value)) return 1.0;
  double factor = 1.0 / value;  // 0 gives +inf: the slowest speed
  if (factor == 0) factor = 1.0;
  if (factor < 0.25) factor = 0.25;
  if (factor > 4) factor = 4;
  return factor;
}

Options ApplyLimits(const RawOptions& r) {
  Options o;
  // A frame rate of 0 would leave every loop without a frame budget; it reads as the default.
  o.Framerate = r.Framerate <= 0 ? 120u : static_cast<uint32_t>(r.Framerate);
  o.Playmode = AtMost(r.Playmode, 1);
  o.Autostart = AtMost(r.Autostart, 1);
  o.Windowmode = AtMost(r.Windowmode, 2);
  o.Showscore = AtMost(r.Showscore, 1);
  o.Notedist = AtMost(r.Notedist, 2);
  o.JudgeLevel = (r.JudgeLevel < 0 || r.JudgeLevel > 9) ? 0 : r.JudgeLevel;
  o.ShowResult = AtMost(r.ShowResult, 2);
  o.WindowWidth = r.WindowWidth == 0 ? 512 : (r.WindowWidth < 256 ? 256 : r.WindowWidth);
  o.WavBufferSize = r.WavBufferSize;
  o.KeyAction = AtMost(r.KeyAction, 1);
  o.playSpeedFactor = r.Playspeed.empty() ? 1.0 : PlaySpeedFactor(r.Playspeed);
  o.SongSelect = (r.SongSelect < 0 || r.SongSelect > 2) ? 0 : r.SongSelect;
  o.SearchAllDirectory = r.SearchAllDirectory == 1 ? 1 : 0;
  o.JudgeRangeGreat = JudgeRange(r.JudgeRangeGreat);
  o.JudgeRangeGood = JudgeRange(r.JudgeRangeGood);
  o.JudgeRangeBad = JudgeRange(r.JudgeRangeBad);
  o.SelectFontName = r.SelectFontName;
  o.Language = r.Language.empty() ? "japanese" : r.Language;
  o.useOpenGLPresent = r.UseOpenGL != 100;
  o.PlaySongDemo = r.PlaySongDemo == 1 ? 1 : 0;
  o.FullScreen = r.FullScreen == 1 ? 1 : 0;
  o.NoteBound = r.NoteBound != 0 ? 1 : 0;
  o.SortMode = AtMost(r.SortMode, 2);
  return o;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

std::string RangeText(uint16_t range) {
  return range >= 5000 ? "" : Format("%hu", range);
}

std::vector<IniEntry> Entries(const Options& o) {
  return {
      {"Framerate", Format("%lu", static_cast<unsigned long>(o.Framerate))},
      {"Playmode", Format("%hu", o.Playmode)},
      {"Autostart", Format("%hu", o.Autostart)},
      {"Windowmode", Format("%hu", o.Windowmode)},
      {"Showscore", Format("%hu", o.Showscore)},
      {"Notedist", Format("%hu", o.Notedist)},
      {"JudgeLevel", Format("%d", o.JudgeLevel)},
      {"ShowResult", Format("%hu", o.ShowResultWritten)},
      {"WindowWidth", Format("%d", o.WindowWidth)},
      {"WavBufferSize", Format("%ld", o.WavBufferSize)},
      {"KeyAction", Format("%hu", o.KeyAction)},
      {"Playspeed", Format("%lf", 1.0 / o.playSpeedFactor)},
      {"SongSelect", Format("%d", o.SongSelectWritten)},
      {"SearchAllDirectory", Format("%d", o.SearchAllDirectory)},
      {"JudgeRangeGreat", RangeText(o.JudgeRangeGreat)},
      {"JudgeRangeGood", RangeText(o.JudgeRangeGood)},
      {"JudgeRangeBad", RangeText(o.JudgeRangeBad)},
      {"SelectFontName", o.SelectFontName},
      {"Language", o.Language},
      {"PlaySongDemo", Format("%d", o.PlaySongDemo)},
      {"FullScreen", Format("%d", o.FullScreen)},
      {"NoteBound", Format("%hu", o.NoteBound)},
      {"SortMode", Format("%hu", o.SortMode)},
  };
}

// A rebuilt file: the section, every key, then the explanation lines in CP932.
std::string RebuiltFile(const std::vector<IniEntry>& entries) {
  std::string out = "[options]\r\n";
  for (const IniEntry& e : entries) out += e.key + "=" + e.value + "\r\n";
  for (const char* line : kExplanations) out += "\r\n" + Utf8ToCp932(line);
  return out;
}

void LoadKeys(const std::string& path, KeyAssignment& keys) {
  struct Key {
    const char* name;
    uint16_t* value;
  } table[] = {
      {"L_KaP1", &keys.L_KaP1},     {"L_DongP1", &keys.L_DongP1}, {"R_DongP1", &keys.R_DongP1},
      {"R_KaP1", &keys.R_KaP1},     {"L_KaP2", &keys.L_KaP2},     {"L_DongP2", &keys.L_DongP2},
      {"R_DongP2", &keys.R_DongP2}, {"R_KaP2", &keys.R_KaP2},
  };
  keys = KeyAssignment{};
  if (FileExists(path)) {
    for (Key& k : table)
      *k.value =
          static_cast<uint16_t>(GetPrivateProfileInt("KeyAssignment", k.name, *k.value, path));
  }
  std::vector<IniEntry> entries;
  for (const Key& k : table) entries.push_back({k.name, Format("%hu", *k.value)});
  WritePrivateProfileSection("KeyAssignment", entries.data(), entries.size(), path);
}

}  // namespace

void LoadOptions(const std::string& programDirectory, Options& options, KeyAssignment& keys) {
  const std::string path = programDirectory + "/config.ini";
  const bool existed = FileExists(path);
  bool rebuild = !existed;
  RawOptions raw;
  if (existed) {
    std::string first = ReadWholeFile(path).value_or("").substr(0, 255);
    if (first.rfind("[options]", 0) != 0) rebuild = true;
  }
  if (existed && !rebuild) {
    raw = ReadRaw(path);
  } else {
    raw = ReadRaw(programDirectory + "/\x01no-such-config");  // every key at its default
  }
  if (AnyMissing(raw)) rebuild = true;
  options = ApplyLimits(raw);
  if (!existed) {
    // First run: everything at its built-in value, a streaming buffer, windowed.
    options.WavBufferSize = 2000;
  }
  options.ShowResultWritten = options.ShowResult;
  options.SongSelectWritten = options.SongSelect;

  std::vector<IniEntry> entries = Entries(options);
  if (!existed) {
    // The first file holds the built-in empty language name (an empty name means "japanese").
    for (IniEntry& e : entries)
      if (e.key == "Language") e.value.clear();
  }
  if (rebuild) {
    WriteFileAtomic(path, RebuiltFile(entries));
  } else {
    WritePrivateProfileSection(kSection, entries.data(), entries.size(), path);
  }
  if (options.Windowmode < 2) {
    if (options.ShowResult == 2) options.ShowResult = 1;
    if (options.SongSelect == 2) options.SongSelect = 1;
  }
  LoadKeys(programDirectory + "/keyconf.ini", keys);
}

void WriteSortMode(const std::string& programDirectory, uint16_t sortMode) {
  WritePrivateProfileString(kSection, "SortMode", Format("%hu", sortMode),
                            programDirectory + "/config.ini");
}

}  // namespace kb
