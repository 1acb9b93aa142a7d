#include "skin/layout.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"

namespace kb {

namespace {

constexpr int32_t kMarker = 1024;  // not known yet; never survives the defaults
constexpr int W = 512, H = 384;

// A key as a load reads and writes it; the name is one of the names made once per section.
struct Key {
  std::string_view name;
  int32_t* value;
  int32_t readDefault;
};

// The elements written as P1X, P2X, P1Y, P2Y in the two-player section, in file order.
using Member = int32_t PlayerLayout::*;
struct Element {
  const char* name;
  Member x, y;
};
constexpr Element kFirstElements[] = {
    {"NormaGauge", &PlayerLayout::normaGaugeX, &PlayerLayout::normaGaugeY},
    {"Score", &PlayerLayout::scoreX, &PlayerLayout::scoreY},
    {"AddScore", &PlayerLayout::addScoreX, &PlayerLayout::addScoreY},
    {"RollBalloon", &PlayerLayout::rollBalloonX, &PlayerLayout::rollBalloonY},
    {"RollNumber", &PlayerLayout::rollNumberX, &PlayerLayout::rollNumberY},
    {"BurstBalloon", &PlayerLayout::burstBalloonX, &PlayerLayout::burstBalloonY},
    {"BurstNumber", &PlayerLayout::burstNumberX, &PlayerLayout::burstNumberY},
};
constexpr Element kLaterElements[] = {
    {"ComboBalloon", &PlayerLayout::comboBalloonX, &PlayerLayout::comboBalloonY},
    {"ComboNumber", &PlayerLayout::comboNumberX, &PlayerLayout::comboNumberY},
    {"BranchBalloon", &PlayerLayout::branchBalloonX, &PlayerLayout::branchBalloonY},
    {"CourseSymbol", &PlayerLayout::courseSymbolX, &PlayerLayout::courseSymbolY},
    {"PlayerCharacter", &PlayerLayout::playerCharacterX, &PlayerLayout::playerCharacterY},
    {"PlayerCharacterBalloon", &PlayerLayout::playerCharacterBalloonX,
     &PlayerLayout::playerCharacterBalloonY},
};

// A key list gives each key of its section, in file order, to add(name, suffix, value, read
// default): the key's name is the two joined. One list serves both to make the names once and
// to bind them to a layout at every load.
template <typename Add>
void AddShared(SingleLayout& l, Add& add) {
  add("PotatoBalloonX", "", &l.potatoBalloonX, kMarker);
  add("PotatoBalloonY", "", &l.potatoBalloonY, kMarker);
  add("PotatoNumberX", "", &l.potatoNumberX, kMarker);
  add("PotatoNumberY", "", &l.potatoNumberY, kMarker);
}

constexpr auto kSingleKeys = [](Layout& layout, auto&& add) {
  SingleLayout& l = layout.play;
  PlayerLayout& p = l.player[0];
  add("ScrollFieldHeight", "", &l.scrollFieldHeight, kMarker);
  add("ScrollFieldY", "", &p.scrollFieldY, kMarker);
  add("SENotesY", "", &p.seNotesY, 230);
  add("NormaGaugeWidth", "", &l.normaGaugeWidth, kMarker);
  auto element = [&](const Element& e) {
    add(e.name, "X", &(p.*e.x), kMarker);
    add(e.name, "Y", &(p.*e.y), kMarker);
  };
  for (const Element& e : kFirstElements) element(e);
  AddShared(l, add);
  for (const Element& e : kLaterElements) element(e);
  add("PlayerCharacterPotatoX", "", &l.playerCharacterPotatoX, kMarker);
  add("PlayerCharacterPotatoY", "", &l.playerCharacterPotatoY, kMarker);
  add("DancerY", "", &l.dancerY, 312);
  add("SongTitleY", "", &l.songTitleY, kMarker);
};

constexpr auto kDoubleKeys = [](Layout& layout, auto&& add) {
  SingleLayout& l = layout.play;
  PlayerLayout& p1 = l.player[0];
  PlayerLayout& p2 = l.player[1];
  add("ScrollFieldHeight", "", &l.scrollFieldHeight, kMarker);
  add("ScrollFieldP1Y", "", &p1.scrollFieldY, kMarker);
  add("ScrollFieldP2Y", "", &p2.scrollFieldY, kMarker);
  add("SENotesP1Y", "", &p1.seNotesY, kMarker);
  add("SENotesP2Y", "", &p2.seNotesY, kMarker);
  add("NormaGaugeWidth", "", &l.normaGaugeWidth, kMarker);
  auto element = [&](const Element& e) {
    add(e.name, "P1X", &(p1.*e.x), kMarker);
    add(e.name, "P2X", &(p2.*e.x), kMarker);
    add(e.name, "P1Y", &(p1.*e.y), kMarker);
    add(e.name, "P2Y", &(p2.*e.y), kMarker);
  };
  for (const Element& e : kFirstElements) element(e);
  AddShared(l, add);
  for (const Element& e : kLaterElements) element(e);
  add("PlayerCharacterPotatoX", "", &l.playerCharacterPotatoX, kMarker);
  add("PlayerCharacterPotatoY", "", &l.playerCharacterPotatoY, kMarker);
  add("SongTitleY", "", &l.songTitleY, H / 2);
};

using ResultMember = int32_t ResultPlayerLayout::*;
struct ResultElement {
  const char* name;
  ResultMember x, y;
};
constexpr ResultElement kResultElements[] = {
    {"ResultBoard", &ResultPlayerLayout::boardX, &ResultPlayerLayout::boardY},
    {"ResultScore", &ResultPlayerLayout::scoreX, &ResultPlayerLayout::scoreY},
    {"ResultMaxCombo", &ResultPlayerLayout::maxComboX, &ResultPlayerLayout::maxComboY},
    {"ResultGreat", &ResultPlayerLayout::greatX, &ResultPlayerLayout::greatY},
    {"ResultGood", &ResultPlayerLayout::goodX, &ResultPlayerLayout::goodY},
    {"ResultBad", &ResultPlayerLayout::badX, &ResultPlayerLayout::badY},
    {"ResultRoll", &ResultPlayerLayout::rollX, &ResultPlayerLayout::rollY},
    {"ResultRate", &ResultPlayerLayout::rateX, &ResultPlayerLayout::rateY},
    {"ResultFullCombo", &ResultPlayerLayout::fullComboX, &ResultPlayerLayout::fullComboY},
    {"ResultNewRecord", &ResultPlayerLayout::newRecordX, &ResultPlayerLayout::newRecordY},
};

// Written with a trailing blank after the name (except the gauge width); the reader ignores it.
constexpr auto kResultKeys = [](Layout& layout, auto&& add) {
  ResultLayout& r = layout.result;
  auto element = [&](const char* n, ResultMember x, ResultMember y) {
    add(n, "P1X ", &(r.player[0].*x), kMarker);
    add(n, "P2X ", &(r.player[1].*x), kMarker);
    add(n, "P1Y ", &(r.player[0].*y), kMarker);
    add(n, "P2Y ", &(r.player[1].*y), kMarker);
  };
  for (const ResultElement& e : kResultElements) element(e.name, e.x, e.y);
  add("ResultGaugeWidth", "", &r.gaugeWidth, kMarker);
  element("ResultGauge", &ResultPlayerLayout::gaugeX, &ResultPlayerLayout::gaugeY);
  add("ResultSongTitleX ", "", &r.songTitleX, kMarker);
  add("ResultSongTitleY ", "", &r.songTitleY, kMarker);
  add("ResultSongSubTitleX ", "", &r.songSubTitleX, kMarker);
  add("ResultSongSubTitleY ", "", &r.songSubTitleY, kMarker);
};

// The names of a list's keys, made once per process (over a scratch layout): a load joins
// and copies none of them.
template <typename List>
std::vector<std::string> NamesOf(List list) {
  Layout scratch;
  std::vector<std::string> names;
  list(scratch, [&](std::string_view name, std::string_view suffix, int32_t*, int32_t) {
    names.push_back(std::string(name).append(suffix));
  });
  return names;
}

template <typename List>
std::vector<Key> KeysOf(Layout& layout, const std::vector<std::string>& names, List list) {
  std::vector<Key> keys;
  keys.reserve(names.size());
  list(layout, [&](std::string_view, std::string_view, int32_t* value, int32_t readDefault) {
    keys.push_back({names[keys.size()], value, readDefault});
  });
  return keys;
}

std::vector<Key> PlayKeys(Layout& layout, bool two) {
  static const std::vector<std::string> single = NamesOf(kSingleKeys);
  static const std::vector<std::string> twoPlayers = NamesOf(kDoubleKeys);
  return two ? KeysOf(layout, twoPlayers, kDoubleKeys) : KeysOf(layout, single, kSingleKeys);
}

std::vector<Key> ResultKeys(Layout& layout) {
  static const std::vector<std::string> names = NamesOf(kResultKeys);
  return KeysOf(layout, names, kResultKeys);
}

// Defaults are summed in 64 bits and kept as 32-bit words: values from the file at the ends of
// the range wrap instead of overflowing.
void Def(int32_t& v, int64_t value) {
  if (v == kMarker) v = static_cast<int32_t>(static_cast<uint32_t>(value));
}

void CompletePlay(SingleLayout& l, bool two) {
  PlayerLayout& p1 = l.player[0];
  PlayerLayout& p2 = l.player[1];
  Def(l.scrollFieldHeight, 56);
  const int64_t h = l.scrollFieldHeight;
  Def(p1.scrollFieldY, two ? H / 2 - h / 2 - 34 : 192);
  if (two) Def(p2.scrollFieldY, H / 2 + h / 2 + 14);
  const int64_t y1 = p1.scrollFieldY, y2 = p2.scrollFieldY;
  const int players = two ? 2 : 1;
  Def(p1.seNotesY, y1 + h / 2 + 10);
  Def(p2.seNotesY, y2 + h / 2 + 10);
  Def(l.normaGaugeWidth, 256);
  for (int i = 0; i < players; ++i) {
    PlayerLayout& p = l.player[i];
    const int64_t y = i == 0 ? y1 : y2;
    const bool lower = i == 1;
    Def(p.normaGaugeX, int64_t{l.normaGaugeWidth} / 2 + 220);
    Def(p.normaGaugeY, two ? (lower ? 327 : 57) : 117);
    Def(p.scoreX, 450);
    Def(p.scoreY, two ? (lower ? 294 : 90) : 150);
    Def(p.addScoreX, 450);
    Def(p.addScoreY, two ? (lower ? 309 : 75) : 135);
    const int64_t above20 = y - h / 2 - 20, below40 = y + h / 2 + 40;
    Def(p.rollBalloonX, 80);
    Def(p.rollBalloonY, lower ? below40 : above20);
    Def(p.rollNumberX, 80);
    Def(p.rollNumberY, lower ? below40 : above20);
    Def(p.burstBalloonX, 175);
    Def(p.burstBalloonY, above20);
    Def(p.burstNumberX, 175);
    Def(p.burstNumberY, above20);
    Def(p.comboBalloonX, 188);
    Def(p.comboBalloonY, lower ? y + h / 2 + 30 : y - h / 2 - 10);
    Def(p.comboNumberX, 180);
    Def(p.comboNumberY, lower ? y + h / 2 + 30 : y - h / 2 - 10);
    Def(p.branchBalloonX, 175);
    Def(p.branchBalloonY, two ? above20 : y - h / 2 - 60);
    Def(p.courseSymbolX, 120);
    Def(p.courseSymbolY, lower ? below40 : above20);
    Def(p.playerCharacterX, 60);
    Def(p.playerCharacterY, lower ? below40 : above20);
    Def(p.playerCharacterBalloonX, 90);
    Def(p.playerCharacterBalloonY, y - 10);
  }
  Def(l.potatoBalloonX, W / 2);
  Def(l.potatoBalloonY, H / 2);
  Def(l.potatoNumberX, W / 2);
  Def(l.potatoNumberY, H / 2);
  Def(l.playerCharacterPotatoX, W / 2);
  Def(l.playerCharacterPotatoY, H / 2);
  Def(l.dancerY, 312);
  Def(l.songTitleY, two ? H / 2 : y1 + h / 2 + 34);
}

void CompleteResult(ResultLayout& r) {
  for (int i = 0; i < 2; ++i) {
    ResultPlayerLayout& p = r.player[i];
    const int32_t half = i == 0 ? 0 : W / 2;
    Def(p.boardX, i == 0 ? W / 4 : W / 4 * 3);
    Def(p.boardY, H / 2 + 12);
    Def(p.scoreX, half + 160);
    Def(p.scoreY, 133);
    Def(p.maxComboX, half + 181);
    Def(p.maxComboY, 184);
    for (int32_t* x : {&p.greatX, &p.goodX, &p.badX, &p.rollX, &p.rateX}) Def(*x, half + 181);
    Def(p.greatY, 206);
    Def(p.goodY, 224);
    Def(p.badY, 242);
    Def(p.rollY, 260);
    Def(p.rateY, 282);
    Def(p.fullComboX, half + 225);
    Def(p.fullComboY, 183);
    Def(p.newRecordX, half + 189);
    Def(p.newRecordY, 105);
    Def(p.gaugeX, i == 0 ? W / 4 : W / 4 * 3);
    Def(p.gaugeY, 160);
  }
  Def(r.gaugeWidth, 160);
  Def(r.songTitleX, W / 2);
  Def(r.songTitleY, 70);
  Def(r.songSubTitleX, W / 2);
  Def(r.songSubTitleY, 90);
}

// Only values read from the file are limited; the centre clamp uses the completed height.
void ClampScrollField(SingleLayout& l, int players) {
  if (l.scrollFieldHeight != kMarker && l.scrollFieldHeight > H) l.scrollFieldHeight = H;
  // A lane needs rows: a height of 0 or less from the file gets the built-in one.
  if (l.scrollFieldHeight != kMarker && l.scrollFieldHeight <= 0) l.scrollFieldHeight = kMarker;
  Def(l.scrollFieldHeight, 56);
  const int32_t half = l.scrollFieldHeight / 2;
  for (int i = 0; i < players; ++i) {
    int32_t& y = l.player[i].scrollFieldY;
    if (y == kMarker) continue;
    if (static_cast<int64_t>(y) + half > H) y = H - half;
    if (static_cast<int64_t>(y) - half < 0) y = half;
  }
}

// A gauge wider than the frame shows nothing more, and its units are drawn one by one every
// frame: a width from the file is kept to the frame's.
void ClampGaugeWidths(Layout& layout) {
  for (int32_t* width : {&layout.play.normaGaugeWidth, &layout.result.gaugeWidth})
    if (*width != kMarker && *width > W) *width = W;
}

std::string Join(const std::string& folder, const char* file) {
  if (folder.empty() || folder.back() == '/') return folder + file;
  return folder + "/" + file;
}

// A section's entries as written: the names stay in the key list, the values are kept here.
// Filled in place, as the entries point into the values.
class WrittenKeys {
 public:
  explicit WrittenKeys(const std::vector<Key>& keys) {
    values_.reserve(keys.size());
    for (const Key& k : keys) values_.push_back(std::to_string(*k.value));
    entries_.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) entries_.push_back({keys[i].name, values_[i]});
  }
  WrittenKeys(const WrittenKeys&) = delete;
  WrittenKeys& operator=(const WrittenKeys&) = delete;
  IniSectionView Section(std::string_view name) const {
    return {name, entries_.data(), entries_.size()};
  }

