// Controllers on the real SDL platform through SDL's virtual joysticks (dummy video driver).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_platform.h"

namespace kb {
namespace {

constexpr int kButtons = 4, kAxes = 2, kHats = 1;

class SdlPadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORINBO_NO_DIALOGS", "1", 1);
    platform_ = CreateSdlPlatform();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DRUM_KIT, kAxes, kButtons, kHats);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(index);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
    ASSERT_EQ(platform_->ConnectedPads().size(), 1u);
    InputBindings b;
    b.targetKeys = TargetKeys({68, 70, 74, 75, 67, 86, 77, 188});
    const std::string guid = platform_->ConnectedPads()[0].guid;
    b.devices.push_back({guid,
                         1,
                         "",
                         {{{PadInputKind::Button, 1, 0}, 1},     // F
                          {{PadInputKind::AxisPlus, 0, 0}, 2},   // J
                          {{PadInputKind::AxisMinus, 1, 0}, 3},  // K
                          {{PadInputKind::Hat, 0, 1}, kTargetUp}}});
    platform_->SetInputBindings(b);
  }
  void TearDown() override {
    if (!stick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(stick_);
    SDL_JoystickClose(stick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  KeyFrame& Read() {
    platform_->ReadKeyFrame(frame_);
    return frame_;
  }

  std::unique_ptr<Platform> platform_;
  SDL_Joystick* stick_ = nullptr;
  KeyFrame frame_;
};

// A button and a key pressed at the same moment are pressed at the same moment on the game's
// timer; a held button is one press over many frames.
TEST_F(SdlPadsTest, AButtonIsAKeyPressedAtTheEventsMoment) {
  Read();
  const uint32_t before = platform_->TimeGetTime();
  SDL_JoystickSetVirtualButton(stick_, 1, SDL_PRESSED);
  SDL_PumpEvents();  // SDL reads the device and stamps the event now
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_D;
  key.key.state = SDL_PRESSED;
  SDL_PushEvent(&key);
  platform_->Sleep(20);  // the frame is read well after both
  KeyFrame& f = Read();
  ASSERT_EQ(f.DownTimes('F'), 1);
  ASSERT_EQ(f.DownTimes('D'), 1);
  EXPECT_TRUE(f.DownNow('F'));
  const auto buttonAt = static_cast<int32_t>(f.downTimes['F'][0] - before);
  const auto keyAt = static_cast<int32_t>(f.downTimes['D'][0] - before);
  EXPECT_LE(std::abs(buttonAt - keyAt), 1) << buttonAt << " " << keyAt;
  EXPECT_LT(buttonAt, 10);
  for (int i = 0; i < 3; ++i) {
    KeyFrame& held = Read();
    EXPECT_TRUE(held.DownNow('F'));
    EXPECT_FALSE(held.WentDown('F'));
  }
  SDL_JoystickSetVirtualButton(stick_, 1, SDL_RELEASED);
  EXPECT_FALSE(Read().DownNow('F'));
}

// An axis is one press each time it crosses the threshold, however many frames it stays past it
// and however it wobbles there; its other direction is an input of its own.
TEST_F(SdlPadsTest, AnAxisPressesOncePerHitNotOncePerFrame) {
  Read();
  struct Step {
    int axis;
    int16_t value;
    int jPresses, kPresses;  // in the frame read after the step
  } steps[] = {
      {0, 8000, 0, 0},  {0, 20000, 1, 0},  {0, 30000, 0, 0},  {0, 12000, 0, 0},  // wobbles, held
      {0, 25000, 0, 0}, {0, 2000, 0, 0},   {0, 32767, 1, 0},                     // second hit
      {0, 0, 0, 0},     {1, -32768, 0, 1}, {1, -32768, 0, 0}, {1, 32767, 0, 0},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    SDL_JoystickSetVirtualAxis(stick_, s.axis, s.value);
    KeyFrame& f = Read();
    EXPECT_EQ(f.DownTimes('J'), s.jPresses);
    EXPECT_EQ(f.DownTimes('K'), s.kPresses);
  }
  // A hat's direction, the same way.
  SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_UP);
  EXPECT_TRUE(Read().WentDown(0x26));
  SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_RIGHTUP);
  EXPECT_FALSE(Read().WentDown(0x26));
  SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_CENTERED);
  EXPECT_FALSE(Read().DownNow(0x26));
}

