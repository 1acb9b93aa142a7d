#include "settings/key_help.h"

#include <algorithm>
#include <vector>

#include "platform/key_names.h"

namespace kb {
namespace {

constexpr int kNoTarget = -1;
constexpr int kUpDown = -2;  // the Up and Down targets as one row

struct KeyHelpRow {
  HelpScreen screen;
  int target;       // a PadTarget whose keys and inputs name the row, or kNoTarget / kUpDown
  const char* key;  // the row's own key name (kNoTarget), or the keyboard's for the target
  const char* action;
  const char* actionOn;  // with autoplay on (ready) or with the select screen on (Esc)
  bool spare = false;    // left out, before any key's name, when the line is too long
};

const char kGap[] = "\u3000";

// One row per key that matters on the screen, in the order shown.
constexpr KeyHelpRow kRows[] = {
    {HelpScreen::Select, kUpDown, "\u2191\u2193", "選ぶ", nullptr},
    {HelpScreen::Select, kTargetSpace, "Space", "決定", nullptr},
    {HelpScreen::Select, kNoTarget, "Tab", "キー設定", nullptr},
    {HelpScreen::Select, kNoTarget, "P", "練習", nullptr, true},
    {HelpScreen::Select, kTargetEsc, "Esc", "おわる", nullptr},
    {HelpScreen::Ready, kTargetSpace, "Space", "スタート", nullptr},
    {HelpScreen::Ready, kNoTarget, "F1", "オート OFF", "オート ON"},
    {HelpScreen::Ready, kNoTarget, "PgUp/PgDn", "小節", nullptr, true},
    {HelpScreen::Ready, kNoTarget, "R", "練習", nullptr},
    {HelpScreen::Ready, kTargetEsc, "Esc", "おわる", "曲選択"},
};

// The target's first controller input: one name per target keeps the line within the
// picture's width however many devices are connected.
void AddInputs(std::vector<std::string>& names, const PadSettings& pads, int target) {
  for (const PadDeviceBindings& d : pads.devices)
    for (const PadBinding& b : d.bindings) {
      if (b.target != target) continue;
      const std::string name = ShortInputName(b.input);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      return;
    }
}

std::string RowKeys(const KeyHelpRow& row, const PadSettings& pads) {
  std::vector<std::string> names{row.key};
  if (row.target == kUpDown) {
    AddInputs(names, pads, kTargetUp);
    AddInputs(names, pads, kTargetDown);
  } else if (row.target >= 0) {
    AddInputs(names, pads, row.target);
  }
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : "/") + n;
  return out;
}

}  // namespace

std::string ShortInputName(const PadInput& in) {
  const std::string n = std::to_string(in.number);
  switch (in.kind) {
    case PadInputKind::Button:
      return "B" + n;
    case PadInputKind::AxisPlus:
      return "A" + n + "+";
    case PadInputKind::AxisMinus:
      return "A" + n + "-";
    case PadInputKind::MidiNote:
      return "N" + n;
    case PadInputKind::Hat:
      switch (in.hatBit) {
        case 1:
          return "H" + n + "\u2191";
        case 2:
          return "H" + n + "\u2192";
        case 4:
          return "H" + n + "\u2193";
        default:
          return "H" + n + "\u2190";
      }
    case PadInputKind::Unset:
      return "";
  }
  return "";
}

namespace {

// Half-width columns of a UTF-8 line as the help font draws it: ASCII one, anything else two
// (the arrows and the kana alike).
int Columns(const std::string& utf8) {
  int columns = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      ++columns;
    } else if ((c & 0xC0) == 0xC0) {
      columns += 2;
    }
  }
  return columns;
}

// What fits the 512-pixel picture at the help's 16-pixel font (8 pixels a column) with its
// outline.
constexpr int kMaxColumns = 63;

std::string Line(HelpScreen screen, const KeyAssignment& keys, const PadSettings& pads,
                 const KeyHelpState& state, bool drumKeys, const char* gap, bool spares) {
  std::string out;
  for (const KeyHelpRow& row : kRows) {
    if (row.screen != screen || (row.spare && !spares)) continue;
    const bool on = row.target == kTargetEsc ? state.selectOn : state.autoplayOn;
    const char* action = on && row.actionOn ? row.actionOn : row.action;
    std::string key = RowKeys(row, pads);
    // The drum keys that also move and decide on the select screen.
    if (drumKeys && screen == HelpScreen::Select && row.target == kUpDown)
      key += " (" + VirtualKeyName(keys.L_KaP1) + "/" + VirtualKeyName(keys.R_KaP1) + ")";
    if (drumKeys && screen == HelpScreen::Select && row.target == kTargetSpace)
      key += " (" + VirtualKeyName(keys.L_DongP1) + "/" + VirtualKeyName(keys.R_DongP1) + ")";
    out += (out.empty() ? "" : gap) + key + ":" + action;
  }
  return out;
}

}  // namespace

std::string KeyHelpLine(HelpScreen screen, const KeyAssignment& keys, const PadSettings& pads,
                        const KeyHelpState& state) {
  // Rather than a line cut off: half-width gaps, then without the spare rows, then without the
  // drum keys that also move and decide, then without the controllers' inputs.
  struct Try {
    bool pads, drumKeys;
    const char* gap;
    bool spares;
  };
  constexpr Try kTries[] = {{true, true, kGap, true},    {true, true, " ", true},
                            {true, true, " ", false},    {true, false, " ", false},
                            {false, true, " ", true},    {false, false, " ", true},
                            {false, false, " ", false}};
  std::string line;
  for (const Try& t : kTries) {
    line = Line(screen, keys, t.pads ? pads : PadSettings{}, state, t.drumKeys, t.gap, t.spares);
    if (Columns(line) <= kMaxColumns) break;
  }
  return line;
}

}  // namespace kb
