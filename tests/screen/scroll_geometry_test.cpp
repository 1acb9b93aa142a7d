// Where notes are drawn: the measured x of drawn notes against the scroll formula, and the
// distance rules of the BM / HB scroll modes.
#include <gtest/gtest.h>

#include <cmath>

#include "chart/scroll_math.h"
#include "screen_fixture.h"

namespace kb {
namespace {

using test::kCell;
using test::kDonColour;
using test::ScreenRig;

// x of a note at time x seen at chart time t: one measure length covers the lane width.
int ExpectedX(const LaneViewport& lane, int32_t noteTime, int32_t t, double scroll) {
  const double measure = 4 * 60.0 / 120 * 1000;
  return lane.left + lane.hitX +
         static_cast<int>(std::trunc((noteTime - t) / measure * lane.width * scroll));
}

struct GeometryCase {
  double speed;   // Playspeed: chart milliseconds per platform millisecond
  double scroll;  // the chart's scroll factor
  int hitX;
};

class DrawnNotePositions : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(DrawnNotePositions, EveryDrawnDonStandsWhereTheFormulaPutsIt) {
  const GeometryCase gc = GetParam();
  ScreenRig rig;
  rig.options.playSpeedFactor = 1.0 / gc.speed;
  rig.lanes[0].hitX = gc.hitX;
  std::vector<std::pair<uint16_t, int32_t>> notes;
  for (int k = 1; k <= 40; ++k) notes.push_back({Don, 500 * k});  // one Don per beat at BPM 120
  rig.SetNotes(notes);
  rig.SetMeasures(12, 2000);
  rig.ScrollFactor(gc.scroll);
  const LaneViewport& lane = rig.lanes[0];
  const int row = lane.top + lane.centreY;
  int checked = 0;
  for (int32_t tickTime : {0, 700, 1234, 3000, 7777}) {
    for (uint32_t sinceTick : {0u, 7u, 16u}) {
      const uint32_t tickNow = 50000;
      rig.Snapshot(tickTime, tickNow);
      rig.Draw(tickNow + sinceTick);
      // The frame shows the chart time of its own moment, carried on from the tick.
      const int32_t t = tickTime + static_cast<int32_t>(sinceTick * gc.speed);
      std::vector<int> expected;
      for (const auto& n : notes) {
        const int x = ExpectedX(lane, n.second, t, gc.scroll);
        if (x - kCell / 2 >= 0 && x + kCell / 2 <= kFrameWidth) expected.push_back(x - kCell / 2);
      }
      // Cells cut by the frame's edges are left out: only whole cells are compared.
      const std::vector<int> drawn = rig.RunStarts(row, kDonColour, kCell);
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(drawn.size(), expected.size()) << "t " << t;
      for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i], expected[i], 1) << "t " << t << " note " << i;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndScrolls, DrawnNotePositions,
                         ::testing::Values(GeometryCase{1.0, 1.0, 25}, GeometryCase{2.0, 1.0, 25},
                                           GeometryCase{1.0, 2.0, 25}, GeometryCase{2.0, 2.0, 25},
                                           GeometryCase{1.0, -1.0, 480}));

// latency.ini's offsets move where notes are drawn: with AudioOffset 30 a note stands where it
// stood 30 ms earlier (30 ms of scrolling further right); VideoOffset moves it the other way.
TEST(DrawnNotePositions, TheOffsetsShiftTheDrawnNotesByTheirTime) {
  ScreenRig rig;
  rig.lanes[0].hitX = 25;
  rig.SetNotes({{Don, 1500}});
  rig.SetMeasures(12, 2000);
  rig.ScrollFactor(1.0);
  const LaneViewport& lane = rig.lanes[0];
  const int row = lane.top + lane.centreY;
  struct Case {
    int32_t audio, video;
  };
  for (const Case o : {Case{0, 0}, Case{30, 0}, Case{0, 45}, Case{30, 45}, Case{-20, 0}}) {
    SCOPED_TRACE(testing::Message() << "audio " << o.audio << " video " << o.video);
    rig.audioOffsetMs = o.audio;
    rig.videoOffsetMs = o.video;
    rig.Snapshot(1000, 50000);
    rig.Draw(50000);
    const std::vector<int> drawn = rig.RunStarts(row, kDonColour, kCell);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0], ExpectedX(lane, 1500, 1000 - o.audio + o.video, 1.0) - kCell / 2, 1);
  }
}

