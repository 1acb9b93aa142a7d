// Pictures of the play screen: charts played by autoplay through the game's own engine and
// renderer (the --snapshot run), drawn with a skin the test writes, compared with committed
// pictures. Set KB_UPDATE_GOLDEN=1 to write the pictures anew after a deliberate change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/snapshot.h"
#include "gfx/image_loader.h"
#include "test_skin.h"

namespace kb {
namespace {

std::string TempFolder(const std::string& name) {
  const auto folder = std::filesystem::path(testing::TempDir()) /
                      ("kb_golden_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string GoldenPath(const std::string& name) {
  return std::string(KB_TEST_DATA_DIR) + "/screen/" + name + ".png";
}

struct Picture {
  std::shared_ptr<uint32_t[]> pixels;
  int width = 0, height = 0;
};

Picture Read(const std::string& path) {
  Picture p;
  if (DecodePng(path, p.pixels, p.width, p.height) != 0) p = {};
  return p;
}

// Channels may differ by this much (antialiased text of another font version); beyond it a
// handful of pixels may still differ.
constexpr int kChannelTolerance = 24;
constexpr int kPixelsAllowed = 24;

// The differing pixels in red over a darkened copy of the expected picture.
void WriteDiff(const std::string& path, const Picture& want, const Picture& got) {
  test::WriteRgbaPng(path, want.width, want.height, [&](int x, int y) -> uint32_t {
    const size_t i = static_cast<size_t>(y) * want.width + x;
    const uint32_t a = want.pixels[i], b = got.pixels[i];
    bool differs = false;
    for (int s = 0; s < 24; s += 8)
      differs |= std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) >
                 kChannelTolerance;
    if (differs) return 0xFFFF0000;
    return 0xFF000000 | ((a >> 2) & 0x3F3F3F);
  });
}

void ExpectMatchesGolden(const std::string& file, const std::string& name) {
  const std::string golden = GoldenPath(name);
  if (std::getenv("KB_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    std::filesystem::copy_file(file, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  const Picture want = Read(golden), got = Read(file);
  ASSERT_TRUE(want.pixels) << "no golden picture " << golden;
  ASSERT_TRUE(got.pixels) << "no picture written at " << file;
  ASSERT_EQ(got.width, want.width) << name;
  ASSERT_EQ(got.height, want.height) << name;
  int differing = 0;
  for (size_t i = 0; i < static_cast<size_t>(want.width) * want.height; ++i)
    for (int s = 0; s < 24; s += 8)
      if (std::abs(static_cast<int>((want.pixels[i] >> s) & 0xFF) -
                   static_cast<int>((got.pixels[i] >> s) & 0xFF)) > kChannelTolerance) {
        ++differing;
        break;
      }
  if (differing > kPixelsAllowed) {
    const std::string diff = file.substr(0, file.size() - 4) + "-diff.png";
    WriteDiff(diff, want, got);
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden << "; picture "
                  << file << ", differences in red " << diff;
  }
}

struct GoldenCase {
  const char* name;
  const char* chart;
  int32_t at;
  int players = 1;
  int mode = 2;
  uint16_t playOption = 0;
  int autoLevel = 100;
  uint16_t gaugeMode = 0;
  uint16_t notedist = 0;
  uint16_t showResult = 1;
  bool mirrored = false;
};

constexpr char kDense[] =
    "TITLE:dense\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n11112222,\n11112222,\n33334444,\n"
    "11112222,\n#END\n";
constexpr char kPlain[] =
    "TITLE:plain\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1111,\n1212,\n3434,\n1111,\n2222,\n#END\n";

const GoldenCase kCases[] = {
    // One Don a beat: the first stands one measure (the lane width) right of the mark.
    {"scroll1_measure_ahead", kPlain, 0},
    {"scroll2", "TITLE:s\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n#SCROLL 2\n1111,\n1212,\n#END\n",
     0},
    {"scroll_minus1",
     "TITLE:s\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n#SCROLL -1\n1111,\n1212,\n#END\n", 0},
    // Bar lines every measure, notes and the judgement word after the first hits.
    {"bar_lines_and_hits", kPlain, 2600},
    // With BM scrolling the field stands still during the delay.
    {"bm_during_delay",
     "TITLE:d\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#BMSCROLL\n#START\n1111,\n#DELAY "
     "1\n2222,\n1111,\n#END\n",
     2400},
    {"hb_during_delay",
     "TITLE:d\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#HBSCROLL\n#START\n1111,\n#DELAY 1\n#BPMCHANGE 240\n"
     "2222,\n1111,\n#END\n",
     2400},
    {"stealth", kPlain, 1000, 1, 2, 16},
    {"doron", kPlain, 1000, 1, 2, 8},
    // A balloon held at the judgement point (autoplay at a low level pops it slowly).
    {"balloon_at_mark",
     "TITLE:b\nBPM:120\nCOURSE:Oni\nLEVEL:5\nBALLOON:30\n#START\n1,\n7000,\n0008,\n1,\n#END\n",
     2600, 1, 2, 0, 5},
    // A roll reddens with each hit: after ten hits it is (255, 55, 55).
    {"roll_after_hits",
     "TITLE:r\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1,\n5000,\n0008,\n1,\n#END\n", 3000},
    {"go_go", "TITLE:g\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n#GOGOSTART\n1111,\n3333,\n#END\n",
     1200},
    {"two_players",
     "TITLE:duet\nBPM:120\nCOURSE:Oni\nLEVEL:5\nSTYLE:Double\n#START P1\n1111,\n1212,\n#END\n"
     "#START P2\n2222,\n3434,\n#END\n",
     1000, 2},
    // The drum, its flashes and the combo number stand left of the lane with Notedist.
    {"drum_and_combo", kDense, 3100, 1, 2, 0, 100, 0, 1},
    // The tenth combo puts up the milestone balloon; the gauge fills toward the clear line.
    {"milestone_and_gauge", kDense, 2300, 1, 2, 0, 100, 0, 1},
    // The hard gauge shows the life left; a LIFE count shows souls.
    {"hard_gauge", kDense, 3900, 1, 2, 0, 5, 1, 1},
    {"souls", "TITLE:l\nBPM:120\nCOURSE:Oni\nLEVEL:5\nLIFE:5\n#START\n11112222,\n11112222,\n#END\n",
     2900, 1, 2, 0, 5, 0, 1},
    // After the song: the compact result over the lane, and the full result screen.
    {"compact_result", kPlain, 14000},
    {"full_result", kPlain, 14000, 1, 2, 0, 100, 0, 0, 2},
    {"full_result_two_players",
     "TITLE:duet\nBPM:120\nCOURSE:Oni\nLEVEL:5\nSTYLE:Double\n#START P1\n1111,\n#END\n"
     "#START P2\n2222,\n#END\n",
     9000, 2, 2, 0, 5, 0, 0, 2},
    // A full gauge late in a long song: the dancers have joined and the mob jumps.
    {"dancers_and_mob",
     "TITLE:long\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n11111111,\n11111111,\n11111111,\n"
     "11111111,\n11111111,\n11111111,\n11111111,\n11111111,\n11111111,\n11111111,\n"
     "11111111,\n11111111,\n#END\n",
     21300},
    // A branched chart: the layers of the three tracks, autoplay moving up to the master track.
    {"branch_layers",
     "TITLE:br\nBPM:120\nCOURSE:Oni\nLEVEL:9\n#START\n1111,\n1111,\n#BRANCHSTART p,50,90\n"
     "#N\n1000,\n1000,\n#E\n1100,\n1100,\n#M\n1110,\n1110,\n#BRANCHEND\n2222,\n#END\n",
     4100},
    // The mirrored field: notes come from the left toward a mark near the right edge.
    {"mirrored_field", kPlain, 2600, 1, 2, 0, 100, 0, 0, 1, true},
    // The panel and the keyed game types.
    {"panel_game",
     "TITLE:p\nGAME:jube\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n80010420,\nFFFF0000,\n#END\n",
     2300},
    {"keyed_game",
     "TITLE:k\nGAME:bm\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1234,\n5674,\n1111,\n#END\n", 1200},
    {"window_mode0", kPlain, 1000, 1, 0},
    {"window_mode1", kPlain, 1000, 1, 1},
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, FrameMatchesThePicture) {
  const GoldenCase& gc = GetParam();
  const std::string folder = TempFolder(gc.name);
  test::WriteTestSkin(folder + "/prog");
  const std::string chart = folder + "/chart.kba";
  std::ofstream(chart, std::ios::binary) << gc.chart;
  SnapshotArgs args;
  args.path = chart;
  args.times = {gc.at};
  args.outDir = folder + "/out";
  args.players = gc.players;
  args.mode = gc.mode;
  args.autoLevel = gc.autoLevel;
  args.playOption = gc.playOption;
  args.gaugeMode = gc.gaugeMode;
  args.notedist = gc.notedist;
  args.showResult = gc.showResult;
  args.mirrored = gc.mirrored;
  args.programDirectory = folder + "/prog";
  std::ostringstream out, errors;
  ASSERT_EQ(RunSnapshotRun(args, out, errors), 0) << errors.str();
  ExpectMatchesGolden(args.outDir + "/frame-" + std::to_string(gc.at) + ".png", gc.name);
  // The pictures stay for a look only when the frame differs.
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(PlayScreen, Golden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kb
