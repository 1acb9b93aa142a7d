#include "settings/options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <type_traits>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace kb {
namespace {

constexpr char kSection[] = "options";
constexpr char kKeySection[] = "KeyAssignment";

// A key as read, before limits: the number of a number key, the text of a text key.
struct Raw {
  int number = 0;
  std::string text;
};

// How a key is read: as a number with its default, or as text (up to 255 bytes, default empty).
struct ReadAs {
  bool text;
  int number;
};
constexpr ReadAs Int(int defaultValue) {
  return {false, defaultValue};
}
constexpr ReadAs kText{true, 0};

// The value read that marks a key as absent; any such key rebuilds the file. The keys whose
// read default is a usable value have none.
struct Missing {
  enum Kind { Never, AtNumber, EmptyText } kind;
  int number;
};
constexpr Missing kNever{Missing::Never, 0};
constexpr Missing kEmpty{Missing::EmptyText, 0};
constexpr Missing At(int number) {
  return {Missing::AtNumber, number};
}

// Limits: each turns the value read into its option.

// Outside 0..max the value becomes 0 (for the unsigned keys a negative value is as far above
// the maximum as it gets).
template <auto field, int max>
void ZeroOutside(const Raw& r, Options& o) {
  using T = std::remove_reference_t<decltype(o.*field)>;
  o.*field = static_cast<T>((r.number < 0 || r.number > max) ? 0 : r.number);
}

// A judge window in ms: 1001..4999 is cut to 1000, 5000 or more (or negative) is unset.
template <auto field>
void JudgeRange(const Raw& r, Options& o) {
  if (r.number < 0 || r.number >= kJudgeRangeUnset) {
    o.*field = kJudgeRangeUnset;
  } else {
    o.*field = static_cast<uint16_t>(std::min(r.number, 1000));
  }
}

template <auto field>
void AsRead(const Raw& r, Options& o) {
  o.*field = r.text;
}

// 1 / Playspeed within 0.25 .. 4; text that holds no number (or none) keeps speed 1.
void PlaySpeedFactor(const Raw& r, Options& o) {
  const char* begin = r.text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin || std::isnan(value)) {
    o.playSpeedFactor = 1.0;
    return;
  }
  double factor = 1.0 / value;  // 0 gives +inf: the slowest speed
  if (factor == 0) factor = 1.0;
  o.playSpeedFactor = std::clamp(factor, 0.25, 4.0);
}

// Writers: the text each option is written back as.

template <auto field>
std::string WriteHu(const Options& o) {
  return FormatIniValue("%hu", o.*field);
}

template <auto field>
std::string WriteD(const Options& o) {
  return FormatIniValue("%d", o.*field);
}

template <auto field>
std::string WriteText(const Options& o) {
  return o.*field;
}

// An unset judge window is written as an empty value.
template <auto field>
std::string WriteRange(const Options& o) {
  return o.*field >= kJudgeRangeUnset ? "" : FormatIniValue("%hu", o.*field);
}

// One key of config.ini, in file order. Keys match without regard to case, so one name
// serves reading ("Keyaction") and writing ("KeyAction"). A key without a writer is only read
// and has no explanation line in a rebuilt file.
struct Setting {
  const char* key;
  ReadAs read;
  Missing missing;
  void (*limit)(const Raw&, Options&);
  std::string (*written)(const Options&);
  const char* explanation;  // UTF-8; written in CP932
};

