// The default skin's HUD never collides with itself: the demo songs played by autoplay, one and
// two players, in every lane arrangement, with the combo forced to the widths a song may reach.
// The frame reports the rectangles it drew; those are held to the frame and kept off the
// judgement mark and the mascot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/headless.h"
#include "app/snapshot.h"
#include "screen/frame_png.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

const char* PartName(HudPart part) {
  static const char* const kNames[] = {"judgement mark",
                                       "mascot",
                                       "combo",
                                       "score",
                                       "added score",
                                       "roll counter",
                                       "balloon counter",
                                       "judgement word",
                                       "flying note",
                                       "milestone balloon",
                                       "branch balloon",
                                       "gauge",
                                       "soul"};
  return kNames[static_cast<int>(part)];
}

bool Overlap(const HudRect& a, const HudRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string Describe(const HudRect& r) {
  std::ostringstream s;
  s << PartName(r.part) << " P" << r.player + 1 << " (" << r.x << ", " << r.y << ") " << r.w << "x"
    << r.h;
  return s.str();
}

bool Among(HudPart part, std::initializer_list<HudPart> parts) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

// What must stay inside the frame, and what must also stay off the mark and the mascot.
constexpr std::initializer_list<HudPart> kInFrame = {
    HudPart::Combo,          HudPart::Score,         HudPart::AddedScore, HudPart::RollCounter,
    HudPart::BalloonCounter, HudPart::JudgementWord, HudPart::FlyingNote, HudPart::MilestoneBalloon,
    HudPart::BranchBalloon,  HudPart::Gauge,         HudPart::Soul};
constexpr std::initializer_list<HudPart> kOffMarkAndMascot = {
    HudPart::Combo, HudPart::AddedScore, HudPart::RollCounter, HudPart::BalloonCounter,
    HudPart::JudgementWord};

// Pairs of elements of the same player that must never cover each other.
struct Apart {
  HudPart a, b;
};
constexpr Apart kApart[] = {
    {HudPart::RollCounter, HudPart::BalloonCounter},
    {HudPart::BranchBalloon, HudPart::Gauge},
    {HudPart::BranchBalloon, HudPart::Soul},
    {HudPart::FlyingNote, HudPart::Score},
    {HudPart::Combo, HudPart::JudgementWord},
    {HudPart::AddedScore, HudPart::Gauge},
    {HudPart::Score, HudPart::Gauge},
    {HudPart::Score, HudPart::AddedScore},
    {HudPart::AddedScore, HudPart::AddedScore},
};

// The collisions of one frame, one line each (empty when the frame is clean).
std::vector<std::string> Collisions(const HudRects& hud, int frameHeight) {
  std::vector<std::string> found;
  const auto* begin = hud.rects.begin();
  const auto* end = begin + hud.count;
  for (const HudRect* r = begin; r != end; ++r) {
    if (Among(r->part, kInFrame) &&
        (r->x < 0 || r->y < 0 || r->x + r->w > kFrameWidth || r->y + r->h > frameHeight))
      found.push_back(Describe(*r) + " leaves the frame");
    for (const HudRect* o = begin; o != end; ++o) {
      if (o == r || !Overlap(*r, *o)) continue;
      const bool fixed = o->part == HudPart::JudgementMark || o->part == HudPart::Mascot;
      if (fixed && Among(r->part, kOffMarkAndMascot))
        found.push_back(Describe(*r) + " covers " + Describe(*o));
      for (const Apart& pair : kApart)
        if (r->player == o->player && r->part == pair.a && o->part == pair.b)
          found.push_back(Describe(*r) + " covers " + Describe(*o));
    }
  }
  return found;
}

std::vector<std::string> DemoCharts() {
  std::vector<std::string> charts;
  const fs::path songs = fs::path(KB_PROGRAM_DIR) / "songs";
  if (fs::exists(songs))
    for (const auto& e : fs::recursive_directory_iterator(songs))
      if (e.path().extension() == ".kba") charts.push_back(e.path().string());
  std::sort(charts.begin(), charts.end());
  return charts;
}

// A program folder of its own with the default skin (the layout is written back there).
std::string ProgramCopy(const std::string& name) {
  const fs::path dir =
      fs::path(testing::TempDir()) / ("kb_hud_layout_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(KB_PROGRAM_DIR) / "img", dir / "img", fs::copy_options::recursive);
  fs::copy_file(fs::path(KB_PROGRAM_DIR) / "dispconf.ini", dir / "dispconf.ini");
  return dir.string();
}

// The 512 x 384 screen only: the strip windows place the HUD at fixed rows of their own (the
// judgement word 12 rows over a lane that starts at the top, the second lane 100 rows down),
// whatever the layout file says.
struct LaneCase {
  const char* name;
  int players;
  int notedist;  // 0 the wide lane, 1 and 2 the drum and the combo left of it
};

class DefaultSkinHud : public ::testing::TestWithParam<LaneCase> {};

// The combo widths a song may show (9 shows none; 100 and 1000 add a digit; the large digits
// start at 50 or 100 by the course), the highest score and a large added score.
constexpr int kCombos[] = {9, 99, 100, 999, 1000, 9999};
constexpr int kStepMs = 350;

TEST_P(DefaultSkinHud, NothingLeavesTheFrameOrCoversTheMarkOrTheMascot) {
  const LaneCase& lc = GetParam();
  const std::vector<std::string> charts = DemoCharts();
  ASSERT_FALSE(charts.empty()) << "no demo songs in " << KB_PROGRAM_DIR;
  ASSERT_TRUE(fs::exists(fs::path(KB_PROGRAM_DIR) / "dispconf.ini")) << "the build writes it";
  const std::string prog = ProgramCopy(lc.name);
  int framesChecked = 0, combosShown = 0;
  for (const std::string& chart : charts) {
    SCOPED_TRACE(chart);
    SnapshotArgs args;
    args.path = chart;
    args.times = {0};
    args.outDir = prog + "/out";
    args.players = lc.players;
    args.mode = 2;
    args.notedist = static_cast<uint16_t>(lc.notedist);
    args.programDirectory = prog;
    std::ostringstream errors;
    std::unique_ptr<HeadlessPlay> play = HeadlessPlay::Start(args, errors);
    ASSERT_TRUE(play) << errors.str();
    GameState& game = play->game();
    game.render.screen.hud.enabled = true;
    const int32_t end = static_cast<int32_t>(LastNoteTimeOfAll(game.charts)) + 1000;
    size_t failures = 0;
    for (int32_t t = 0, k = 0; t < end && failures < 8; t += kStepMs, ++k) {
      play->PlayUntil(t);
      // Forced for this frame only: the play goes on with its own counts.
      std::array<PlayerState, kMaxPlayers> kept = game.players;
      for (int p = 0; p < lc.players; ++p) {
        game.players[p].combo = kCombos[(k + p) % std::size(kCombos)];
        game.players[p].score = 9999999;
        for (int& amount : game.players[p].pendingAdd.amount) amount = 999999;
      }
      const FrameBuffer& fb = play->Compose(t);
      game.players = kept;
      const HudRects& hud = game.render.screen.hud;
      EXPECT_EQ(hud.dropped, 0);
      ++framesChecked;
      combosShown += static_cast<int>(
          std::count_if(hud.rects.begin(), hud.rects.begin() + hud.count,
                        [](const HudRect& r) { return r.part == HudPart::Combo; }));
      const std::vector<std::string> found = Collisions(hud, fb.height);
      for (const std::string& line : found)
        ADD_FAILURE() << "at " << t << " ms, combo " << kCombos[k % std::size(kCombos)] << ": "
                      << line;
      if (!found.empty() && failures == 0) {
        // The first frame that collides, to look at.
        const std::string file =
            prog + "/" + fs::path(chart).stem().string() + "-" + std::to_string(t) + ".png";
        WriteFramePng(file, fb);
        ADD_FAILURE() << "the frame: " << file;
      }
      failures += found.size();
    }
  }
  EXPECT_GT(framesChecked, 100);
  if (lc.notedist != 0) {
    EXPECT_GT(combosShown, framesChecked / 2) << "the combo was drawn";
  }
  if (!HasFailure()) fs::remove_all(prog);
}

INSTANTIATE_TEST_SUITE_P(LanesAndPlayers, DefaultSkinHud,
                         ::testing::Values(LaneCase{"Wide", 1, 0}, LaneCase{"Drum", 1, 1},
                                           LaneCase{"NarrowDrum", 1, 2}, LaneCase{"TwoWide", 2, 0},
                                           LaneCase{"TwoDrum", 2, 1},
                                           LaneCase{"TwoNarrowDrum", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kb
