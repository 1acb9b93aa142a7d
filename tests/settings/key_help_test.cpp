#include "settings/key_help.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

PadSettings DrumAndPad() {
  PadSettings pads;
  PadDevice drum;
  drum.guid = "0300000055550000666600000a000000";
  pads.devices.push_back({drum.guid, 1, "Drum", DefaultPadBindings(drum, 0)});
  pads.devices.push_back({drum.guid, 2, "Drum", DefaultPadBindings(drum, 1)});
  return pads;
}

struct HelpCase {
  const char* name;
  HelpScreen screen;
  bool withPads;
  KeyHelpState state;
  const char* line;
};

class KeyHelpLineTest : public ::testing::TestWithParam<HelpCase> {};

// Without controllers the ready line is the one the game always showed; with them each row
// adds its assigned inputs once, whichever devices have them.
TEST_P(KeyHelpLineTest, NamesTheKeysAndInputsAssigned) {
  const HelpCase& c = GetParam();
  KeyAssignment keys;
  keys.L_KaP1 = 'S';
  EXPECT_EQ(KeyHelpLine(c.screen, keys, c.withPads ? DrumAndPad() : PadSettings{}, c.state),
            c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeyHelpLineTest,
    ::testing::Values(
        HelpCase{"ReadyAsBefore",
                 HelpScreen::Ready,
                 false,
                 {false, true},
                 "Space:スタート　F1:オート OFF　PgUp/PgDn:小節　Esc:曲選択"},
        HelpCase{"ReadyAutoplayNoSelect",
                 HelpScreen::Ready,
                 false,
                 {true, false},
                 "Space:スタート　F1:オート ON　PgUp/PgDn:小節　Esc:おわる"},
        HelpCase{"ReadyWithDrums",
                 HelpScreen::Ready,
                 true,
                 {false, true},
                 "Space/B4:スタート　F1:オート OFF　PgUp/PgDn:小節　Esc/B5:曲選択"},
        HelpCase{"Select",
                 HelpScreen::Select,
                 false,
                 {},
                 "↑↓ (S/K):選ぶ　Space (F/J):決定　Tab:キー設定　Esc:おわる"},
        HelpCase{"SelectWithDrums",
                 HelpScreen::Select,
                 true,
                 {},
                 "↑↓/H0↑/H0↓ (S/K):選ぶ　Space/B4 (F/J):決定　Tab:キー設定　Esc/B5:おわる"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortInputNameTest, EveryKindOfInput) {
  EXPECT_EQ(ShortInputName({PadInputKind::Button, 12, 0}), "B12");
  EXPECT_EQ(ShortInputName({PadInputKind::AxisPlus, 2, 0}), "A2+");
  EXPECT_EQ(ShortInputName({PadInputKind::AxisMinus, 0, 0}), "A0-");
  EXPECT_EQ(ShortInputName({PadInputKind::Hat, 1, 8}), "H1←");
  EXPECT_EQ(ShortInputName({PadInputKind::MidiNote, 38, 0}), "N38");
  EXPECT_EQ(ShortInputName({}), "");
}

}  // namespace
}  // namespace kb