using O = Options;
constexpr Setting kSettings[] = {
    {"Framerate", Int(120), kNever,
     // A frame rate of 0 would leave every loop without a frame budget; it reads as the default.
     [](const Raw& r, O& o) {
       o.Framerate = r.number <= 0 ? 120u : static_cast<uint32_t>(r.number);
     },
     [](const O& o) { return FormatIniValue("%lu", static_cast<unsigned long>(o.Framerate)); },
     ";Framerate=の値にフレームレートを入力（最低でも30、60以上を推奨）（大きくするほど重くなるが、"
     "正確に演奏されると思われ）（F1キーで切り替え可）"},
    {"Playmode", Int(0), kNever, ZeroOutside<&O::Playmode, 1>, WriteHu<&O::Playmode>,
     ";Playmode=の値を1にすると実際にプレイ可能（FJでドン, DKでカツ）"},
    {"Autostart", Int(0), kNever, ZeroOutside<&O::Autostart, 1>, WriteHu<&O::Autostart>,
     ";Autostart=の値を1にすると読み込み終了後自動的に再生を開始"},
    {"Windowmode", Int(100), At(100), ZeroOutside<&O::Windowmode, 2>, WriteHu<&O::Windowmode>,
     ";Windowmode=の値を1にすると枠無しウィンドウで起動する（ウィンドウをドラッグで移動可能）（Esc"
     "キーで終了）、2にすると512*384のウィンドウを表示（強制的にShowScore=1の扱いになります）"},
    {"Showscore", Int(0), kNever, ZeroOutside<&O::Showscore, 1>, WriteHu<&O::Showscore>,
     ";Showscore="
     "の値を1にするとノルマゲージやスコアを表示する（スコアは譜面データに応じて自動計算）"},
    {"Notedist", Int(5), At(5), ZeroOutside<&O::Notedist, 2>, WriteHu<&O::Notedist>,
     ";Notedist=の値を1にするとACに近い形式で表示（16分がちょっと重なる、コンボ数を左に表示）、2に"
     "するとさらにACに近い割合に"},
    {"JudgeLevel", Int(100), At(100), ZeroOutside<&O::JudgeLevel, 9>, WriteD<&O::JudgeLevel>,
     ";JudgeLevel=の値を大きくすると判定が甘くなる（デフォルトは0、最大9）（JudgeRangeに指定がある"
     "場合はそちらを優先）"},
    {"ShowResult", Int(100), At(100), ZeroOutside<&O::ShowResult, 2>,
     WriteHu<&O::ShowResultWritten>,
     ";ShowResult=の値を1にすると曲終了後に良可不可の数を表示する（自動で終了しません）、2にすると"
     "プレイ画面とは別にリザルト画面を表示（Windowmode=2のときのみ）"},
    {"WindowWidth", Int(0), At(0),
     [](const Raw& r, O& o) { o.WindowWidth = r.number == 0 ? 512 : std::max(r.number, 256); },
     WriteD<&O::WindowWidth>,
     ";WindowWidth=の値にウィンドウの横幅を入力（デフォルトは512、それ以外の値を入れると表示が拡大"
     "縮小されます）（縦幅は横幅に合わせて変動）"},
    {"WavBufferSize", Int(0), At(0), [](const Raw& r, O& o) { o.WavBufferSize = r.number; },
     [](const O& o) { return FormatIniValue("%ld", o.WavBufferSize); },
     ";WavBufferSize=の値にOggデコード時のバッファサイズを入力（KB）（0以下の値にすると曲の再生前に"
     "一括デコード）"},
    {"KeyAction", Int(5), At(5), ZeroOutside<&O::KeyAction, 1>, WriteHu<&O::KeyAction>,
     ";KeyAction=の値を1にするとウィンドウがノンアクティブ時にもキー入力を受け付ける（F2キーで切り"
     "替え可）"},
    {"Playspeed", kText, kEmpty, PlaySpeedFactor,
     [](const O& o) { return FormatIniValue("%lf", 1.0 / o.playSpeedFactor); },
     ";PlaySpeed=の値を1以外にすると曲の再生速度が変わる（0.25～4）"},
    {"SongSelect", Int(100), At(100), ZeroOutside<&O::SongSelect, 2>, WriteD<&O::SongSelectWritten>,
     ";SongSelect=の値を1にすると曲選択画面表示（2にすると縦書き表示）"},
    {"SearchAllDirectory", Int(100), At(100), ZeroOutside<&O::SearchAllDirectory, 1>,
     WriteD<&O::SearchAllDirectory>,
     ";SearchAllDirectory=の値を1にするとフォルダを無制限に検索（0だとgenre.iniから2階層まで）"},
    {"JudgeRangeGreat", Int(kJudgeRangeUnset), At(kJudgeRangeUnset),
     JudgeRange<&O::JudgeRangeGreat>, WriteRange<&O::JudgeRangeGreat>,
     ";JudgeRangeGreat=に良判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）"},
    {"JudgeRangeGood", Int(kJudgeRangeUnset), At(kJudgeRangeUnset), JudgeRange<&O::JudgeRangeGood>,
     WriteRange<&O::JudgeRangeGood>,
     ";JudgeRangeGood=に可判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）"},
    {"JudgeRangeBad", Int(kJudgeRangeUnset), kNever, JudgeRange<&O::JudgeRangeBad>,
     WriteRange<&O::JudgeRangeBad>,
     ";JudgeRangeBad=に不可判定の範囲をミリ秒単位で指定（省略するとJudgeLevelに依存）"},
    {"SelectFontName", kText, kNever, AsRead<&O::SelectFontName>, WriteText<&O::SelectFontName>,
     ";SelectFontName=に主に選曲画面で使用するフォント名を指定（省略するとデフォルト）"},
    {"Language", kText, kEmpty,
     [](const Raw& r, O& o) { o.Language = r.text.empty() ? "japanese" : r.text; },
     WriteText<&O::Language>, ";Language=に言語ファイルのファイル名を指定（省略すると日本語）"},
    {"UseOpenGL", Int(100), At(100),
     [](const Raw& r, O& o) { o.useOpenGLPresent = r.number != 100; }, nullptr, nullptr},
    {"PlaySongDemo", Int(100), At(100), ZeroOutside<&O::PlaySongDemo, 1>, WriteD<&O::PlaySongDemo>,
     ";PlaySongDemo=の値を1にすると選曲画面（SongSelect=1）で曲のデモ（wavまたはoggのみ）と太鼓音"
     "を鳴らす"},
    {"FullScreen", Int(100), At(100), ZeroOutside<&O::FullScreen, 1>, WriteD<&O::FullScreen>,
     ";FullScreen=の値を1にするとフルスクリーンっぽい画面になる（640*480になるように拡大させるので"
     "画面が粗くなります）"},
    {"NoteBound", Int(100), At(100),
     [](const Raw& r, O& o) { o.NoteBound = r.number != 0 ? 1 : 0; }, WriteHu<&O::NoteBound>,
     ";NoteBound=の値を1にすると音符を叩いたあと魂まで飛んでいく"},
    {"SortMode", Int(100), At(100), ZeroOutside<&O::SortMode, 2>, WriteHu<&O::SortMode>,
     ";SortMode=に起動時の選曲画面のファイルのソート方法を指定（0:ファイル名順、1:レベル順、2:曲名"
     "順）"},
};

