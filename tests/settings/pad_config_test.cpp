#include "settings/pad_config.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kb {
namespace {

constexpr char kDrumGuid[] = "0300000055550000666600000a000000";
constexpr char kPadGuid[] = "030000005e0400008e02000010010000";

// What was read, one line per device and binding ("guid#ordinal target=input"), then MIDI.
std::string Summary(const PadSettings& p) {
  std::string out;
  for (const PadDeviceBindings& d : p.devices) {
    out += d.guid.substr(0, 8) + "#" + std::to_string(d.ordinal) + ":";
    for (const PadBinding& b : d.bindings)
      out += std::string(" ") + TargetKeyName(b.target) + "=" + PadInputText(b.input);
    out += "\n";
  }
  for (const MidiBinding& m : p.midi)
    out += std::string("midi ") + TargetKeyName(m.target) + "=" + std::to_string(m.note) + "\n";
  out += "axis " + std::to_string(p.axisThreshold) + " velocity " +
         std::to_string(p.midiVelocityThreshold);
  return out;
}

struct FileCase {
  const char* name;
  const char* padconf;   // nullptr: no file
  const char* midiconf;  // nullptr: no file
  const char* read;
};

class PadFilesTest : public ProgramDirTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(PadFilesTest, KeepsWhatReadsAndLeavesTheRest) {
  const FileCase& c = GetParam();
  if (c.padconf) Write("padconf.ini", c.padconf);
  if (c.midiconf) Write("midiconf.ini", c.midiconf);
  const PadSettings read = LoadPadSettings(dir_);
  EXPECT_EQ(Summary(read), c.read);
  // What was read is written as it reads back.
  ASSERT_TRUE(SavePadSettings(dir_, read));
  EXPECT_EQ(Summary(LoadPadSettings(dir_)), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PadFilesTest,
    ::testing::Values(
        FileCase{"Missing", nullptr, nullptr, "axis 16384 velocity 10"},
        FileCase{"Garbage", "\x01\x02 not an ini\n[[[\n=\n\xff\xfe", "[MIDI\nL_KaP1=banana",
                 "axis 16384 velocity 10"},
        // A device that is not connected keeps its section; its bad values are left out.
        FileCase{
            "AbsentDeviceAndBadValues",
            "[Pads]\r\nAxisThreshold=99999\r\n[Pad1]\r\nGUID=0300000055550000666600000A000000\r\n"
            "Name=Old drum\r\nL_KaP1=button 0, button x, hat 0 sideways\r\n"
            "R_KaP1=axis 3-\r\nSpace=note 40\r\nBogus=button 9\r\n"
            "[Pad2]\r\nGUID=short\r\nL_KaP1=button 1\r\n",
            "[MIDI]\r\nVelocityThreshold=0\r\nL_DongP1=38, 200, x, 36\r\nR_KaP2=51\r\n",
            "03000000#1: L_KaP1=button 0 R_KaP1=axis 3-\nmidi L_DongP1=38\nmidi "
            "L_DongP1=36\nmidi R_KaP2=51\naxis 16384 velocity 10"},
        // Two drums of one model are told apart by their order; a repeated section is ignored.
        FileCase{
            "TwoIdenticalDevices",
            "[Pad1]\r\nGUID=0300000055550000666600000a000000\r\nOrdinal=2\r\nL_KaP2=button 0\r\n"
            "[Pad2]\r\nGUID=0300000055550000666600000a000000\r\nOrdinal=1\r\nL_KaP1=button 0\r\n"
            "[Pad3]\r\nGUID=0300000055550000666600000a000000\r\nOrdinal=1\r\nR_KaP1=button 0\r\n",
            nullptr,
            "03000000#2: L_KaP2=button 0\n03000000#1: L_KaP1=button 0\naxis 16384 velocity 10"},
        // One input on two slots (or one note) presses the first only.
        FileCase{"SameInputOnTwoSlots",
                 "[Pad1]\r\nGUID=0300000055550000666600000a000000\r\nL_KaP1=button 2\r\n"
                 "L_DongP1=button 2, hat 0 down\r\nUp=hat 0 down\r\n",
                 "[midi]\r\nvelocitythreshold=30\r\nL_KaP1=38\r\nL_DongP1=38\r\n",
                 "03000000#1: L_KaP1=button 2 L_DongP1=hat 0 down\nmidi L_KaP1=38\naxis 16384 "
                 "velocity 30"}),
    [](const auto& info) { return std::string(info.param.name); });

// A connected device without a section gets its default, the first connected player 1's and
// the others player 2's; one with a section keeps it.
TEST_F(ProgramDirTest, ConnectedDevicesWithoutASectionGetTheirDefault) {
  Write("padconf.ini", std::string("[Pad1]\r\nGUID=") + kDrumGuid + "\r\nL_KaP1=button 7\r\n");
  PadSettings pads = LoadPadSettings(dir_);
  auto device = [](const char* guid, const char* name, int ordinal, bool controller) {
    PadDevice d;
    d.guid = guid;
    d.name = name;
    d.ordinal = ordinal;
    d.gameController = controller;
    return d;
  };
  const PadDevice known = device(kDrumGuid, "Drum", 1, false);
  const PadDevice secondDrum = device(kDrumGuid, "Drum", 2, false);
  PadDevice pad = device(kPadGuid, "Pad", 1, true);
  pad.leftShoulder = {PadInputKind::Button, 4, 0};
  EXPECT_TRUE(AddPadDefaults(pads, {known, secondDrum, pad}));
  EXPECT_FALSE(AddPadDefaults(pads, {known, secondDrum, pad}));
  ASSERT_EQ(pads.devices.size(), 3u);
  EXPECT_EQ(Summary(pads),
            "03000000#1: L_KaP1=button 7\n"
            "03000000#2: L_KaP2=button 0 L_DongP2=button 1 R_DongP2=button 2 R_KaP2=button 3 "
            "Space=button 4 Esc=button 5 Up=hat 0 up Down=hat 0 down\n"
            "03000000#1: L_KaP2=button 4\naxis 16384 velocity 10");
  ASSERT_TRUE(SavePadSettings(dir_, pads));
  EXPECT_NE(Read("padconf.ini").find("Name=Pad\r\nL_KaP1=\r\n"), std::string::npos);
  const InputBindings b = BindingsFor(pads, KeyAssignment{});
  EXPECT_EQ(b.targetKeys[1], 70);
  EXPECT_EQ(b.targetKeys[kTargetEsc], 0x1B);
  EXPECT_EQ(b.devices.size(), 3u);
}

// keyconf.ini's eight codes are written as a start writes them, in their slots.
TEST_F(ProgramDirTest, SlotKeysWriteKeyconfAsItWas) {
  KeyAssignment keys;
  SetSlotKey(keys, 1, 'G');
  SetSlotKey(keys, 9, 'X');  // not a slot: nothing
  EXPECT_EQ(SlotKeys(keys)[1], 'G');
  EXPECT_EQ(SlotKeys(keys)[7], 188);
  ASSERT_TRUE(SaveKeys(dir_, keys));
  EXPECT_EQ(Read("keyconf.ini"),
            "[KeyAssignment]\r\nL_KaP1=68\r\nL_DongP1=71\r\nR_DongP1=74\r\nR_KaP1=75\r\n"
            "L_KaP2=67\r\nL_DongP2=86\r\nR_DongP2=77\r\nR_KaP2=188\r\n");
}

}  // namespace
}  // namespace kb
