/*
 * Feeds window events to WindowProc and checks what they change in the game state and what they
 * ask of the fake platform. Most tests hand an event straight to WindowProc through the fixture;
 * the last two queue events on the platform and let PumpMessagesFor deliver them. Game state and
 * platform last for one test, so later steps in a test build on the earlier ones.
 */
#include "app/window_proc.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace kb {
namespace {

// Builds an event for the platform's queue, where the pump tests need it; Send skips the queue.
WindowEvent MouseEvent(WindowEventKind kind, int x, int y) {
  WindowEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

class WindowProcTest : public ::testing::Test {
 protected:
  WindowProcTest() {
    // The anchor starts one client width to the left of the window, where no press inside it can
    // fall, and so stands for no press yet.
    game_.window.clientWidth = 512;
    game_.window.dragAnchor = {-512, 0};
  }
  void Send(WindowEventKind kind, int x = 0, int y = 0, bool left = false) {
    WindowEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.leftButton = left;
    WindowProc(game_, platform_, e);
  }
  void DropFiles(std::vector<std::string> files) {
    WindowEvent e;
    e.kind = WindowEventKind::DropFiles;
    e.files = std::move(files);
    WindowProc(game_, platform_, e);
  }
  GameState game_;
  FakePlatform platform_;
};

TEST_F(WindowProcTest, DestroyEndsEverything) {
  // Starts from another mode, so that the change to kStageOpenPending can be seen.
  game_.flags.stageMode = kStageReload;
  Send(WindowEventKind::Destroy);
  EXPECT_EQ(game_.flags.quitRequested, 1);
  EXPECT_EQ(game_.flags.stageMode, kStageOpenPending);
  EXPECT_TRUE(game_.window.destroyed);
}

TEST_F(WindowProcTest, FocusFlagsAndFullScreenSwitching) {
  Send(WindowEventKind::KillFocus);
  EXPECT_EQ(game_.flags.windowActive, 0);
  // Still -1, neither the 0 nor the 1 that the full-screen switches below leave here.
  EXPECT_EQ(platform_.fullScreenActive, -1);  // windowed: no display switching
  Send(WindowEventKind::SetFocus);
  EXPECT_EQ(game_.flags.windowActive, 1);

  game_.window.fullScreen = true;
  Send(WindowEventKind::KillFocus);
  EXPECT_EQ(platform_.fullScreenActive, 0);
  EXPECT_TRUE(platform_.cursorVisible);
  Send(WindowEventKind::SetFocus);
  EXPECT_EQ(platform_.fullScreenActive, 1);
  EXPECT_FALSE(platform_.cursorVisible);
}

TEST_F(WindowProcTest, DraggingMovesTheWindowOnlyAfterAPress) {
  Send(WindowEventKind::MouseMove, 50, 10, true);
  EXPECT_EQ(platform_.movedX, 0);  // no press seen yet
  Send(WindowEventKind::LeftButtonDown, 20, 5);
  Send(WindowEventKind::MouseMove, 30, 9, false);
  EXPECT_EQ(platform_.movedX, 0);  // button not held
  // The move is the pointer less the anchor: 30 - 20 = 10 across and 9 - 5 = 4 down.
  Send(WindowEventKind::MouseMove, 30, 9, true);
  EXPECT_EQ(platform_.movedX, 10);
  EXPECT_EQ(platform_.movedY, 4);
  // Positions count from the window's own corner, which moves along with the drag, so the pressed
  // point remains the right reference for the next move.
  EXPECT_EQ(game_.window.dragAnchor[0], 20);  // the anchor stays
  game_.window.fullScreen = true;
  // In a window this would have moved it by 60 - 20 = 40.
  Send(WindowEventKind::MouseMove, 60, 9, true);
  EXPECT_EQ(platform_.movedX, 10);  // never in full screen
}

TEST_F(WindowProcTest, DropOfOneFileOpensItAndSeveralAreRefused) {
  game_.flags.stageMode = kStageReload;
  DropFiles({"/songs/a.kba"});
  EXPECT_EQ(game_.stage.pendingChartPath, "/songs/a.kba");
  EXPECT_EQ(game_.flags.nextStagePending, 1);
  EXPECT_EQ(game_.flags.stageMode, kStageOpenPending);
  EXPECT_TRUE(platform_.messageBoxes.empty());

  // Set again because the first drop has already changed the mode; otherwise the check below would
  // pass without the second drop doing anything.
  game_.flags.stageMode = kStageReload;
  DropFiles({"/songs/b.kba", "/songs/c.kba"});
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].text,
            "\x82\xd0\x82\xc6\x82\xc2\x82\xbe\x82\xaf\x83\x68"
            "\x83\x8d\x83\x62\x83\x76\x82\xb5\x82\xc4\x82\xad"
            "\x82\xbe\x82\xb3\x82\xa2");
  EXPECT_EQ(platform_.messageBoxes[0].caption, "Korinbo");
  // The refused drop also clears the request left by the first one, while the path of that first
  // file stays.
  EXPECT_EQ(game_.flags.nextStagePending, 0);
  EXPECT_EQ(game_.flags.stageMode, kStageOpenPending);
  EXPECT_EQ(game_.stage.pendingChartPath, "/songs/a.kba");
  // One call for each drop so far, the refused one included.
  EXPECT_EQ(platform_.foregroundCalls, 2);

  DropFiles({std::string(300, 'x')});
  EXPECT_EQ(game_.stage.pendingChartPath.size(), 255u);  // cut to the path buffer
}

TEST_F(WindowProcTest, WaveBufferDoneSetsMusicFinished) {
  platform_.PostWaveBufferDone();
  // The notice waits in the platform's queue until a pump, even one of zero length, hands it on.
  PumpMessagesFor(game_, platform_, 0);
  EXPECT_EQ(game_.clock.musicFinished, 1);
}

TEST_F(WindowProcTest, PumpWaitsTheGivenTimeAndHandlesOneEventWithZero) {
  // Two presses at different places, so the anchor tells which event was handled last: 1 after the
  // first pump, 3 after the second.
  platform_.PushEvent(MouseEvent(WindowEventKind::LeftButtonDown, 1, 2));
  platform_.PushEvent(MouseEvent(WindowEventKind::LeftButtonDown, 3, 4));
  PumpMessagesFor(game_, platform_, 0);
  EXPECT_EQ(game_.window.dragAnchor[0], 1);
  EXPECT_EQ(platform_.now, 0u);
  PumpMessagesFor(game_, platform_, 17);
  EXPECT_EQ(game_.window.dragAnchor[0], 3);
  EXPECT_EQ(platform_.now, 17u);
}

}  // namespace
}  // namespace kb