using RawValues = std::array<Raw, std::size(kSettings)>;

// Every key from the file, or every read default when the file is not taken as it is.
RawValues ReadAll(const std::string& path, bool fromFile) {
  RawValues raw;
  for (size_t i = 0; i < raw.size(); ++i) {
    const Setting& s = kSettings[i];
    if (s.read.text) {
      if (fromFile) raw[i].text = GetPrivateProfileString(kSection, s.key, "", 256, path);
    } else {
      raw[i].number =
          fromFile ? GetPrivateProfileInt(kSection, s.key, s.read.number, path) : s.read.number;
    }
  }
  return raw;
}

bool AnyMissing(const RawValues& raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const Missing& m = kSettings[i].missing;
    if (m.kind == Missing::AtNumber && raw[i].number == m.number) return true;
    if (m.kind == Missing::EmptyText && raw[i].text.empty()) return true;
  }
  return false;
}

Options Limited(const RawValues& raw) {
  Options o;
  for (size_t i = 0; i < raw.size(); ++i) kSettings[i].limit(raw[i], o);
  return o;
}

std::vector<IniEntry> Entries(const Options& o) {
  std::vector<IniEntry> entries;
  for (const Setting& s : kSettings) {
    if (s.written) entries.push_back({s.key, s.written(o)});
  }
  return entries;
}

