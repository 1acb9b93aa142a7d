// Score, combo, gauge, life and the per-tick bookkeeping of a player.
#include "play/scoring.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace kb {
namespace {

using test::Engine;
using test::MakeNote;

// A Good carries half the factor of a Great. noteTime 500 lies inside the 0 to 1000 gogo span that
// the gogo test sets up; outside it that test would lose its bonus.
NoteHit Hit(bool great, int big = 1) {
  NoteHit h;
  h.great = great;
  h.factor = great ? 1.0 : 0.5;
  h.big = big;
  h.noteTime = 500;
  return h;
}

// The amount each of n Greats (or Goods) adds, in order.
std::vector<int32_t> Amounts(Engine& e, int count, bool great) {
  std::vector<int32_t> out;
  for (int i = 0; i < count; ++i) {
    // ScoreHit leaves the amount pending, so each hit is flushed before the next one. The
    // difference is then that hit's amount alone, while the combo keeps growing across the loop.
    const int32_t before = e.players[0].score;
    ScoreHit(e.ctx, 0, Hit(great));
    e.FlushScore();
    out.push_back(e.players[0].score - before);
  }
  return out;
}

TEST(Scoring, StepwiseModeOneRaisesTheAmountEveryTenCombo) {
  Engine e;
  e.players[0].scoreInit = 300;
  e.players[0].scoreDiff = 80;
  const auto greats = Amounts(e, 110, true);
  EXPECT_EQ(greats[0], 300);
  EXPECT_EQ(greats[8], 300);
  // Index 9 is combo 10, where the multiplier becomes 1: 300 + 1 * 80 = 380. Combo 99 gives 300 +
  // 9 * 80 = 1020, and from combo 100 the multiplier stays at 10, giving 1100.
  EXPECT_EQ(greats[9], 380);
  EXPECT_EQ(greats[98], 1020);
  EXPECT_EQ(greats[99], 1100);
  EXPECT_EQ(greats[109], 1100);
  Engine g;
  g.players[0].scoreInit = 300;
  g.players[0].scoreDiff = 80;
  const auto goods = Amounts(g, 10, false);
  EXPECT_EQ(goods[0], 150);
  // A Good halves the whole stepped amount, not just the base: (300 + 80) / 2 = 190.
  EXPECT_EQ(goods[9], 190);
  EXPECT_EQ(g.players[0].goodCount, 10);
  EXPECT_EQ(g.players[0].gauge, 10.0);
}

TEST(Scoring, ModeTwoAddsTenThousandAtEveryHundredCombo) {
  Engine e;
  e.players[0].scoreMode = 2;
  e.players[0].scoreInit = 100;
  e.players[0].scoreDiff = 10;
  // The hit itself makes the combo 100, and both the bonus and the multiplier 8 go by that new
  // count.
  e.players[0].combo = 99;
  ScoreHit(e.ctx, 0, Hit(true));
  EXPECT_EQ(e.players[0].score, 10000);  // at once, beside the pending amount
  e.FlushScore();
  EXPECT_EQ(e.players[0].score, 10000 + 100 + 8 * 10);
  e.stable = true;  // not in the stable score mode
  e.players[0].combo = 199;
  ScoreHit(e.ctx, 0, Hit(true));
  e.FlushScore();
  // Combo 200 is another full hundred, yet only the pending 100 + 8 * 10 = 180 arrives.
  EXPECT_EQ(e.players[0].score, 10180 + 180);
}

TEST(Scoring, GogoRaisesGaugeAndAmountByAFifth) {
  Engine e;
  e.SetTracks({{MakeNote(500, Don)}}, {});
  e.charts.charts[0].gogoSpans = {{0, 1000}};
  e.charts.charts[0].gogoCount = {1, 0, 0};
  ScoreHit(e.ctx, 0, Hit(true));
  e.FlushScore();
  // A Great is worth 2 on the gauge and 1000 points here, so a fifth more makes 2.4 and 1200. The
  // stable hit below adds the plain 2 and 1000.
  EXPECT_DOUBLE_EQ(e.players[0].gauge, 2.4);
  EXPECT_EQ(e.players[0].score, 1200);
  e.stable = true;  // the stable score mode has no gogo bonus
  ScoreHit(e.ctx, 0, Hit(true));
  e.FlushScore();
  EXPECT_DOUBLE_EQ(e.players[0].gauge, 4.4);
  EXPECT_EQ(e.players[0].score, 2200);
}

TEST(Scoring, RollAndBalloonValuesPerMode) {
  struct Case {
    uint16_t scoreMode;
    bool stable, gogo;
    uint16_t kind;
    int32_t amount;
  } cases[] = {
      {1, false, false, Roll, 300}, {1, false, false, BigRoll, 360},
      {2, false, false, Roll, 100}, {2, false, false, BigRoll, 200},
      {1, true, false, Roll, 100},  {1, true, false, BigRoll, 150},
      {1, false, true, Roll, 360},  {1, false, true, BigRoll, 430},  // 432 rounded to tens
      {1, true, true, Roll, 100},   {0, false, false, Roll, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scoreMode << c.stable << c.gogo << " kind " << c.kind);
    // A fresh engine per row keeps the roll counters at exactly 1 after the single hit.
    Engine e;
    e.players[0].scoreMode = c.scoreMode;
    e.stable = c.stable;
    // Rolls take gogo from the player's current flag, so no chart or span is needed, unlike the
    // note hits above.
    e.players[0].gogo[0] = c.gogo;
    ScoreRollHit(e.ctx, 0, c.kind);
    e.FlushScore();
    EXPECT_EQ(e.players[0].score, c.amount);
    EXPECT_EQ(e.players[0].rollTotal, 1);
    EXPECT_EQ(e.players[0].sectionRolls, 1);
  }
  Engine b;
  b.players[0].gogo[0] = 1;
  ScoreBalloonHit(b.ctx, 0);
  ScoreBalloonBurst(b.ctx, 0, Balloon, true);
  ScoreBalloonBurst(b.ctx, 0, Potato, false);
  b.FlushScore();
  // With the gogo factor 1.2 the hit gives 300 * 1.2 = 360, the Balloon burst 5000 * 1.2 = 6000
  // and the Potato burst 1000 * 1.2 = 1200. lastBurstAmount holds the later burst, bonus included.
  EXPECT_EQ(b.players[0].score, 360 + 6000 + 1200);
  EXPECT_EQ(b.engine.lastBurstAmount, 1200);
  ScoreLateBurst(b.ctx, 0, 3);  // at once: 1.2 x (900 + 4700)
  // The late burst pays its three hits at 300 each plus 4700, and the score is read without a
  // flush.
  EXPECT_EQ(b.players[0].score, 7560 + 6720);
}

TEST(Scoring, PendingAdditionsWaitThenApplyAndStampTheDigits) {
  Engine e;
  e.ctx.now = 5000;
  AddPending(e.ctx, 0, 300);
  e.ctx.now = 5450;
  ApplyPendingAdditions(e.ctx, 0, false);
  EXPECT_EQ(e.players[0].score, 0);  // 450 ms is not yet more than 450
  e.ctx.now = 5451;
  ApplyPendingAdditions(e.ctx, 0, false);
  EXPECT_EQ(e.players[0].score, 300);
  EXPECT_EQ(e.players[0].digitChangeTimes[2], 5451u);  // 000000000300: from the hundreds
  EXPECT_EQ(e.players[0].digitChangeTimes[3], 5451u);  // and one more to the left
  EXPECT_EQ(e.players[0].digitChangeTimes[4], 0u);
  // Only the newest three stay pending.
  for (int i = 0; i < 5; ++i) AddPending(e.ctx, 0, 10);
  ApplyPendingAdditions(e.ctx, 0, false);
  // Of the five additions the two oldest are pushed into the score, 300 + 2 * 10 = 320, although
  // no time has passed since they were added.
  EXPECT_EQ(e.players[0].score, 320);
}

TEST(Scoring, ScoreMarkerLeavesTheJudgeLevelInTheLastDigit) {
  struct Case {
    int level;
    int32_t score, shown;
    bool autoplay;
  } cases[] = {{3, 123450, 123447, false}, {3, 123447, 123447, false}, {0, 123450, 123450, false},
               {3, 123450, 123450, true},  {9, 5, 5, false},           {9, 1000, 991, false}};
  // Level 3 turns a final 0 into 7 by taking 3 off the score. At level 9 a score of 1000 becomes
  // 991, while a score of 5 stays as it is. Autoplay and level 0 leave the score untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.score);
    Engine e;
    e.ctx.settings.judgeLevel = c.level;
    e.players[0].autoplay = c.autoplay;
    e.players[0].score = c.score;
    AfterNotes(e.ctx, 0);
    AfterNotes(e.ctx, 0);  // a second tick leaves it
    EXPECT_EQ(e.players[0].score, c.shown);
  }
}

