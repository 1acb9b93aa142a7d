// The assignment screen on the scripted platform: keys, a controller and a MIDI drum answer
// the eight slots; refusals, skips and going back; saving only on Enter.
#include "app/assign_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/assign_view.h"
#include "gfx/png_writer.h"
#include "platform/fake/fake_platform.h"
#include "platform/files.h"

namespace kb {
namespace {

constexpr char kGuid[] = "0300000055550000666600000a000000";

class AssignScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/kb_assign_" + std::to_string(::getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    game_.settings.programDirectory = dir_;
    platform_.now = 10000;
    PadDevice drum;
    drum.guid = kGuid;
    drum.name = "Test drum";
    platform_.pads().Attach(1, drum);
    platform_.SetInputBindings(BindingsFor(game_.settings.pads, game_.settings.keys));
    // What a start leaves: the files as read.
    ASSERT_TRUE(SaveKeys(dir_, game_.settings.keys));
    ASSERT_TRUE(SavePadSettings(dir_, game_.settings.pads));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Steps 20 ms apart from t = 10100: a key tapped, a drum button, an axis or a MIDI note.
  void Script(const std::vector<std::function<void()>>& steps) {
    uint32_t t = 10100;
    for (const auto& step : steps) {
      platform_.At(t, step);
      t += 20;
    }
  }
  std::function<void()> Key(int key) {
    return [this, key] { platform_.TapKey(key); };
  }
  std::function<void()> Button(int button) {
    return [this, button] {
      platform_.pads().Button(1, button, true, platform_.now);
      platform_.pads().Button(1, button, false, platform_.now);
    };
  }
  std::function<void()> Axis(int axis, int value) {
    return [this, axis, value] { platform_.pads().Axis(1, axis, value, platform_.now); };
  }
  std::function<void()> Note(int note, int velocity = 100) {
    return [this, note, velocity] { platform_.pads().MidiNoteOn(note, velocity, platform_.now); };
  }
  std::string Read(const char* name) { return ReadWholeFile(dir_ + "/" + name).value_or(""); }

  std::string dir_;
  GameState game_;
  FakePlatform platform_;
};

TEST_F(AssignScreenTest, AnswersFromKeysDrumAndMidiAreSavedOnEnter) {
  std::vector<uint32_t> shown;
  Script({Key('G'),                    // L_KaP1
          Button(2),                   // L_DongP1
          Button(2),                   // refused: already L_DongP1
          Axis(0, 30000), Axis(0, 0),  // R_DongP1
          Key(kAssignSkipKey),         // R_KaP1 stays K
          Note(38),                    // L_KaP2 ...
          Key(kAssignBackKey),         // ... taken back
          Note(40, 5),                 // softer than the threshold: crosstalk, no answer
          Note(40),
          Key('G'),  // refused: already L_KaP1
          Key('H'),  // L_DongP2
          [&] { shown = platform_.LastFrame(); }, Key(kAssignSkipKey),
          Key(kAssignSkipKey),  // R_DongP2 and R_KaP2 stay
          Key(kAssignSaveKey)});
  EXPECT_TRUE(RunAssignScreen(game_, platform_));

  EXPECT_EQ(Read("keyconf.ini"),
            "[KeyAssignment]\r\nL_KaP1=71\r\nL_DongP1=70\r\nR_DongP1=74\r\nR_KaP1=75\r\n"
            "L_KaP2=67\r\nL_DongP2=72\r\nR_DongP2=77\r\nR_KaP2=188\r\n");
  const std::string padconf = Read("padconf.ini");
  EXPECT_NE(padconf.find(std::string("GUID=") + kGuid +
                         "\r\nOrdinal=1\r\nName=Test drum\r\n"
                         "L_KaP1=\r\nL_DongP1=button 2\r\nR_DongP1=axis 0+\r\nR_KaP1=\r\n"),
            std::string::npos)
      << padconf;
  const std::string midiconf = Read("midiconf.ini");
  EXPECT_NE(midiconf.find("L_KaP2=40\r\n"), std::string::npos) << midiconf;
  EXPECT_EQ(midiconf.find("38"), std::string::npos) << midiconf;
  EXPECT_EQ(game_.settings.keys.L_KaP1, 'G');

  // The platform plays by the new bindings at once, and the drum presses keys again.
  platform_.pads().Button(1, 2, true, platform_.now);
  KeyFrame frame;
  platform_.ReadKeyFrame(frame);
  EXPECT_TRUE(frame.WentDown(70));

  // What the screen showed after player 2's left Don was answered: look at it.
  ASSERT_EQ(shown.size(), static_cast<size_t>(kAssignFrameWidth) * kAssignFrameHeight);
  WritePng(testing::TempDir() + "/assign-screen.png", kAssignFrameWidth, kAssignFrameHeight, false,
           [&](int x, int y) { return shown[y * kAssignFrameWidth + x]; });
  const size_t cream = std::count(shown.begin(), shown.end(), 0xFFF6E8u);
  EXPECT_GT(cream, 200u) << "the slots' names are drawn";
  // The slot asked for, player 2's right Don (the seventh row), is marked.
  EXPECT_EQ(shown[205 * kAssignFrameWidth + 28], 0x3A3346u);
  EXPECT_NE(shown[180 * kAssignFrameWidth + 28], 0x3A3346u);
}

// Esc, or the window closing, leaves with every file and setting as it was.
TEST_F(AssignScreenTest, LeavingWithoutEnterChangesNothing) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    const std::string keyconf = Read("keyconf.ini"), padconf = Read("padconf.ini");
    Script({Key('G'), Button(1), Note(50),
            close ? std::function<void()>([this] {
              platform_.PushEvent(WindowEvent{WindowEventKind::Destroy, 0, 0, false, {}});
            })
                  : Key(kAssignCancelKey)});
    EXPECT_FALSE(RunAssignScreen(game_, platform_));
    EXPECT_EQ(Read("keyconf.ini"), keyconf);
    EXPECT_EQ(Read("padconf.ini"), padconf);
    EXPECT_EQ(game_.settings.keys.L_KaP1, 68);
    EXPECT_TRUE(game_.settings.pads.midi.empty());
    // The drum's presses are keys again once the screen is gone.
    platform_.pads().Button(1, 1, true, platform_.now);
    KeyFrame frame;
    platform_.ReadKeyFrame(frame);
    EXPECT_TRUE(frame.WentDown(70));
    platform_.pads().Button(1, 1, false, platform_.now);
    platform_.now = 10000;
  }
}

}  // namespace
}  // namespace kb
