// The offsets of the hits: each press's offset kept with its judgement and its replay line, the
// mean, spread and histogram of the Great and Good hits, and the AudioOffset they suggest.
#include "play/timing_stats.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "play/replay.h"

namespace kb {
namespace {

using test::Engine;
using test::MakeNote;

// Presses at known offsets from notes 400 ms apart (windows 50 / 100 / 200 ms): mean 5 ms,
// spread 25 ms over the eight hits; the Bad has an offset, the Miss none, and neither counts.
TEST(TimingStats, PressesAtKnownOffsetsGiveTheExactMeanSpreadAndHistogram) {
  struct Press {
    int32_t offset;  // kNone: the note is left to pass
    JudgementKind kind;
  };
  constexpr int32_t kNone = 1000;
  const Press presses[] = {
      {5, JudgementKind::Great},    {5, JudgementKind::Great},   {5, JudgementKind::Great},
      {5, JudgementKind::Great},    {-25, JudgementKind::Great}, {35, JudgementKind::Good},
      {-35, JudgementKind::Good},   {45, JudgementKind::Good},   {70, JudgementKind::Bad},
      {kNone, JudgementKind::Miss},
  };
  Engine e;
  std::vector<Note> notes;
  for (size_t i = 0; i < std::size(presses); ++i)
    notes.push_back(MakeNote(1000 + 400 * static_cast<int32_t>(i), Don));
  e.SetTracks({notes}, {});
  e.engine.recordedPresses.reserve(64);
  for (size_t i = 0; i < std::size(presses); ++i) {
    const int32_t noteAt = notes[i].timeMs;
    e.TickAt(noteAt - 100);
    if (presses[i].offset != kNone)
      e.TapAndTick(e.DonKey(0, static_cast<int>(i % 2)), noteAt + presses[i].offset);
    e.TickAt(noteAt + 150);
  }
  e.TickAt(6000);

  const PlayerState& pl = e.players[0];
  EXPECT_EQ(pl.greatCount, 5);
  EXPECT_EQ(pl.goodCount, 3);
  EXPECT_EQ(pl.badCount, 2);
  const TimingSummary s = Summarize(pl.timing);
  EXPECT_EQ(s.hits, 8);
  EXPECT_DOUBLE_EQ(s.meanMs, 5.0);
  EXPECT_DOUBLE_EQ(s.spreadMs, 25.0);
  EXPECT_EQ(pl.timing.halfWindow, 50);
  std::array<uint16_t, kOffsetBins> bins{};
  bins[2] = 1;   // -35
  bins[3] = 1;   // -25
  bins[8] = 4;   // +5: just right of the middle bin (-3.3..+3.3)
  bins[12] = 1;  // +35
  bins[14] = 1;  // +45
  EXPECT_EQ(pl.timing.bins, bins);

  ASSERT_EQ(e.log[0].size(), std::size(presses));
  for (size_t i = 0; i < std::size(presses); ++i) {
    SCOPED_TRACE(i);
    const JudgementRecord& j = e.log[0][i];
    EXPECT_EQ(j.kind, presses[i].kind);
    EXPECT_EQ(j.pressed, presses[i].offset != kNone);
    EXPECT_EQ(j.offsetMs, j.pressed ? presses[i].offset : 0);
  }
  // Every press judged its note; the replay's lines say by how much.
  ASSERT_EQ(e.engine.recordedPresses.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_TRUE(e.engine.recordedPresses[i].judged);
    EXPECT_EQ(e.engine.recordedPresses[i].offsetMs, presses[i].offset);
  }
  // Ticks for the hit-error bar: the eight hits, the newest last.
  EXPECT_EQ(pl.hitTicks.ring[pl.hitTicks.index].offsetMs, 45);
  EXPECT_FALSE(pl.hitTicks.ring[pl.hitTicks.index].great);
}

// A big note is judged by its first hand, and its offset counts once.
TEST(TimingStats, ABigNoteCountsTheOffsetOfItsFirstHand) {
  for (const bool secondHand : {true, false}) {
    SCOPED_TRACE(secondHand ? "both hands" : "one hand");
    Engine e;
    e.SetTracks({{MakeNote(1000, BigDon)}}, {});
    e.TickAt(900);
    e.TapAndTick(e.DonKey(0, 0), 1012);
    if (secondHand) e.TapAndTick(e.DonKey(0, 1), 1020);
    e.RunUntil(1030, 1400, 8);
    EXPECT_EQ(e.players[0].greatCount, 1);
    EXPECT_EQ(e.players[0].timing.hits, 1);
    EXPECT_EQ(e.players[0].timing.sum, 12);
    ASSERT_EQ(e.log[0].size(), 1u);
    EXPECT_EQ(e.log[0][0].offsetMs, 12);
  }
}

// Autoplay's credit for a note it lets pass is no press: no offset.
TEST(TimingStats, AutoplaysPassingCreditHasNoOffset) {
  Engine e;
  e.players[0].autoplay = 1;
  e.SetTracks({{MakeNote(1000, Don)}}, {});
  e.TickAt(900);
  e.TickAt(1300);  // the note passed between two ticks, never pressed
  ASSERT_EQ(e.log[0].size(), 1u);
  EXPECT_FALSE(e.log[0][0].pressed);
  EXPECT_EQ(e.players[0].timing.hits, 0);
}

TEST(TimingStats, BinsSplitTheGoodWindowAndTheEndsTakeTheRest) {
  struct Case {
    int32_t offset, half;
    int bin;
  } cases[] = {
      {0, 50, 7},   {-3, 50, 7},   {3, 50, 7},         {4, 50, 8},
      {-4, 50, 6},  {-49, 50, 0},  {49, 50, 14},       {-50, 50, 0},
      {50, 50, 14}, {-500, 50, 0}, {500, 50, 14},      {0, 0, 7},
      {-90, 90, 0}, {89, 90, 14},  {INT32_MIN, 50, 0}, {INT32_MAX, 50, 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OffsetBin(c.offset, c.half), c.bin) << c.offset << " in +-" << c.half;
}

TEST(TimingStats, AnEmptyRecordSummarisesToNothing) {
  const TimingSummary s = Summarize(TimingStats{});
  EXPECT_EQ(s.hits, 0);
  EXPECT_EQ(s.meanMs, 0.0);
  EXPECT_EQ(s.spreadMs, 0.0);
}

// The offer: more than 10 ms one way over at least 30 hits, added to AudioOffset within its
// limits; nothing offered that would not change it.
TEST(TimingStats, ASteadyLeanOffersToMoveTheAudioOffset) {
  struct Case {
    int hits;
    int32_t offset;  // every hit at this offset
    int32_t audioOffset;
    bool offered;
    int32_t newAudioOffset;
  } cases[] = {
      {30, 11, 0, true, 11},   {30, 10, 0, false, 0},       {29, 40, 0, false, 0},
      {30, -11, 0, true, -11}, {30, -12, 20, true, 8},      {40, 20, 295, true, 300},
      {40, 20, 300, false, 0}, {40, -20, -290, true, -300}, {0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.hits << " hits at " << c.offset << ", AudioOffset " << c.audioOffset);
    TimingStats stats;
    for (int i = 0; i < c.hits; ++i) AddOffset(stats, c.offset, 100);
    const OffsetOffer offer = SuggestAudioOffset(stats, c.audioOffset);
    EXPECT_EQ(offer.offered, c.offered);
    if (c.offered) {
      EXPECT_EQ(offer.newAudioOffset, c.newAudioOffset);
    }
  }
  // The mean is rounded to the nearest millisecond: 35 hits at 12 and 5 at 16 lean 12.5.
  TimingStats stats;
  for (int i = 0; i < 35; ++i) AddOffset(stats, 12, 100);
  for (int i = 0; i < 5; ++i) AddOffset(stats, 16, 100);
  EXPECT_EQ(SuggestAudioOffset(stats, 0).newAudioOffset, 13);
}

TEST(TimingStats, TheReplayKeepsTheOffsetAfterTheCommentSign) {
  std::vector<RecordedPress> presses = {{995, 0, 0}, {1540, 1, 2}, {2000, 0, 1}};
  presses[0].judged = true;
  presses[0].offsetMs = -5;
  presses[1].judged = true;
  presses[1].offsetMs = 40;
  EXPECT_EQ(ReplayText(presses, "s.kba", 3),
            "# korinbo replay: s.kba, course 3\n# time_ms player slot\n"
            "995 1 0 # offset -5\n1540 2 2 # offset +40\n2000 1 1\n");
}

}  // namespace
}  // namespace kb
