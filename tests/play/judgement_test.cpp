// Judge windows, key reading, settling and presses, driven tick by tick on the fake platform.
#include "play/judgement.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace kb {
namespace {

using test::Engine;
using test::MakeNote;

TEST(JudgeWindows, LevelsRangesAndTheRederivedLevel) {
  struct Case {
    int level;
    uint16_t great, good, bad;
    std::array<uint16_t, 3> windows;
    int derived;
  } cases[] = {
      {0, 5000, 5000, 5000, {50, 100, 200}, 0}, {9, 5000, 5000, 5000, {140, 280, 560}, 9},
      {0, 80, 5000, 5000, {80, 100, 200}, 3},   // 50 x 1.6 = 80 exactly
      {0, 150, 120, 5000, {150, 150, 200}, 9},  // Good never below Great
      {0, 5000, 5000, 60, {50, 100, 100}, 0},   // Bad never below Good
      {0, 10, 20, 30, {10, 20, 30}, 0},         // below every level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.great << " " << c.good);
    const JudgeWindowResult r = ComputeJudgeWindows(c.level, c.great, c.good, c.bad);
    EXPECT_EQ(r.windows, c.windows);
    EXPECT_EQ(r.judgeLevel, c.derived);
  }
}

TEST(Judgement, WindowEdgesAtLevelZero) {
  struct Case {
    int32_t offset;  // press time minus note time
    bool ka;         // pressed with the wrong colour
    int great, good, bad;
  } cases[] = {
      {25, false, 1, 0, 0},  {-25, false, 1, 0, 0},  {26, false, 0, 1, 0},  {-49, false, 0, 1, 0},
      {49, false, 0, 1, 0},  {50, false, 0, 0, 1},   {-99, false, 0, 0, 1}, {99, false, 0, 0, 1},
      {100, false, 0, 0, 0}, {-100, false, 0, 0, 0}, {10, true, 0, 0, 0},   {80, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << (c.ka ? " Ka" : " Don"));
    Engine e;
    e.SetTracks({{MakeNote(1000, Don)}}, {});
    e.TickAt(500);
    e.TapAndTick(c.ka ? e.KaKey(0, 0) : e.DonKey(0, 0), 1000 + c.offset);
    const PlayerState& p = e.players[0];
    EXPECT_EQ(p.greatCount, c.great);
    EXPECT_EQ(p.goodCount, c.good);
    EXPECT_EQ(p.badCount, c.bad);
    // Every press makes its sound, hit or not.
    ASSERT_EQ(e.sounds.hits.size(), 1u);
    EXPECT_EQ(e.sounds.hits[0].colour, c.ka ? 1 : 0);
  }
}

TEST(Judgement, AHeldKeyPressesOnceAndATapBetweenTicksCounts) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Don), MakeNote(1200, Don)}}, {});
  e.platform.now = e.base + 1000;
  e.platform.SetKeyDown(e.DonKey(0, 0), true);
  e.TickAt(1000);  // pressed: Great
  e.TickAt(1200);  // still held: no second press
  EXPECT_EQ(e.players[0].greatCount, 1);
  e.platform.SetKeyDown(e.DonKey(0, 0), false);
  e.TickAt(1201);
  e.TapAndTick(e.DonKey(0, 0), 1205);  // down and up between two ticks
  EXPECT_EQ(e.players[0].greatCount, 2);
}

TEST(Judgement, BigNoteBothHandsInOneTickOrWithinTheCountdown) {
  struct Case {
    uint32_t framerate;
    int32_t secondHandAfter;  // -1: no second hand
    int expectedScore;        // scoreInit 1000: big 2000, single 1000
  } cases[] = {
      {60, 0, 2000},                    // both keys in one tick
      {60, 16, 2000},                   // inside the 3-tick countdown
      {60, 60, 1000},                   // 60 ms later: counted as one hand
      {60, -1, 1000}, {120, 40, 2000},  // 6 ticks at 120 fps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.framerate << " fps, " << c.secondHandAfter);
    Engine e;
    e.ctx.settings.framerate = c.framerate;
    e.SetTracks({{MakeNote(1000, BigDon)}}, {});
    const int32_t step = static_cast<int32_t>(1000 / c.framerate);
    e.platform.now = e.base + 1000;
    e.platform.TapKey(e.DonKey(0, 0));
    if (c.secondHandAfter == 0) e.platform.TapKey(e.DonKey(0, 1));
    e.TickAt(1000);
    for (int32_t t = step; t <= 200; t += step) {
      if (c.secondHandAfter > 0 && t >= c.secondHandAfter && t - step < c.secondHandAfter) {
        e.platform.now = e.base + 1000 + static_cast<uint32_t>(t);
        e.platform.TapKey(e.DonKey(0, 1));
      }
      e.TickAt(1000 + t);
    }
    e.FlushScore();
    EXPECT_EQ(e.players[0].greatCount, 1);
    EXPECT_EQ(e.players[0].badCount, 0);
    EXPECT_EQ(e.players[0].score, c.expectedScore);
    EXPECT_EQ(e.NoteOf(0, 0, 0).state, 1);
  }
}

