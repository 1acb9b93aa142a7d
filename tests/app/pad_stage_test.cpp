// Whole stages of the real game on the real SDL platform (dummy video), played by hand on an
// SDL virtual joystick and on the keyboard: presses judged at the events' own moments, a
// joystick pulled out and plugged back in mid-stage, and the replay the stage leaves played
// back by --simulate to the same counts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/game_services.h"
#include "app/simulate.h"
#include "app/startup.h"
#include "platform/fake/fake_wave_out.h"
#include "platform/files.h"
#include "platform/sdl/sdl_platform.h"
#include "wav_fixture.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

// The SDL platform, with the test's hands: before each frame of keys is read it presses the
// notes that are due, then waits a little (a different while for each press) so that a press
// judged at the frame's time instead of its own would show.
class HandsOnSdl : public Platform {
 public:
  HandsOnSdl() : sdl_(CreateSdlPlatform()) {}
  Platform& sdl() { return *sdl_; }
  const GameState* game = nullptr;
  std::vector<int32_t> noteTimes;
  std::function<bool(size_t note)> byPad;  // which notes the joystick plays (else the F key)
  std::function<void(size_t note)> beforeNote;
  SDL_Joystick* stick = nullptr;  // the test's handle of the virtual drum
  // A press is stamped by SDL somewhere between the moment before it was made and the moment
  // it had surely reached SDL (a key when pushed, a button at the next pump of events); on a
  // busy machine the test can be held up between the two.
  struct Hit {
    uint32_t at;       // the game timer just before the press was made
    uint32_t reached;  // the game timer once SDL had it
    bool pad;
  };
  std::vector<Hit> hits;
  bool gaveUp = false;
  std::string noticeShown;         // the play screen's feedback line about a controller
  std::vector<size_t> notOnTimer;  // notes at which the chart's clock did not follow the timer

  uint32_t TimeGetTime() override { return sdl_->TimeGetTime(); }
  void Sleep(uint32_t ms) override { sdl_->Sleep(ms); }
  int16_t GetAsyncKeyState(int k) override { return sdl_->GetAsyncKeyState(k); }
  bool DisplaySize(int& w, int& h) override { return sdl_->DisplaySize(w, h); }
  bool TestFullScreenMode(int w, int h) override { return sdl_->TestFullScreenMode(w, h); }
  bool CreateMainWindow(const WindowSpec& s) override { return sdl_->CreateMainWindow(s); }
  void DestroyMainWindow() override { sdl_->DestroyMainWindow(); }
  void SetWindowTitle(std::string_view t) override { sdl_->SetWindowTitle(t); }
  bool PeekWindowEvent(WindowEvent& e) override {
    const uint32_t now = TimeGetTime();
    if (started_ == 0) started_ = now;
    if (!closed_ && ((endAt_ != 0 && now >= endAt_) || now - started_ > 60000)) {
      closed_ = true;
      gaveUp = endAt_ == 0;
      e = WindowEvent{WindowEventKind::Destroy, 0, 0, false, {}};
      return true;
    }
    return sdl_->PeekWindowEvent(e);
  }
  void PresentFrame(const uint32_t* p, int w, int h) override { sdl_->PresentFrame(p, w, h); }
  void UpdateWindow() override { sdl_->UpdateWindow(); }
  void MoveWindowBy(int dx, int dy) override { sdl_->MoveWindowBy(dx, dy); }
  void SetFullScreenActive(bool a) override { sdl_->SetFullScreenActive(a); }
  void SetCursorVisible(bool v) override { sdl_->SetCursorVisible(v); }
  void BringToForeground() override { sdl_->BringToForeground(); }
  void ShowMessageBox(std::string_view t, std::string_view c) override {
    sdl_->ShowMessageBox(t, c);
  }
  bool OpenFileDialog(std::string& p) override { return sdl_->OpenFileDialog(p); }
  void PostWaveBufferDone() override { sdl_->PostWaveBufferDone(); }
  int TakeKeyDownTimes(int k, uint32_t* t, int m) override {
    return sdl_->TakeKeyDownTimes(k, t, m);
  }
  void SetInputBindings(const InputBindings& b) override { sdl_->SetInputBindings(b); }
  std::vector<PadDevice> ConnectedPads() override { return sdl_->ConnectedPads(); }
  void SetRawInputCapture(bool c) override { sdl_->SetRawInputCapture(c); }
  bool TakeRawInput(RawPadPress& p) override { return sdl_->TakeRawInput(p); }
  bool TakeInputNotice(std::string& t) override { return sdl_->TakeInputNotice(t); }