// A file is taken as it is only when it begins with the section line.
bool BeginsWithSection(const std::string& path) {
  return ReadWholeFile(path).value_or("").substr(0, 255).rfind("[options]", 0) == 0;
}

// A rebuilt file: the section, every key, then the explanation lines in CP932.
std::string RebuiltFile(const std::vector<IniEntry>& entries) {
  std::string out = "[options]\r\n";
  for (const IniEntry& e : entries) out += e.key + "=" + e.value + "\r\n";
  for (const Setting& s : kSettings) {
    if (s.explanation) out += "\r\n" + Utf8ToCp932(s.explanation);
  }
  return out;
}

// keyconf.ini, in file order. Each key reads with its built-in code as default and is written
// back as "%hu".
struct DrumKey {
  const char* key;
  uint16_t KeyAssignment::*field;
};
constexpr DrumKey kDrumKeys[] = {
    {"L_KaP1", &KeyAssignment::L_KaP1},     {"L_DongP1", &KeyAssignment::L_DongP1},
    {"R_DongP1", &KeyAssignment::R_DongP1}, {"R_KaP1", &KeyAssignment::R_KaP1},
    {"L_KaP2", &KeyAssignment::L_KaP2},     {"L_DongP2", &KeyAssignment::L_DongP2},
    {"R_DongP2", &KeyAssignment::R_DongP2}, {"R_KaP2", &KeyAssignment::R_KaP2},
};

void LoadKeys(const std::string& path, KeyAssignment& keys) {
  keys = KeyAssignment{};
  const bool exists = FileExists(path);
  std::vector<IniEntry> entries;
  for (const DrumKey& k : kDrumKeys) {
    if (exists) {
      keys.*k.field =
          static_cast<uint16_t>(GetPrivateProfileInt(kKeySection, k.key, keys.*k.field, path));
    }
    entries.push_back({k.key, FormatIniValue("%hu", keys.*k.field)});
  }
  WritePrivateProfileSection(kKeySection, entries.data(), entries.size(), path);
}

}  // namespace

void LoadOptions(const std::string& programDirectory, Options& options, KeyAssignment& keys) {
  const std::string path = programDirectory + "/config.ini";
  const bool existed = FileExists(path);
  const bool taken = existed && BeginsWithSection(path);
  const RawValues raw = ReadAll(path, taken);
  options = Limited(raw);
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
  if (!taken || AnyMissing(raw)) {
    WriteFileIfChanged(path, RebuiltFile(entries));
  } else {
    WritePrivateProfileSection(kSection, entries.data(), entries.size(), path);
  }
  if (options.Windowmode < 2) {
    if (options.ShowResult == 2) options.ShowResult = 1;
    if (options.SongSelect == 2) options.SongSelect = 1;
  }
  LoadKeys(programDirectory + "/keyconf.ini", keys);
}

std::array<uint16_t, 8> SlotKeys(const KeyAssignment& keys) {
  std::array<uint16_t, 8> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = keys.*kDrumKeys[i].field;
  return out;
}

void SetSlotKey(KeyAssignment& keys, int slot, uint16_t code) {
  if (slot >= 0 && slot < 8) keys.*kDrumKeys[slot].field = code;
}

bool SaveKeys(const std::string& programDirectory, const KeyAssignment& keys) {
  std::vector<IniEntry> entries;
  for (const DrumKey& k : kDrumKeys)
    entries.push_back({k.key, FormatIniValue("%hu", keys.*k.field)});
  return WritePrivateProfileSection(kKeySection, entries.data(), entries.size(),
                                    programDirectory + "/keyconf.ini");
}

void WriteSortMode(const std::string& programDirectory, uint16_t sortMode) {
  Options sorted;
  sorted.SortMode = sortMode;
  WritePrivateProfileString(kSection, "SortMode", WriteHu<&Options::SortMode>(sorted),
                            programDirectory + "/config.ini");
}

}  // namespace kb
