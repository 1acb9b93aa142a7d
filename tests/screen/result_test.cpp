// The result once the song is over, drawn from hand-made snapshots: the rate, the full-combo and
// new-record marks of the result screen, and the compact line of counts over the lane in glyphs
// or, without the font picture, in words through the system's text output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/encoding.h"
#include "screen/timing_draw.h"
#include "screen_fixture.h"

namespace kb {
namespace {

using test::ScreenRig;

constexpr uint32_t kBoardColour = 0xFF406080;
constexpr uint32_t kFullComboColour = 0xFFF0C000;
constexpr uint32_t kRecordColour = 0xFFE03090;
constexpr uint32_t kFontColour = 0xFFF0F0F0;

Sprite Solid(int w, int h, uint32_t colour) {
  Sprite s = MakeSprite(w, h);
  for (int i = 0; i < w * h; ++i) s.pixels[i] = colour;
  return s;
}

struct Written {
  int x, y;
  std::string text;
  bool operator==(const Written&) const = default;
};

// A rig whose song is over and settled, with the result of the given kind showing, and a text
// output that keeps what it is asked to write.
struct ResultRig : ScreenRig {
  std::vector<Written> written;
  TextOutputFn output = [this](DeviceContext&, int x, int y, std::string_view s) {
    written.push_back({x, y, std::string(s)});
    return 1;
  };
  TextFallback fallback{false, &output};