  void ReadKeyFrame(KeyFrame& frame) override {
    if (game && game->engine.feedbackCode == 9) noticeShown = game->engine.inputNotice.data();
    Release();
    if (game && game->stage.stageStatus == 2 && game->clock.stageBaseTime != 0) {
      if (next_ < noteTimes.size() && game->clock.chartTime >= noteTimes[next_]) {
        const size_t note = next_++;
        if (beforeNote) beforeNote(note);
        const bool pad = byPad && byPad(note);
        const uint32_t at = TimeGetTime();
        if (!game->clock.onTimer) notOnTimer.push_back(note);
        Press(pad, true);
        if (pad) SDL_PumpEvents();
        hits.push_back({at, TimeGetTime(), pad});
        heldPad_ = pad;
        held_ = true;
        // The game pumps SDL's events about every millisecond while it waits for the next
        // frame; SDL reads the joystick then, and stamps its events with that moment.
        const uint32_t until = TimeGetTime() + 2 + 3 * (note % 4);
        while (static_cast<int32_t>(TimeGetTime() - until) < 0) {
          SDL_PumpEvents();
          sdl_->Sleep(1);
        }
      }
      if (next_ == noteTimes.size() && game->clock.musicFinished && endAt_ == 0)
        endAt_ = TimeGetTime() + 300;
    }
    sdl_->ReadKeyFrame(frame);
  }