TEST(Scoring, BadsAndMissesEmptyTheGaugeButNeverBelowZero) {
  Engine e;
  e.players[0].gauge = 3;
  e.players[0].combo = 12;
  ScoreBadOrMiss(e.ctx, 0, false, 100);
  // The loss is larger than the 3 that was left, so the gauge stops at 0.
  EXPECT_EQ(e.players[0].gauge, 0.0);
  EXPECT_EQ(e.players[0].combo, 0);
  ScoreBadOrMiss(e.ctx, 0, true, 200);
  EXPECT_EQ(e.players[0].gauge, 0.0);
  EXPECT_EQ(e.players[0].badCount, 2);
  // Each of the two calls raises the accuracy maximum by 2, whichever flag it was given.
  EXPECT_EQ(e.players[0].accuracyMax, 4);
}

TEST(Scoring, TwelveHardGaugeMissesFailThePlay) {
  Engine e;
  e.players[0].gaugeMode = 1;
  e.players[0].lifeStart = e.players[0].life = 10000;
  // Each miss costs 900 of the 10000, so eleven leave 100. The twelfth costs more than remains and
  // must stop at 0 rather than wrap round.
  for (int i = 0; i < 11; ++i) ScoreBadOrMiss(e.ctx, 0, true, 100);
  e.ctx.now = 7000;
  // Stamping while life remains must leave failedAt at 0; only the call after the twelfth miss
  // records the current time.
  StampFailure(e.ctx);
  EXPECT_EQ(e.players[0].life, 100);
  EXPECT_EQ(e.players[0].failedAt, 0u);
  ScoreBadOrMiss(e.ctx, 0, true, 100);
  StampFailure(e.ctx);
  EXPECT_EQ(e.players[0].life, 0);
  EXPECT_EQ(e.players[0].failedAt, 7000u);
  EXPECT_EQ(e.players[0].failedFlag, 1);
}