  explicit ResultRig(uint16_t showResult) {
    options.ShowResult = showResult;
    Chart& second = charts.charts[1];
    second.tempoChanges = charts.charts[0].tempoChanges;
    second.beatLengths = charts.charts[0].beatLengths;
    second.tempoCount = 1;
    second.trackCount = 1;
    SetNotes({{Don, 1000}});
    SetNotes({{Don, 1000}}, 1);
    SetMeasures(2, 2000);
    Snapshot(9000, 50000);
    snap.clockRunning = false;
    snap.playPhase = 3;
    snap.musicFinished = true;
    text = &fallback;
    for (int p = 0; p < 2; ++p) {
      ResultPlayerLayout& at = layout.result.player[p];
      const int half = 256 * p;
      at.boardX = half + 128, at.boardY = 330;
      at.fullComboX = half + 60, at.fullComboY = 300;
      at.newRecordX = half + 200, at.newRecordY = 300;
      at.scoreX = half + 160, at.scoreY = 100;
      at.maxComboX = at.greatX = at.goodX = at.badX = at.rollX = at.rateX = half + 181;
      at.maxComboY = 120, at.greatY = 140, at.goodY = 160, at.badY = 180, at.rollY = 200;
      at.rateY = 220;
    }
    layout.result.songTitleY = -1;
    skin.pic.resultBoard[0] = Solid(60, 40, kBoardColour);
    skin.pic.resultMarkFullCombo = Solid(30, 20, kFullComboColour);
    skin.pic.resultMarkNewRecord = Solid(30, 20, kRecordColour);
  }
  void Counts(int p, uint16_t great, uint16_t good, uint16_t bad, int32_t score) {
    PlayerView& pl = snap.players[p];
    pl.greatCount = great, pl.goodCount = good, pl.badCount = bad, pl.score = score;
  }
  // What the text output was asked to write at (x, y); empty when nothing was.
  std::string At(int x, int y) const {
    for (const Written& w : written)
      if (w.x == x && w.y == y) return w.text;
    return "";
  }
  bool Has(const std::string& text) const {
    for (const Written& w : written)
      if (w.text == text) return true;
    return false;
  }
};

struct FullCase {
  const char* name;
  int players;
  uint16_t great, good, bad;
  int32_t score;
  uint32_t stored;
  const char* rate;  // player 1's rate as "%4d"
  bool fullCombo, record;
};

const FullCase kFullCases[] = {
    {"no_note_hit", 1, 0, 0, 0, 0, 0, "   0", false, false},
    {"all_hit_record", 1, 90, 10, 0, 125000, 125000, " 100", true, true},
    {"one_miss_below_the_record", 1, 2, 0, 1, 500, 800, "  66", false, false},
    {"two_players_never_show_a_record", 2, 90, 10, 0, 125000, 125000, " 100", true, false},
};

class FullResult : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullResult, ShowsTheRateTheMarksAndABoardPerPlayer) {
  const FullCase& fc = GetParam();
  ResultRig rig(2);
  rig.Counts(0, fc.great, fc.good, fc.bad, fc.score);
  rig.Counts(1, 5, 0, 5, 300);  // rate 50, no full combo
  rig.snap.storedHighScore = fc.stored;
  rig.Draw(50000, fc.players);
  // Numbers without digit pictures: status text at (x - 16, y - 6), the text output 2 higher.
  EXPECT_EQ(rig.At(181 - 16, 220 - 8), fc.rate);
  EXPECT_EQ(rig.Pixel(60, 300), fc.fullCombo ? kFullComboColour & 0xFFFFFF : 0u);
  EXPECT_EQ(rig.Pixel(200, 300), fc.record ? kRecordColour & 0xFFFFFF : 0u);
  EXPECT_EQ(rig.Pixel(128, 330), kBoardColour & 0xFFFFFF);
  // The second player's board (the first picture again), rate and marks only with two players.
  EXPECT_EQ(rig.Pixel(256 + 128, 330), fc.players == 2 ? kBoardColour & 0xFFFFFF : 0u);
  EXPECT_EQ(rig.At(256 + 181 - 16, 220 - 8), fc.players == 2 ? "  50" : "");
  EXPECT_EQ(rig.Pixel(256 + 60, 300), 0u);
  EXPECT_EQ(rig.Pixel(256 + 200, 300), 0u);
}

INSTANTIATE_TEST_SUITE_P(Result, FullResult, ::testing::ValuesIn(kFullCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A full gauge whose clear line is off the unit grid (160 x 0.75 = 120 with units of 16) is
// filled from end to end: the units after the line follow it without a hole.
TEST(ResultGauge, AFullGaugeIsFilledFromEndToEnd) {
  constexpr uint32_t kEmpty = 0xFF303038, kFilled = 0xFFE04030;
  ResultRig rig(2);
  Sprite gauge = MakeSprite(96, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 96; ++x) gauge.pixels[y * 96 + x] = y < 4 ? kEmpty : kFilled;
  gauge.height = 4;  // two rows: empty, filled
  rig.skin.pic.resultGauge = gauge;
  rig.settings.normaGaugeUnitWidth = 16;
  rig.layout.result.gaugeWidth = 160;
  rig.layout.result.player[0].gaugeX = 128;
  rig.layout.result.player[0].gaugeY = 250;
  PlayerView& pl = rig.snap.players[0];
  pl.clearFraction = 0.75;
  pl.lifeStart = 10000;  // a life gauge, here full
  pl.life = 10000;
  rig.Draw(50000);
  for (int x = 128 - 80; x < 128 + 80; ++x)
    ASSERT_EQ(rig.Pixel(x, 250), kFilled & 0xFFFFFF) << "x " << x;
  EXPECT_EQ(rig.Pixel(128 - 81, 250), 0u);
  EXPECT_EQ(rig.Pixel(128 + 80, 250), 0u);
  // Half the life: filled up to the middle, empty after it.
  pl.life = 5000;
  rig.Draw(50000);
  EXPECT_EQ(rig.Pixel(128 - 1, 250), kFilled & 0xFFFFFF);
  for (int x = 128; x < 128 + 80; ++x) ASSERT_EQ(rig.Pixel(x, 250), kEmpty & 0xFFFFFF) << "x " << x;
}

// Lane 0 of the rig: left 0, width 512, top 32, height 48, centre 24.
constexpr int kRight = 512, kTop = 32;

TEST(CompactResult, WithoutTheFontPictureWritesTheCountsInWords) {
  ResultRig rig(1);
  rig.Counts(0, 90, 8, 2, 98000);
  rig.snap.players[0].rollTotal = 37;
  rig.snap.storedHighScore = 98000;
  rig.Draw(50000);
  const int y = kTop + 24 - 8;
  EXPECT_EQ(rig.At(kRight - 400, y), "Rate:  98%");
  EXPECT_EQ(rig.At(kRight - 325, y), "\x81\x40\x97\xC7  90");                  // 良
  EXPECT_EQ(rig.At(kRight - 255, y), "\x81\x40\x89\xC2   8");                  // 可
  EXPECT_EQ(rig.At(kRight - 185, y), "\x81\x40\x95\x73\x89\xC2   2");          // 不可
  EXPECT_EQ(rig.At(kRight - 115, y), "\x81\x40\x98\x41\x91\xC5\x90\x94  37");  // 連打数
  EXPECT_EQ(rig.At(kRight - 385, kTop + 48 - 16), "New Record");
}

TEST(CompactResult, NewRecordOnlyForAScoreThatIsTheStoredBest) {
  struct Case {
    int32_t score;
    uint32_t stored, before;  // the best kept now, and before the play
    bool record;
  } cases[] = {
      {0, 0, 0, false},           // a first play that scored nothing
      {4000, 5000, 5000, false},  // below the best kept
      {5000, 5000, 4000, true},   // the best, just settled
      {5000, 5000, 5000, false},  // only matches the best kept before
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "score " << k.score << " stored " << k.stored << " before " << k.before);
    // In words, without the font picture.
    ResultRig words(1);
    words.Counts(0, 3, 0, 0, k.score);
    words.snap.storedHighScore = k.stored;
    words.snap.highScoreBeforePlay = k.before;
    words.Draw(50000);
    EXPECT_EQ(words.Has("New Record"), k.record);
    // In glyphs of the font picture (solid cells here): the 'N' at (R - 385, T + Lh - 16).
    ResultRig glyphs(1);
    glyphs.skin.pic.font = Solid(96, 84, kFontColour);
    glyphs.fallback.fontImagePresent = true;
    glyphs.Counts(0, 3, 0, 0, k.score);
    glyphs.snap.storedHighScore = k.stored;
    glyphs.snap.highScoreBeforePlay = k.before;
    glyphs.Draw(50000);
    EXPECT_EQ(glyphs.Pixel(kRight - 385 + 3, kTop + 48 - 16 + 5) == (kFontColour & 0xFFFFFF),
              k.record);
    EXPECT_TRUE(glyphs.written.empty());  // nothing went around the font picture
  }
}

// The timing words: the mean as early / late in whole ms, the spread; nothing without hits.
TEST(TimingResult, WordsForTheMeanAndTheSpread) {
  struct Case {
    int hits;
    double mean, spread;
    const char* meanWords;
    const char* spreadWords;
  } cases[] = {
      {8, 5.0, 25.0, "平均 5ms 遅め", "ばらつき 25ms"},
      {8, -12.5, 3.4, "平均 13ms 早め", "ばらつき 3ms"},
      {3, 0.4, 0.0, "平均 ぴったり", "ばらつき 0ms"},
      {0, 0.0, 0.0, "タイミング --", ""},
  };
  for (const Case& c : cases) {
    const TimingSummary s{c.hits, c.mean, c.spread};
    EXPECT_EQ(screen::MeanWords(s), c.meanWords);
    EXPECT_EQ(screen::SpreadWords(s), c.spreadWords);
  }
}

// The full result's panel: the words of each player's own hits, and the AudioOffset offer
// (new value shown) only on the panel whose hits make it, until it is taken.
TEST(TimingResult, ThePanelShowsEachPlayersOwnTimingAndTheOffer) {
  auto late = [](ResultRig& rig, int p, int hits, int32_t offset) {
    PlayerView& pl = rig.snap.players[p];
    pl.judgeWindows = {50, 100, 200};
    for (int i = 0; i < hits; ++i) AddOffset(pl.timing, offset + (i % 2 ? 6 : -6), 100);
  };
  const std::string offerFrom0 = Utf8ToCp932("O:AudioOffset 0→20");
  {
    ResultRig rig(2);
    late(rig, 0, 40, 20);
    late(rig, 1, 10, -30);  // too few hits for an offer
    rig.Draw(50000, 2);
    EXPECT_TRUE(rig.Has(Utf8ToCp932("平均 20ms 遅め ±6ms"))) << "player 1";
    EXPECT_TRUE(rig.Has(Utf8ToCp932("平均 30ms 早め ±6ms"))) << "player 2";
    EXPECT_TRUE(rig.Has(offerFrom0));
    int offers = 0;
    for (const auto& w : rig.written) offers += w.text.starts_with("O:");
    EXPECT_EQ(offers, 1) << "one offer for the machine";
  }
  {
    ResultRig rig(2);
    late(rig, 0, 40, 20);
    rig.snap.players[0].autoplay = 1;  // autoplay's presses say nothing of the sound
    rig.Draw(50000);
    EXPECT_TRUE(rig.Has(Utf8ToCp932("平均 20ms 遅め")));
    EXPECT_FALSE(rig.Has(offerFrom0));
  }
  {
    ResultRig rig(2);
    late(rig, 0, 40, 20);
    rig.snap.feedback = {0, true, false, 20, false};
    rig.Draw(50000);
    EXPECT_FALSE(rig.Has(offerFrom0));
    EXPECT_TRUE(rig.Has(Utf8ToCp932("AudioOffset=20 保存")));
  }
  {
    ResultRig rig(2);
    late(rig, 0, 40, 20);
    rig.snap.feedback = {0, true, true, 20, false};
    rig.Draw(50000);
    EXPECT_TRUE(rig.Has(Utf8ToCp932("latency.ini に書けません")));
  }
}

TEST(TimingResult, TheCompactResultWritesTheTimingUnderItsCounts) {
  ResultRig rig(1);
  rig.Counts(0, 8, 0, 0, 8000);
  for (int i = 0; i < 8; ++i) AddOffset(rig.snap.players[0].timing, i % 2 ? -10 : -20, 100);
  rig.Draw(50000);
  EXPECT_EQ(rig.At(kRight - 290, kTop + 48 - 17), Utf8ToCp932("平均 15ms 早め ±5ms"));
}

}  // namespace
}  // namespace kb
