#include "settings/key_help.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

// Two drums and a gamepad whose A is another button than the drums' Space.
PadSettings DrumAndPad() {
  PadSettings pads;
  PadDevice drum;
  drum.guid = "0300000055550000666600000a000000";
  pads.devices.push_back({drum.guid, 1, "Drum", DefaultPadBindings(drum, 0)});
  pads.devices.push_back({drum.guid, 2, "Drum", DefaultPadBindings(drum, 1)});
  PadDevice pad;
  pad.gameController = true;
  pad.buttonA = {PadInputKind::Button, 0, 0};
  pads.devices.push_back(
      {"ff0013db5669727475616c2043007601", 1, "Pad", DefaultPadBindings(pad, 1)});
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
// adds the first input assigned to it, whichever device has it.
TEST_P(KeyHelpLineTest, NamesTheKeysAndInputsAssigned) {
  const HelpCase& c = GetParam();
  KeyAssignment keys;
  keys.L_KaP1 = 'S';
  EXPECT_EQ(KeyHelpLine(c.screen, keys, c.withPads ? DrumAndPad() : PadSettings{}, c.state),
            c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeyHelpLineTest,
    ::testing::Values(HelpCase{"ReadyAsBefore",
                               HelpScreen::Ready,
                               false,
                               {false, true},
                               "Space:スタート F1:オート OFF PgUp/PgDn:小節 R:練習 Esc:曲選択"},
                      HelpCase{"ReadyAutoplayNoSelect",
                               HelpScreen::Ready,
                               false,
                               {true, false},
                               "Space:スタート F1:オート ON PgUp/PgDn:小節 R:練習 Esc:おわる"},
                      HelpCase{"ReadyWithDrums",
                               HelpScreen::Ready,
                               true,
                               {false, true},
                               "Space/B4:スタート F1:オート OFF R:練習 Esc/B5:曲選択"},
                      HelpCase{"Select",
                               HelpScreen::Select,
                               false,
                               {},
                               "↑↓ (S/K):選ぶ Space (F/J):決定 Tab:キー設定 P:練習 Esc:おわる"},
                      HelpCase{"SelectWithDrums",
                               HelpScreen::Select,
                               true,
                               {},
                               "↑↓/H0↑/H0↓:選ぶ Space/B4:決定 Tab:キー設定 Esc/B5:おわる"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line too long for its picture narrows its gaps, leaves out its spare rows, then drops the
// drum keys that also move and decide, then the controllers' inputs.
TEST(KeyHelpLineTest, ALineTooLongForThePictureNamesTheKeysOnly) {
  PadSettings pads;
  pads.devices.push_back({"0300000055550000666600000a000000",
                          1,
                          "Drum",
                          {{{PadInputKind::AxisMinus, 127, 0}, kTargetSpace},
                           {{PadInputKind::AxisMinus, 126, 0}, kTargetEsc},
                           {{PadInputKind::AxisMinus, 125, 0}, kTargetUp},
                           {{PadInputKind::AxisMinus, 124, 0}, kTargetDown}}});
  EXPECT_EQ(KeyHelpLine(HelpScreen::Select, KeyAssignment{}, pads, {}),
            "↑↓ (D/K):選ぶ Space (F/J):決定 Tab:キー設定 P:練習 Esc:おわる");
  EXPECT_EQ(KeyHelpLine(HelpScreen::Ready, KeyAssignment{}, pads, {false, true}),
            "Space/A127-:スタート F1:オート OFF R:練習 Esc/A126-:曲選択");
}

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
