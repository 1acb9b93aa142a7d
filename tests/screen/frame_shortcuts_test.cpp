// The frame's shortcuts change no pixel: the lane kept with its branch layers, the background
// left out under the lanes and the draws cut to their pictures' visible pixels. Frames of the
// default skin are drawn from one state three ways: as they come, with every kept picture and
// measured bound thrown away over a buffer of garbage, and with them all kept over garbage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/snapshot.h"
#include "screen/play_frame.h"

namespace kb {
namespace {

// Twelve measures at BPM 200 (1.2 s each) in go-go, a three-track branch from measure 3 on and
// a roll in the last measure of each track.
std::string BranchedChart(bool twoPlayers) {
  std::string body = "#GOGOSTART\n1212121212121212,\n1212121212121212,\n1212121212121212,\n";
  body += "#BRANCHSTART p,10,20\n";
  for (const char* track : {"#N\n", "#E\n", "#M\n"}) {
    body += track;
    for (int m = 0; m < 9; ++m) body += m == 8 ? "5000000000000008,\n" : "1122334411223344,\n";
  }
  body += "#BRANCHEND\n#GOGOEND\n";
  const std::string head = "TITLE:b\nBPM:200\nCOURSE:Oni\nLEVEL:9\n";
  if (twoPlayers)
    return head + "STYLE:Double\n#START P1\n" + body + "#END\n#START P2\n" + body + "#END\n";
  return head + "#START\n" + body + "#END\n";
}

void Garble(FrameBuffer& fb) {
  for (size_t i = 0; i < fb.section.size(); ++i) fb.section[i] = 0xA5C3E1F0u ^ (i * 2654435761u);
}

TEST(FrameShortcuts, FramesMatchWithAndWithoutTheKeptPicturesWhateverTheBufferHeld) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(testing::TempDir()) / ("kb_frame_shortcuts_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  struct Case {
    const char* what;
    int players;
    bool mirrored;
    uint16_t result;  // ShowResult
  } cases[] = {
      {"one player", 1, false, 1},
      {"two players", 2, false, 1},
      {"two players, mirrored field", 2, true, 1},
      {"two players, full result", 2, false, 2},
  };
  // Before the branch, while it steps over to Master, inside it (a hit lighting the lane every
  // 75 ms), and long after the end.
  const int32_t times[] = {600, 3600, 3640, 3690, 3760, 7000, 7030, 7070, 14100, 20000};
  for (const Case& c : cases) {
    const std::string chart = (folder / (std::to_string(c.players) + ".kba")).string();
    std::ofstream(chart, std::ios::binary) << BranchedChart(c.players == 2);
    SnapshotArgs args;
    args.path = chart;
    args.players = c.players;
    args.notedist = 1;
    args.mirrored = c.mirrored;
    args.showResult = c.result;
    args.programDirectory = KB_PROGRAM_DIR;
    std::ostringstream errors;
    std::unique_ptr<HeadlessPlay> play = HeadlessPlay::Start(args, errors);
    ASSERT_TRUE(play) << c.what << ": " << errors.str();
    bool composited = false;
    for (int32_t t : times) {
      play->PlayUntil(t);
      ScreenState& screen = play->game().render.screen;
      const ScreenState before = screen;
      const std::vector<uint32_t> shown = play->Compose(t).section;
      const ScreenState kept = screen;
      for (const LaneComposite& lane : kept.laneComposite)
        for (const auto& image : lane.images) composited = composited || !image.empty();
      auto redraw = [&](bool keep) {
        screen = before;
        if (keep) {
          screen.laneComposite = kept.laneComposite;
          screen.bounds = kept.bounds;
        } else {
          screen.laneComposite = {};
          screen.bounds = {};
        }
        Garble(play->game().skin.frame);
        return play->Compose(t, nullptr, false).section;
      };
      EXPECT_EQ(redraw(false), shown) << c.what << " at " << t << " ms, made anew";
      EXPECT_EQ(redraw(true), shown) << c.what << " at " << t << " ms, kept";
    }
    // Branched, the lanes were drawn from kept composites (the shortcut under test ran).
    EXPECT_TRUE(composited) << c.what;
  }
  if (!HasFailure()) fs::remove_all(folder);
}

}  // namespace
}  // namespace kb