TEST(Judgement, AMissedNoteIsGivenUpWhenTheNextEntersItsWindow) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Don), MakeNote(1120, Don)}}, {});
  e.TickAt(1070);  // 1120 - 50: the next note not yet inside
  EXPECT_EQ(e.players[0].badCount, 0);
  e.TickAt(1071);
  EXPECT_EQ(e.players[0].badCount, 1);
  EXPECT_EQ(e.NoteOf(0, 0, 0).state, 2);
  ASSERT_EQ(e.log[0].size(), 1u);
  EXPECT_EQ(e.log[0][0].kind, JudgementKind::Miss);
  EXPECT_EQ(e.log[0][0].timeMs, 1000);
  // The next note is still there to be hit.
  e.TapAndTick(e.DonKey(0, 1), 1120);
  EXPECT_EQ(e.players[0].greatCount, 1);
}

TEST(Judgement, ALoneNoteIsMissedWhenItsBadWindowCloses) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Ka)}}, {});
  e.TickAt(1100);
  EXPECT_EQ(e.players[0].badCount, 0);
  e.TickAt(1101);
  EXPECT_EQ(e.players[0].badCount, 1);
  EXPECT_EQ(e.players[0].combo, 0);
}

TEST(Judgement, BalloonBurstInTimeGivesTheBonus) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Balloon, 5), MakeNote(2000, RollEnd), MakeNote(2500, Don)}}, {});
  e.TickAt(900);
  for (int i = 0; i < 5; ++i) e.TapAndTick(e.DonKey(0, i % 2), 1000 + 100 * i);
  e.TickAt(1500);
  e.FlushScore();
  EXPECT_EQ(e.players[0].score, 4 * 300 + 5000);
  EXPECT_EQ(e.players[0].rollTotal, 5);
  ASSERT_EQ(e.sounds.bursts.size(), 1u);
  EXPECT_FALSE(e.sounds.bursts[0]);
  EXPECT_EQ(e.players[0].inRoll, 0);
  // Ka presses do not count on a balloon; a press after the burst hits nothing.
  e.TapAndTick(e.KaKey(0, 0), 1600);
  e.FlushScore();
  EXPECT_EQ(e.players[0].score, 6200);
  EXPECT_EQ(e.players[0].badCount, 0);
}

TEST(Judgement, AutoplayBurstsABalloonBySpreadingItsHits) {
  Engine e;
  e.players[0].autoplay = 1;
  e.SetTracks({{MakeNote(1000, Balloon, 20), MakeNote(2000, RollEnd)}}, {});
  e.RunUntil(900, 2300, 8);
  e.FlushScore();
  EXPECT_EQ(e.NoteOf(0, 0, 0).state, 1);
  EXPECT_EQ(e.players[0].score, 19 * 300 + 5000);
  EXPECT_EQ(e.sounds.bursts.size(), 1u);
}

TEST(Judgement, TwoPlayersShareOnePotato) {
  Engine e;
  const std::vector<Note> potato = {MakeNote(1000, Potato, 3, 1600), MakeNote(2000, RollEnd)};
  e.SetTracks({potato}, potato, 2);
  e.TickAt(990);
  EXPECT_EQ(e.engine.sharedPotatoHits, 6);  // both players' counts, added as each enters
  e.TapAndTick(e.DonKey(0, 0), 1010);
  e.TapAndTick(e.DonKey(1, 0), 1020);
  e.TapAndTick(e.DonKey(0, 1), 1030);
  e.TapAndTick(e.DonKey(1, 1), 1040);
  e.TapAndTick(e.DonKey(0, 0), 1050);
  EXPECT_EQ(e.engine.sharedPotatoHits, 1);
  e.TapAndTick(e.DonKey(1, 0), 1060);
  e.FlushScore();
  EXPECT_EQ(e.engine.sharedPotatoHits, 0);
  // Player 1 made three balloon hits; player 2 two and the bursting hit. Both get the burst.
  EXPECT_EQ(e.players[0].score, 3 * 300 + 5000);
  EXPECT_EQ(e.players[1].score, 2 * 300 + 5000);
  EXPECT_EQ(e.players[0].inPotato, 0);
  EXPECT_EQ(e.players[1].inPotato, 0);
  EXPECT_EQ(e.NoteOf(0, 0, 0).state, 1);
  EXPECT_EQ(e.NoteOf(1, 0, 0).state, 1);
  ASSERT_EQ(e.sounds.bursts.size(), 1u);
  EXPECT_TRUE(e.sounds.bursts[0]);
}