TEST(Scoring, LifeRisesByGaugeMode) {
  struct Case {
    uint16_t gaugeMode;
    bool courseMode, great;
    uint16_t life;
  } cases[] = {{2, false, true, 5016},  {2, false, false, 5004}, {1, false, true, 5016},
               {1, false, false, 5000}, {1, true, true, 5004},   {0, false, true, 5000}};
  // Mode 2 adds 16 for a Great and 4 for a Good, mode 1 adds 16 and nothing. Course mode cuts the
  // mode 1 Great to 4, and mode 0 leaves life alone.
  for (const Case& c : cases) {
    Engine e;
    e.players[0].gaugeMode = c.gaugeMode;
    e.ctx.settings.courseMode = c.courseMode;
    e.players[0].lifeStart = 10000;
    e.players[0].life = 5000;
    ScoreHit(e.ctx, 0, Hit(c.great));
    EXPECT_EQ(e.players[0].life, c.life) << c.gaugeMode << c.courseMode << c.great;
  }
}

TEST(Scoring, GaugeCapAndClearState) {
  struct Case {
    double gauge;
    uint16_t clearState;
    double capped;
  } cases[] = {
      // N 100, R 0.7, S 0.8: clear from 56 % of 2N, full from 70 %, cap 2 N R + 1 = 141.
      {111.0, 0, 111.0}, {112.0, 1, 112.0}, {139.0, 1, 139.0}, {140.0, 2, 140.0}, {200.0, 2, 141.0},
  };
  for (const Case& c : cases) {
    PlayerState p;
    p.stats[0].weightedHitNotes = 100;
    p.gaugeRate = 0.7;
    p.gaugeSecond = 0.8;
    p.gauge = c.gauge;
    // This writes both the state and the gauge: 200 is cut to 2 * 100 * 0.7 + 1 = 141, which still
    // counts as full. The cap lies above the full line of 140, so capping cannot undo that state.
    UpdateClearState(p);
    EXPECT_EQ(p.clearState, c.clearState) << c.gauge;
    EXPECT_DOUBLE_EQ(p.gauge, c.capped);
  }
}