// A drum pulled out while held lets its key go and is said once; plugged in again it plays
// with its bindings, the game never having stopped reading keys.
TEST_F(SdlPadsTest, HotPlugReleasesWhatWasHeldAndTheDeviceComesBackWithItsBindings) {
  SDL_JoystickSetVirtualButton(stick_, 1, SDL_PRESSED);
  EXPECT_TRUE(Read().DownNow('F'));
  const SDL_JoystickID id = SDL_JoystickInstanceID(stick_);
  SDL_JoystickClose(stick_);
  stick_ = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Read().DownNow('F'));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Controller disconnected: Virtual Drum Kit"), std::string::npos) << said;
  std::string notice;
  EXPECT_TRUE(platform_->TakeInputNotice(notice));
  EXPECT_NE(notice.find("Virtual Drum Kit"), std::string::npos);
  EXPECT_FALSE(platform_->TakeInputNotice(notice)) << "said once";
  EXPECT_TRUE(platform_->ConnectedPads().empty());

  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DRUM_KIT, kAxes, kButtons, kHats);
  ASSERT_GE(index, 0);
  stick_ = SDL_JoystickOpen(index);
  ASSERT_EQ(platform_->ConnectedPads().size(), 1u);
  EXPECT_EQ(platform_->ConnectedPads()[0].ordinal, 1);
  SDL_JoystickSetVirtualButton(stick_, 1, SDL_PRESSED);
  EXPECT_TRUE(Read().WentDown('F'));
}

// While the assignment screen asks, the drum's presses come raw and press no key.
TEST_F(SdlPadsTest, CaptureGivesRawInputsInsteadOfKeys) {
  platform_->SetRawInputCapture(true);
  SDL_JoystickSetVirtualButton(stick_, 3, SDL_PRESSED);
  SDL_PumpEvents();  // one device update reports axes before buttons
  SDL_JoystickSetVirtualAxis(stick_, 1, -30000);
  KeyFrame& f = Read();
  EXPECT_FALSE(f.Down('K'));
  RawPadPress p;
  std::vector<std::string> got;
  while (platform_->TakeRawInput(p)) got.push_back(PadInputText(p.input) + " " + p.device.name);
  EXPECT_EQ(got,
            (std::vector<std::string>{"button 3 Virtual Drum Kit", "axis 1- Virtual Drum Kit"}));
  platform_->SetRawInputCapture(false);
}

// Gamepads SDL knows the layout of play without an assignment: shoulders are the rims and
// triggers the centres, the first for player 1 and the second for player 2.
TEST(SdlGamepadTest, GameControllersGetTheirDefaultFromTheStandardLayout) {
  setenv("KORINBO_NO_DIALOGS", "1", 1);
  auto platform = CreateSdlPlatform();
  SDL_Joystick* pads[2] = {};
  for (SDL_Joystick*& pad : pads) {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    platform->ConnectedPads();  // seen one after the other, as when plugged in
  }
  const std::vector<PadDevice> seen = platform->ConnectedPads();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].gameController);
  EXPECT_EQ(seen[0].guid, seen[1].guid);
  EXPECT_EQ(seen[1].ordinal, 2);
  // SDL's layout of its virtual controller: shoulders are buttons 9 and 10, triggers axes 4, 5.
  EXPECT_EQ(seen[0].leftShoulder, (PadInput{PadInputKind::Button, 9, 0}));
  EXPECT_EQ(seen[0].leftTrigger, (PadInput{PadInputKind::AxisPlus, 4, 0}));
  InputBindings b;
  b.targetKeys = TargetKeys({68, 70, 74, 75, 67, 86, 77, 188});
  platform->SetInputBindings(b);
  SDL_JoystickSetVirtualAxis(pads[0], SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);    // F
  SDL_JoystickSetVirtualButton(pads[0], SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);  // K
  SDL_JoystickSetVirtualButton(pads[1], SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);   // C
  SDL_JoystickSetVirtualButton(pads[1], SDL_CONTROLLER_BUTTON_A, 1);              // Space
  KeyFrame frame;
  platform->ReadKeyFrame(frame);
  for (int key : {int{'F'}, int{'K'}, int{'C'}, 0x20}) EXPECT_TRUE(frame.WentDown(key)) << key;
  for (int key : {'D', 'J', 'V'}) EXPECT_FALSE(frame.Down(key)) << key;
  for (SDL_Joystick* pad : pads) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
}

}  // namespace
}  // namespace kb