TEST(Judgement, RollHitsCountWhileTheRollRuns) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Roll), MakeNote(1500, RollEnd), MakeNote(2000, Don)}}, {});
  e.TickAt(900);
  e.TapAndTick(e.KaKey(0, 0), 1000);
  e.TapAndTick(e.DonKey(0, 1), 1100);
  e.TapAndTick(e.DonKey(0, 0), 1400);
  e.TapAndTick(e.DonKey(0, 1), 1600);  // after the end: no roll hit
  e.FlushScore();
  EXPECT_EQ(e.players[0].rollTotal, 3);
  EXPECT_EQ(e.players[0].score, 900);
  EXPECT_EQ(e.NoteOf(0, 0, 0).hitCount, 3);
  EXPECT_EQ(e.players[0].combo, 0);
}

TEST(Judgement, AutoplayAtFullLevelHitsEveryNoteGreat) {
  Engine e;
  e.players[0].autoplay = 1;
  e.SetTracks(
      {{MakeNote(1000, Don), MakeNote(1100, Ka), MakeNote(1200, BigDon), MakeNote(1300, BigKa),
        MakeNote(1400, Roll), MakeNote(1700, RollEnd), MakeNote(1800, Don)}},
      {});
  e.RunUntil(800, 2500, 8);
  e.FlushScore();
  const PlayerState& p = e.players[0];
  EXPECT_EQ(p.greatCount, 5);
  EXPECT_EQ(p.goodCount + p.badCount, 0);
  EXPECT_EQ(p.combo, 5);
  EXPECT_GT(p.rollTotal, 3);
  // Big notes score double: 1000 + 1000 + 2000 + 2000 + 1000 plus the roll.
  EXPECT_EQ(p.score, 7000 + 300 * p.rollTotal);
}

TEST(Judgement, AutoplayLevelTurnsGreatsIntoGoodsOrMisses) {
  Engine e;
  e.players[0].autoplay = 1;
  e.engine.autoLevel = -1;  // every draw above it
  std::vector<Note> notes;
  for (int i = 0; i < 20; ++i) notes.push_back(MakeNote(1000 + 200 * i, i % 2 ? Ka : Don));
  e.SetTracks({notes}, {});
  e.RunUntil(800, 6000, 8);
  const PlayerState& p = e.players[0];
  EXPECT_EQ(p.greatCount, 0);
  EXPECT_EQ(p.goodCount, 20);  // passed notes are credited as Goods
  EXPECT_EQ(p.badCount, 0);
}

TEST(Judgement, GogoFollowsTheSpansOfTheCurrentTrack) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Don)}}, {});
  Chart& chart = e.charts.charts[0];
  chart.gogoSpans = {{1000, 2000}, {3000, 4000}};
  chart.gogoFirst = {0, 2, 2};
  chart.gogoCount = {2, 0, 0};
  struct Case {
    int32_t at;
    int expected;
  } cases[] = {{999, 0}, {1000, 1}, {1999, 1}, {2000, 0}, {3500, 1}, {4000, 0}};
  for (const Case& c : cases) {
    e.clock.chartTime = c.at;
    TrackGogo(e.ctx, 0, false);
    EXPECT_EQ(e.players[0].gogo[0], c.expected) << c.at;
    TrackGogo(e.ctx, 0, true);
    EXPECT_EQ(e.players[0].gogo[0], c.expected) << c.at;
  }
}

}  // namespace
}  // namespace kb