 private:
  void Press(bool pad, bool down) {
    if (pad) {
      SDL_JoystickSetVirtualButton(stick, 1, down ? SDL_PRESSED : SDL_RELEASED);  // L_DongP1
      return;
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_F;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  void Release() {
    if (held_) Press(heldPad_, false);
    held_ = false;
  }
  std::unique_ptr<Platform> sdl_;
  size_t next_ = 0;
  bool held_ = false, heldPad_ = false;
  uint32_t started_ = 0, endAt_ = 0, closed_ = false;
};

// An output that never tells its position: the chart's clock follows the game's timer, the
// clock the presses are stamped on, so a press's chart time tells its moment exactly.
class TimerWaveOut : public FakeWaveOut {
 public:
  using FakeWaveOut::FakeWaveOut;
  int GetPosition(WaveHandle, WavePosition&) override { return kWaveBadDevice; }
};

// A virtual drum of four buttons, as SDL shows a USB drum; it opens (and SDL numbers it) when
// attached, the game opening it on its own as on any hot-plug.
SDL_Joystick* AttachDrum() {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DRUM_KIT, 0, 4, 0);
  EXPECT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  EXPECT_NE(stick, nullptr) << SDL_GetError();
  return stick;
}

void DetachDrum(SDL_Joystick* stick) {
  const SDL_JoystickID id = SDL_JoystickInstanceID(stick);
  SDL_JoystickClose(stick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

std::string ProgramWithDefaultSkin(const std::string& dir) {
  const std::string prog = dir + "/prog";
  fs::create_directories(prog + "/img");
  fs::create_directories(prog + "/songs");
  for (const auto& e : fs::directory_iterator(std::string(KB_PROGRAM_DIR) + "/img"))
    if (e.path().extension() == ".png")
      fs::copy_file(e.path(), prog + "/img/" + e.path().filename().string());
  return prog;
}

// BPM 120, eight Don from 500 ms on, every 500 ms, no music: the chart plays against the timer.
constexpr char kChart[] =
    "TITLE:Drum\r\nBPM:120\r\nOFFSET:0\r\nCOURSE:Oni\r\nLEVEL:1\r\n#START\r\n0111,\r\n1111,\r\n"
    "1000,\r\n#END\r\n";

TEST(PadStageTest, AVirtualDrumPlaysLikeTheKeyboardSurvivesHotPlugAndLeavesAReplay) {
  setenv("KORINBO_NO_DIALOGS", "1", 1);
  const std::string dir = test::ScratchDir("pad_stage");
  const std::string prog = ProgramWithDefaultSkin(dir);
  test::WriteBytes(prog + "/songs/drum.kba", kChart);
  test::WriteBytes(prog + "/config.ini",
                   "[options]\r\nPlaymode=1\r\nAutostart=1\r\nSongSelect=0\r\nFramerate=250\r\n"
                   "ShowResult=1\r\nJudgeLevel=0\r\nKeyAction=1\r\n");
  HandsOnSdl hands;
  GameState game;
  TimerWaveOut silentOut(&hands);
  game.audioLink.givenOut = &silentOut;
  hands.game = &game;
  hands.stick = AttachDrum();
  ASSERT_NE(hands.stick, nullptr);
  for (int i = 1; i <= 8; ++i) hands.noteTimes.push_back(500 * i);
  hands.byPad = [](size_t note) { return note % 2 == 1; };
  // Between the fourth and the fifth note the drum is pulled out and plugged in again.
  hands.beforeNote = [&hands](size_t note) {
    if (note != 4) return;
    DetachDrum(hands.stick);
    hands.sdl().ReadKeyFrame(*std::make_unique<KeyFrame>());  // the game sees it go
    hands.stick = AttachDrum();
  };
  testing::internal::CaptureStderr();
  auto services = CreateGameServices(hands);
  EXPECT_EQ(RunProgram(game, hands, *services, PortablePaths(prog), prog + "/songs/drum.kba"), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(hands.gaveUp);
  EXPECT_EQ(hands.notOnTimer, std::vector<size_t>{});
  DetachDrum(hands.stick);

  // The stage played on: every note was hit, the joystick's as the keyboard's.
  ASSERT_EQ(hands.hits.size(), 8u);
  // The stage's presses, from the replay it left.
  const std::string replay = prog + "/replays/drum.kba.3.replay";
  const auto replayText = ReadWholeFile(replay);
  ASSERT_TRUE(replayText.has_value());
  std::ostringstream replayErrors;
  const std::vector<ScriptedPress> presses = ParseInputs(*replayText, 1, replayErrors);
  EXPECT_EQ(replayErrors.str(), "");
  ASSERT_EQ(presses.size(), 8u);
  EXPECT_EQ(game.players[0].greatCount + game.players[0].goodCount, 8);
  EXPECT_NE(said.find("Controller disconnected"), std::string::npos) << said;
  EXPECT_EQ(hands.noticeShown, "Controller disconnected: Virtual Drum Kit");
  // Each press is at its own moment: the chart time it was judged at, less the timer when it was
  // stamped, is the same for all of them, keys and buttons, though each waited a different while
  // before its frame was read. The event clock and the game's timer round apart by 1 ms. A
  // press's offset is known to lie between its chart time less the moment SDL surely had it
  // (low) and less the moment before it was made (high): the same when the test ran on.
  struct Offset {
    int64_t low, high;
  };
  std::vector<Offset> keyOffsets, padOffsets;
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(presses[i].player, 1) << i;
    EXPECT_TRUE(presses[i].slot == 0 || presses[i].slot == 1) << i;  // a Don
    const int64_t judged = presses[i].timeMs;
    const Offset offset{judged - hands.hits[i].reached, judged - hands.hits[i].at};
    (hands.hits[i].pad ? padOffsets : keyOffsets).push_back(offset);
  }
  ASSERT_EQ(keyOffsets.size(), 4u);
  int64_t keyLow = INT64_MAX, keyHigh = INT64_MIN;          // the least and the most a key's can be
  int64_t keysAtLeast = INT64_MIN, keysAtMost = INT64_MAX;  // what every key's offset allows
  for (const Offset& o : keyOffsets) {
    keyLow = std::min(keyLow, o.low);
    keyHigh = std::max(keyHigh, o.high);
    keysAtLeast = std::max(keysAtLeast, o.low);
    keysAtMost = std::min(keysAtMost, o.high);
  }
  EXPECT_LE(keysAtLeast - keysAtMost, 2);
  for (const Offset& o : padOffsets) {
    EXPECT_GE(o.high, keyLow - 1);
    EXPECT_LE(o.low, keyHigh + 1);
  }

  // The drum got its default, written for the player to see.
  const auto padconf = ReadWholeFile(prog + "/padconf.ini");
  ASSERT_TRUE(padconf.has_value());
  EXPECT_NE(padconf->find("L_DongP1=button 1"), std::string::npos) << *padconf;

  // The replay plays back to the same counts.
  SimulateArgs args;
  args.path = prog + "/songs/drum.kba";
  args.inputsPath = replay;
  std::ostringstream out, errors;
  ASSERT_EQ(RunSimulation(args, out, errors), 0) << errors.str();
  const auto report = nlohmann::json::parse(out.str());
  const auto& p1 = report["players"][0];
  EXPECT_EQ(p1["greatCount"], game.players[0].greatCount);
  EXPECT_EQ(p1["goodCount"], game.players[0].goodCount);
  EXPECT_EQ(p1["badCount"], game.players[0].badCount);
  EXPECT_EQ(p1["score"], game.players[0].score);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kb