// Notes far from the frame's time in milliseconds are still drawn when a slow tempo or a small
// scroll factor of their own brings them onto the lane, ahead or behind; fast ones that far
// away are not.
struct FarNoteCase {
  const char* name;
  std::vector<TempoChange> tempos;
  std::vector<ScrollChange> scrolls;
  int32_t t;
  std::vector<int32_t> donTimes;
  std::vector<int> drawnX;  // centres, left to right
};

class FarNotes : public ::testing::TestWithParam<FarNoteCase> {};

TEST_P(FarNotes, SlowOnesAreDrawnWhereTheirOwnTempoAndScrollPutThem) {
  const FarNoteCase& fc = GetParam();
  ScreenRig rig;
  std::vector<std::pair<uint16_t, int32_t>> notes;
  for (int32_t time : fc.donTimes) notes.push_back({Don, time});
  rig.SetNotes(notes);
  rig.SetMeasures(40, 2000);
  Chart& c = rig.charts.charts[0];
  c.tempoChanges = fc.tempos;
  c.tempoCount = static_cast<uint16_t>(fc.tempos.size());
  c.beatLengths.assign(fc.tempos.size(), 500);
  c.scrollChanges = fc.scrolls;
  c.scrollChangeFirst[0] = 0;
  c.scrollChangeCount[0] = static_cast<uint16_t>(fc.scrolls.size());
  rig.Snapshot(fc.t, 50000);
  rig.Draw(50000);
  const LaneViewport& lane = rig.lanes[0];
  std::vector<int> expected;
  for (int x : fc.drawnX) expected.push_back(x - kCell / 2);
  EXPECT_EQ(rig.RunStarts(lane.top + lane.centreY, kDonColour, kCell), expected);
}

// Lane 512 wide, judgement point at 25: at 120 BPM and factor 1 a measure (2000 ms) is 512 px.
INSTANTIATE_TEST_SUITE_P(
    TemposAndScrolls, FarNotes,
    ::testing::Values(
        // 60 s ahead at factor 0.01: 30 measures of 5.12 px; 20 s ahead at factor 1 is far off.
        FarNoteCase{"SmallFactorAhead",
                    {{0, 120.0, 1, 0, 1, 0, 0}},
                    {{0, 1.0, 0, 1}, {30000, 0.01, 15, 1}},
                    0,
                    {1000, 20000, 60000},
                    {25 + 153, 25 + 256}},
        // 1 BPM from 30 s: a note 60 s ahead is a quarter of a measure (128 px) away.
        FarNoteCase{"SlowTempoAhead",
                    {{0, 120.0, 1, 0, 1, 0, 0}, {30000, 1.0, 16, 0, 1, 0, 0}},
                    {{0, 1.0, 0, 1}},
                    0,
                    {1000, 20000, 60000},
                    {25 + 128, 25 + 256}},
        // A note 60 s behind, still unsettled, on a small reverse factor comes from the left.
        FarNoteCase{"SmallReverseFactorBehind",
                    {{0, 120.0, 1, 0, 1, 0, 0}},
                    {{0, -0.01, 0, 1}, {50000, 1.0, 25, 1}},
                    60000,
                    {0, 61000, 80000},
                    {25 + 153, 25 + 256}}),
    [](const auto& info) { return std::string(info.param.name); });

// The ready screen names the offsets when latency.ini sets any; without them the corner stays
// empty.
TEST(ReadyScreen, ShowsTheLatencyOffsetsWhenSet) {
  auto inkInCorner = [](int32_t audio, int32_t video) {
    ScreenRig rig;
    // An 8 x 12 status font whose every cell is solid white.
    rig.skin.pic.font = MakeSprite(96, 84);
    for (int y = 0; y < 84; ++y)
      for (int x = 0; x < 96; ++x) rig.skin.pic.font.pixels[static_cast<size_t>(y) * 96 + x] = ~0u;
    static const TextFallback kFontPicture{true, nullptr};
    rig.text = &kFontPicture;
    rig.SetNotes({{Don, 1500}});
    rig.SetMeasures(12, 2000);
    rig.audioOffsetMs = audio;
    rig.videoOffsetMs = video;
    rig.Snapshot(-1500, 50000);
    rig.snap.stageStatus = 1;
    rig.snap.clockRunning = false;
    rig.Draw(50000);
    std::vector<uint32_t> corner;
    for (int y = rig.fb.height - 30; y < rig.fb.height - 18; ++y)
      for (int x = 2; x < 200; ++x) corner.push_back(rig.Pixel(x, y));
    return corner;
  };
  const std::vector<uint32_t> plain = inkInCorner(0, 0);
  EXPECT_NE(inkInCorner(37, 0), plain);
  EXPECT_NE(inkInCorner(0, -12), plain);
  EXPECT_NE(inkInCorner(37, 0), inkInCorner(0, -12));
}