namespace kb {
namespace {

// Presses carry the moment they happened; the tick judges each at its own chart time.
TEST(PressTimes, APressIsJudgedAtItsOwnMoment) {
  Engine e;
  e.ctx.settings.framerate = 60;
  e.SetTracks({{MakeNote(1000, Don)}}, {});
  e.TickAt(1010);
  e.platform.now = e.base + 1015;  // 5 ms after that tick
  e.platform.TapKey(e.DonKey(0, 0));
  e.TickAt(1027);  // at the tick's time it would be 27 ms off: a Good
  EXPECT_EQ(e.players[0].greatCount, 1);
  EXPECT_EQ(e.players[0].goodCount, 0);
}

// AudioOffset moves the judged moment of a player's press by exactly its amount, either way.
TEST(PressTimes, TheAudioOffsetMovesTheJudgedMoment) {
  struct Case {
    int32_t pressAt, audioOffset;
    int great, good;
  };
  const Case cases[] = {
      {1030, 0, 0, 1},   // 30 ms late: a Good
      {1030, 30, 1, 0},  // heard 30 ms late: on time
      {1030, 5, 1, 0},   // 25 ms: still a Great
      {1030, 4, 0, 1},   // 26 ms: a Good
      {970, -30, 1, 0},  // heard early, pressed early
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pressAt << " with " << c.audioOffset);
    Engine e;
    e.ctx.settings.audioOffsetMs = c.audioOffset;
    e.SetTracks({{MakeNote(1000, Don)}}, {});
    e.TickAt(c.pressAt - 1);
    e.platform.now = e.base + static_cast<uint32_t>(c.pressAt);
    e.platform.TapKey(e.DonKey(0, 0));
    e.TickAt(c.pressAt + 1);
    e.RunUntil(c.pressAt + 2, 1400, 8);
    EXPECT_EQ(e.players[0].greatCount, c.great);
    EXPECT_EQ(e.players[0].goodCount, c.good);
  }
}

TEST(PressTimes, TwoTapsOfOneKeyBetweenTicksAreTwoPresses) {
  Engine e;
  e.ctx.settings.framerate = 60;
  e.SetTracks({{MakeNote(1000, Don), MakeNote(1010, Don)}}, {});
  e.TickAt(999);
  e.platform.now = e.base + 1001;
  e.platform.TapKey(e.DonKey(0, 0));  // down and up inside one tick
  e.platform.now = e.base + 1011;
  e.platform.TapKey(e.DonKey(0, 0));
  e.TickAt(1015);
  EXPECT_EQ(e.players[0].greatCount, 2);
  EXPECT_EQ(e.players[0].combo, 2);
}

TEST(PressTimes, ANoteIsNotGivenUpBeforeAnEarlierPressIsJudged) {
  Engine e;
  e.ctx.settings.framerate = 30;
  e.SetTracks({{MakeNote(1000, Don), MakeNote(1100, Don)}}, {});
  e.TickAt(1040);
  e.platform.now = e.base + 1048;  // still inside the first note's Good window
  e.platform.TapKey(e.DonKey(0, 1));
  e.TickAt(1075);  // by now the next note's window has opened
  EXPECT_EQ(e.players[0].goodCount, 1);
  EXPECT_EQ(e.players[0].badCount, 0);
  EXPECT_EQ(e.NoteOf(0, 0, 1).state, 0);
}

TEST(PressTimes, PressesFromBeforePlayAreForgotten) {
  Engine e;
  e.SetTracks({{MakeNote(1000, Don)}}, {});
  e.platform.now = e.base + 990;
  e.platform.TapKey(e.DonKey(0, 0));  // on the ready screen, which reads the key
  e.platform.GetAsyncKeyState(e.DonKey(0, 0));
  DrainDrumKeys(e.ctx);
  e.TickAt(1000);
  EXPECT_EQ(e.players[0].greatCount + e.players[0].badCount, 0);
}

}  // namespace
}  // namespace kb

namespace kb {
namespace {

// After a player's life ran out, what has not yet come onto the frame (at or beyond its right
// edge + 24 px, where the renderer would draw it) is settled, so nothing new comes in; what is
// already on the field plays out. The other player is left alone. Lane as Notedist 1 draws it:
// the mark at x 137 and 461 px per measure of 2000 ms, so x 536 is 1731 ms ahead.
TEST(FailureCleanup, SettlesTheFailedPlayersNotesBeyondTheRightEdge) {
  struct Case {
    int32_t time;
    double scroll;  // the note's #SCROLL
    bool settled;
  } cases[] = {
      {900, 2, true},  // a fast note is further out
      {1000, 1, false}, {1730, 1, false}, {1735, 1, true}, {2500, 1, true}, {3500, 1, true},
  };
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "plain");
    Engine e;
    std::vector<Note> notes;
    for (const Case& c : cases) notes.push_back(MakeNote(c.time, Don));
    e.SetTracks({notes}, notes, 2);
    for (int p = 0; p < 2; ++p) {
      Chart& chart = e.charts.charts[p];
      // One scroll change per note, in time order: the factor from the note's own time on.
      chart.scrollChangeFirst[0] = static_cast<uint16_t>(chart.scrollChanges.size());
      for (const Case& c : cases) chart.scrollChanges.push_back({c.time, c.scroll});
      chart.scrollChangeCount[0] = static_cast<uint16_t>(std::size(cases));
      e.ctx.settings.fields[p] = {137, 461};
    }
    e.ctx.settings.mirrorPlay = mirrored ? 1 : 0;
    e.players[0].failureCleanup = 1;
    e.clock.chartTime = 0;
    FailureCleanup(e.ctx, 0);
    FailureCleanup(e.ctx, 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].time);
      EXPECT_EQ(e.NoteOf(0, 0, i).state, cases[i].settled ? kNoteSettled : kNotePending);
      EXPECT_EQ(e.NoteOf(1, 0, i).state, kNotePending) << "player 2 still plays";
    }
  }
}

}  // namespace
}  // namespace kb