TEST(Scoring, DancerLevelInQuartersOfTheClearLineShownAfterWholeBeats) {
  Engine e;
  PlayerState& p = e.players[0];
  p.stats[0].weightedHitNotes = 100;
  p.gaugeRate = 0.7;
  p.gaugeSecond = 0.8;
  e.charts.charts[0].tempoChanges = {{0, 120.0}};
  e.charts.charts[0].beatLengths = {500};
  struct Case {
    double gauge;
    int level;
  } cases[] = {{0, 0}, {27, 0}, {28, 1}, {84, 3}, {112, 4}, {200, 4}};
  // The clear line is 2 * 100 * 0.7 * 0.8 = 112, so a quarter is 28. Partial quarters are dropped,
  // 27 giving 0, and a gauge past the line stays at level 4.
  for (const Case& c : cases) {
    p.gauge = c.gauge;
    UpdateDancerLevel(e.ctx, 2);
    EXPECT_EQ(e.engine.dancerLevel, c.level) << c.gauge;
  }
  // The shown level follows once two beats (1000 ms) passed since its last change.
  e.engine.dancerLevelShown = 0;
  e.engine.dancerChangeTime = 5000;
  e.ctx.now = 5999;
  UpdateDancerLevel(e.ctx, 2);
  EXPECT_EQ(e.engine.dancerLevelShown, 0);
  e.ctx.now = 6000;
  UpdateDancerLevel(e.ctx, 2);
  // The loop left the wanted level at 4, and the shown level jumps there in one go instead of
  // climbing step by step. The change time moves along, so the next wait counts from 6000.
  EXPECT_EQ(e.engine.dancerLevelShown, 4);
  EXPECT_EQ(e.engine.dancerChangeTime, 6000u);
}

TEST(Scoring, MilestonesCombosCallsAndFullCombo) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Don)}}, {});
  static const uint16_t voices[] = {50, 100};
  e.players[0].comboVoiceTable = voices;
  e.players[0].judgementShown = 2;
  e.ctx.now = 3000;
  e.players[0].combo = 49;
  AfterNotes(e.ctx, 0);
  // A combo of 49 is rounded down to its last full ten, so a milestone counts even when its exact
  // combo was never seen.
  EXPECT_EQ(e.players[0].comboMilestone, 40);
  EXPECT_EQ(e.players[0].milestoneTime, 3000u);
  EXPECT_EQ(e.players[0].bigMilestoneTime, 0u);
  e.players[0].combo = 100;  // course Oni: big milestones every 100
  AfterNotes(e.ctx, 0);
  EXPECT_EQ(e.players[0].comboMilestone, 100);
  EXPECT_EQ(e.players[0].bigMilestoneTime, 3000u);
  EXPECT_EQ(e.sounds.comboCalls, std::vector<int>{100});  // 50 was passed over
  EXPECT_EQ(e.players[0].maxCombo, 100);
  // Full combo: no Bad, a Great, a second after the last note.
  e.players[0].greatCount = 1;
  // The last note is at 1000, so 1999 is one millisecond short of the full second. This check
  // reads the chart clock, while the milestone stamps above use ctx.now.
  e.clock.chartTime = 1999;
  AfterNotes(e.ctx, 0);
  EXPECT_EQ(e.players[0].fullCombo, 0);
  e.clock.chartTime = 2000;
  AfterNotes(e.ctx, 0);
  EXPECT_EQ(e.players[0].fullCombo, 1);
  EXPECT_EQ(e.sounds.fullComboCalls, 1);
}

}  // namespace
}  // namespace kb