// A chart for the distance rules: 120 BPM, 240 BPM from 2000 ms, delays of 1000 ms at 1000 and
// of 500 ms at 3000.
Chart TempoChart() {
  Chart c;
  c.tempoChanges = {{0, 120.0, 1, 0, 1, 0, 0}, {2000, 240.0, 2, 0, 1, 0, 0}};
  c.beatLengths = {500, 250};
  c.delays = {{1000, 1000, 120.0}, {500, 3000, 240.0}};
  return c;
}

struct DistanceCase {
  const char* rule;
  bool bm;
  int32_t t, x;
  Target target;
  int32_t expected;
};

class ScrollDistances : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(ScrollDistances, FollowTheRule) {
  const DistanceCase dc = GetParam();
  const Chart chart = TempoChart();
  const int32_t t = dc.bm ? FrozenTime(chart, dc.t) : dc.t;
  EXPECT_EQ(ScrollDistance(chart, t, dc.x, 1.0, 512, dc.bm, dc.target), dc.expected)
      << dc.rule;
}


INSTANTIATE_TEST_SUITE_P(
    Rules, ScrollDistances,
    ::testing::Values(
        // Without BM each object moves at its own tempo: 1000 ms at 240 BPM is half a measure.
        DistanceCase{"own tempo", false, 2000, 3000, Target::Note, 512},
        DistanceCase{"own tempo before the change", false, 0, 2500, Target::Note, 1280},
        // With BM the note moves at the current tempo until the change is reached:
        // 0..1000 at 120 (256), the delay does not scroll, 2000..2500 at 240 (256).
        DistanceCase{"piecewise over a delay", true, 0, 2500, Target::Note, 512 + 256 - 256},
        // During the delay the field stands still at its start (1000 to 2000 at 120, less the
        // delay's own time); without BM the note keeps moving.
        DistanceCase{"frozen in the delay", true, 1500, 2500, Target::Note, 256},
        DistanceCase{"same frozen time", true, 1900, 2500, Target::Note, 256},
        DistanceCase{"moving without BM", false, 1500, 2500, Target::Note, 512},
        // On the last tempo the allowance takes off the delay still ahead: 1400 ms at 240.
        DistanceCase{"allowance", true, 2100, 4000, Target::BarLine, 716},
        // Notes before the first tempo change skip the piecewise rule, bar lines do not.
        DistanceCase{"note of tempo 0", true, 0, 900, Target::Note, 230}));

TEST(ScrollLookups, TheLastEntryAtOrBeforeTheTimeWins) {
  Chart c = TempoChart();
  c.scrollChanges = {{0, 1.0, 0, 1}, {1000, 2.0, 0, 0}, {900, -1.0, 0, 0}};
  c.scrollChangeCount[0] = 3;
  EXPECT_EQ(TempoIndexAt(c, -100), 0);
  EXPECT_EQ(TempoIndexAt(c, 2000), 1);
  EXPECT_DOUBLE_EQ(ScrollFactorAt(c, 0, 950), -1.0);  // the list order decides
  EXPECT_DOUBLE_EQ(ScrollFactorAt(c, 0, 1100), -1.0);
  EXPECT_DOUBLE_EQ(ScrollFactorAt(c, 1, 1100), 1.0);  // a track without changes
  EXPECT_TRUE(BmScrolling(c, 1, 0));
  EXPECT_FALSE(BmScrolling(c, 1, 128));  // Reg.Speed
  EXPECT_FALSE(BmScrolling(c, 0, 0));
}

}  // namespace
}  // namespace kb