 private:
  std::vector<std::string> values_;
  std::vector<IniKeyValue> entries_;
};

// The strip of the one-line window modes: the field and the score line move to the top.
void StripOverride(const Options& options, SingleLayout& l, LaneViewports& lanes) {
  for (LaneViewport& lane : lanes) lane.height = l.scrollFieldHeight;
  if (options.Windowmode != 2) {
    const int32_t s = 32 * options.Showscore;
    PlayerLayout& p = l.player[0];
    l.scrollFieldHeight = 48;
    for (LaneViewport& lane : lanes) lane.height = 48;
    lanes[0].top = s;
    l.normaGaugeWidth = 192;
    p.normaGaugeX = 312;
    p.normaGaugeY = s - 13;
    p.scoreX = 478;
    p.scoreY = s - 8;
    p.addScoreX = 478;
    p.addScoreY = s - 20;
    p.comboBalloonY = 22;
    p.comboNumberY = 22;
    p.courseSymbolY = s - 16;
    p.playerCharacterY = s - 16;
  }
  for (LaneViewport& lane : lanes) lane.centreY = l.scrollFieldHeight / 2;
}

}  // namespace

void LoadLayout(const SearchPaths& paths, int playerCount, const Options& options,
                FrameBuffer& frame, Layout& layout, LaneViewports& lanes) {
  frame.width = W;
  frame.height = H;
  const bool two = playerCount == 2;
  const char* section = two ? "DoubleLayout" : "SingleLayout";
  layout = Layout{};
  std::vector<Key> playKeys = PlayKeys(layout, two);
  std::vector<Key> resultKeys = ResultKeys(layout);
  std::string path;
  bool found = false;
  int used = kSearchCourseFolder;
  for (int kind = kSearchCourseFolder; kind <= kSearchProgramDirectory && !found;) {
    std::string folder;
    used = ResolveSearchFolder(paths, kind, folder);
    kind = used + 1;
    path = Join(folder, "dispconf.ini");
    found = FileExists(path);
  }
  layout.play.dancerY = 312;  // not a key of the two-player section
  // Kept for the write-back, which then need not read the file again.
  const IniFile file(found ? path : std::string());
  if (found) {
    for (Key& k : playKeys) *k.value = file.GetInt(section, k.name, k.readDefault);
    for (Key& k : resultKeys) *k.value = file.GetInt("ResultLayout", k.name, kMarker);
    ClampScrollField(layout.play, two ? 2 : 1);
    ClampGaugeWidths(layout);
    // From the text already read: a second lookup by path read and indexed the file again.
    layout.play.addScoreNewestOnly = file.GetInt("Korinbo", "AddScoreNewestOnly", 0) != 0;
  } else {
    for (Key& k : playKeys) *k.value = kMarker;
    for (Key& k : resultKeys) *k.value = kMarker;
    layout.play.dancerY = 312;
    layout.result.gaugeWidth = 160;
    if (two) layout.play.songTitleY = H / 2;
  }
  CompletePlay(layout.play, two);
  CompleteResult(layout.result);
  if (MayWriteBack(paths, used)) {
    // Both sections in one replacement: a crash never leaves the play keys without the result
    // keys.
    const WrittenKeys play(playKeys), result(resultKeys);
    const IniSectionView sections[] = {play.Section(section), result.Section("ResultLayout")};
    WritePrivateProfileSections(sections, 2, path, file);
  }
  StripOverride(options, layout.play, lanes);
}

}  // namespace kb
