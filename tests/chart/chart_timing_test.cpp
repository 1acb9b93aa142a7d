// Note and record times against values worked out by hand from the timing formulas
// (120 BPM: a beat is 500 ms, a 4/4 measure 2000 ms).
#include <gtest/gtest.h>

#include "chart_test_util.h"

namespace kb::test {
namespace {

using Times = std::vector<int32_t>;

struct TimingCase {
  const char* name;
  const char* body;  // between #START and #END, at BPM:120
  Times notes;       // track 0, every real entry
  Times measureStarts;
  friend void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }
};

class TimingTest : public testing::TestWithParam<TimingCase> {};

TEST_P(TimingTest, NotesAndMeasuresFallWhereTheFormulasPutThem) {
  const TimingCase& c = GetParam();
  ChartHarness h;
  ASSERT_EQ(h.Read(std::string("BPM:120\n#START\n") + c.body + "#END\n"), 0);
  EXPECT_EQ(h.Times(0, 0), c.notes);
  EXPECT_EQ(h.set.measureStartTimes, c.measureStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Chart, TimingTest,
    testing::Values(
        // The first note at the very start is moved to 5 ms.
        TimingCase{"plain_measures",
                   "1111,\n1111,\n",
                   {5, 500, 1000, 1500, 2000, 2500, 3000, 3500},
                   {0, 2000}},
        // "1,2," ends the measure at the first comma; the rest of the line is lost.
        TimingCase{"one_measure_end_per_line", "1,2,\n", {5}, {0}},
        // A measure split over two lines keeps counting positions.
        TimingCase{"split_measure", "10\n10,\n", {5, 1000}, {0}},
        // 3/4 from the second measure: quarter positions of 375 ms, the third measure starts
        // at 2000 + 3 beats.
        TimingCase{"measure_ratio",
                   "1,\n#MEASURE 3/4\n1111,\n1,\n",
                   {5, 2000, 2375, 2750, 3125, 3500},
                   {0, 2000, 3500}},
        // A zero denominator keeps the ratio in force.
        TimingCase{"zero_denominator",
                   "1,\n#MEASURE 3/0\n11,\n1,\n",
                   {5, 2000, 3000, 4000},
                   {0, 2000, 4000}},
        // So does a fraction that does not parse as numerator/denominator.
        TimingCase{"unreadable_measure",
                   "1,\n#MEASURE 3 /4\n11,\n1,\n",
                   {5, 2000, 3000, 4000},
                   {0, 2000, 4000}},
        // A 0/4 measure that holds the tempo record in force has no length: the next
        // measure starts where it does.
        TimingCase{"zero_ratio_measure",
                   "#MEASURE 0/4\n1,\n#MEASURE 4/4\n01,\n1,\n",
                   {5, 1000, 2000},
                   {0, 0, 2000}},
        // Tempo change at position 2 of 4: the rest of the measure runs at 250 ms a beat.
        TimingCase{"mid_measure_tempo",
                   "11\n#BPMCHANGE 240\n11,\n1,\n1,\n",
                   {5, 500, 1000, 1250, 1500, 2500},
                   {0, 1500, 2500}},
        // #DELAY at position 0 moves the measure start; at position 2 the rest of the measure.
        TimingCase{"delays",
                   "1,\n#DELAY 0.5\n1,\n11\n#DELAY 0.25\n11,\n1,\n",
                   {5, 2500, 4500, 5000, 5750, 6250, 6750},
                   {0, 2500, 4500, 6750}},
        // A negative delay that pulls a note back to the start still leaves it a real note.
        TimingCase{"note_pulled_to_zero", "1,\n#DELAY -5\n1,\n", {5, 5}, {0, 0}},
        // A roll from the measure start ends at 5/6 of it.
        TimingCase{"roll_end", "500008,\n", {5, 1666}, {0}},
        // A hit note that ends a roll puts the roll's end 50 ms before itself.
        TimingCase{"roll_ended_by_hit", "500001,\n", {5, 1616, 1666}, {0}},
        // A digit followed by a letter marks a line to skip; text after "//" is a comment.
        TimingCase{"skipped_lines", "1x11,\n// 1111,\n#11,\n11, // 1\n", {5, 1000}, {0}},
        // Shift-JIS bytes after a digit do not skip the line; other characters are passed by.
        TimingCase{"odd_characters", "1\x82\xa0 1,\n", {5, 1000}, {0}},
        // A measure without comma at the end of the block is never placed.
        TimingCase{"unterminated_measure", "1,\n11\n", {5}, {0}},
        // A roll still open at the block's end ends at the time of its last position, a rest.
        TimingCase{"open_roll_ends_at_the_last_rest", "5000,\n", {5, 1500}, {0}},
        // The same with 64 positions: the last rest closes the measure text's first 64.
        TimingCase{"open_roll_ends_at_the_64th_rest",
                   "5000000000000000000000000000000000000000000000000000000000000000,\n",
                   {5, 1968},
                   {0}},
        // 80 positions of 25 ms over two lines with a marker between them: the positions on
        // either side of the 64th character of the measure text still fall in order.
        TimingCase{"long_measure_with_a_marker",
                   "1000000000000000000000000000000000000000\n#SCROLL 2\n"
                   "0000000000000000000000011000001000000001,\n1,\n",
                   {5, 1575, 1600, 1750, 1975, 2000},
                   {0, 2000}},
        // Measures of equal division repeat their positions' offsets until the tempo
        // (240 BPM: 1000 ms a measure), the length (3/4) or the division changes.
        TimingCase{
            "offsets_follow_tempo_length_and_division",
            "1010,\n1010,\n#BPMCHANGE 240\n1010,\n#MEASURE 3/4\n1010,\n1010,\n11,\n1010,\n",
            {5, 1000, 2000, 3000, 4000, 4500, 5000, 5375, 5750, 6125, 6500, 6875, 7250, 7625},
            {0, 2000, 4000, 5000, 5750, 6500, 7250}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartTiming, TempoRecordsCarryPlacementPhasesAndBeatLengths) {
  ChartHarness h;
  ASSERT_EQ(h.Read("BPM:120\n#START\n11\n#BPMCHANGE 240\n11,\n1,\n#END\n"), 0);
  const Chart& c = h.chart();
  ASSERT_EQ(c.tempoCount, 2);
  const TempoChange& t = c.tempoChanges[1];
  EXPECT_EQ(t.timeMs, 1000);
  EXPECT_DOUBLE_EQ(t.bpm, 240.0);
  EXPECT_EQ(t.measure, 1);
  EXPECT_EQ(t.posNum, 2);
  EXPECT_EQ(t.posDen, 4);
  // 1000 ms into a 1000 ms two-beat cycle: phase 0; into a 2000 ms four-beat cycle: 1000 ms
  // of the old tempo, 500 ms of the new.
  EXPECT_EQ(t.phase2Beat, 0);
  EXPECT_EQ(t.phaseNBeat, 500);
  EXPECT_EQ(c.beatLengths, (std::vector<int32_t>{500, 250}));
}

TEST(ChartTiming, TempoChangeInAnUnterminatedLastMeasureTakesTheEndOfTheLastMeasure) {
  ChartHarness h;
  ASSERT_EQ(h.Read("BPM:120\n#START\n1,\n1,\n#BPMCHANGE 60\n1\n#END\n"), 0);
  const Chart& c = h.chart();
  ASSERT_EQ(c.tempoCount, 2);
  EXPECT_EQ(c.tempoChanges[1].posDen, 0);     // never placed
  EXPECT_EQ(c.tempoChanges[1].timeMs, 4000);  // where a third measure would start
}

TEST(ChartTiming, DelayRecordsHoldStartDurationAndTempo) {
  ChartHarness h;
  ASSERT_EQ(
      h.Read("BPM:120\n#START\n1,\n#DELAY 0.5\n1,\n11\n#DELAY 0.25\n11,\n#DELAY 0\n1,\n#END\n"), 0);
  const Chart& c = h.chart();
  ASSERT_EQ(c.delayCount, 2);  // a zero delay counts for nothing
  EXPECT_EQ(c.delays[0].durationMs, 500);
  EXPECT_EQ(c.delays[0].timeMs, 5);  // 5 ms after the position before the pause
  EXPECT_EQ(c.delays[1].durationMs, 250);
  EXPECT_EQ(c.delays[1].timeMs, 5005);
  EXPECT_DOUBLE_EQ(c.delays[1].bpm, 120.0);
  // A tempo change inside the pause moves the pause's start to it and lends it its tempo.
  ChartHarness moved;
  ASSERT_EQ(moved.Read("BPM:120\n#START\n1,\n11\n#BPMCHANGE 240\n#DELAY 0.5\n11,\n#END\n"), 0);
  ASSERT_EQ(moved.chart().delayCount, 1);
  EXPECT_EQ(moved.chart().delays[0].timeMs, 3000);
  EXPECT_DOUBLE_EQ(moved.chart().delays[0].bpm, 240.0);
  // A tempo so slow that a beat saturates the time range: the pause's start saturates with it
  // (an int product of that beat overflowed) and stays at or before the position it was read at.
  ChartHarness slow;
  ASSERT_EQ(slow.Read("BPM:0.00001\n#START\n1\n#DELAY 1\n1,\n#END\n"), 0);
  ASSERT_EQ(slow.chart().delayCount, 1);
  EXPECT_LE(slow.chart().delays[0].timeMs, 5);
}

TEST(ChartTiming, ScrollTakesTheMeasureStartBeforeTheFirstDigitAndTheNextPositionAfter) {
  ChartHarness h;
  ASSERT_EQ(h.Read("BPM:120\n#START\n#SCROLL 2\n1111,\n11\n#SCROLL 0.5\n11,\n#END\n"), 0);
  const Chart& c = h.chart();
  ASSERT_EQ(c.scrollChangeCount[0], 3);
  const auto& s = c.scrollChanges;
  EXPECT_EQ(s[0].timeMs, 0);
  EXPECT_DOUBLE_EQ(s[0].factor, 1.0);
  EXPECT_EQ(s[1].timeMs, 0);
  EXPECT_DOUBLE_EQ(s[1].factor, 2.0);
  EXPECT_EQ(s[1].atMeasureStart, 1);
  EXPECT_EQ(s[2].timeMs, 3000);
  EXPECT_EQ(s[2].measure, 1);
  EXPECT_EQ(s[2].atMeasureStart, 0);
}

TEST(ChartTiming, GogoSpans) {
  struct Case {
    const char* body;
    int32_t start, end;
    uint16_t gogoHits;
  };
  const Case cases[] = {
      // Closed at a measure start: the span is exactly the second measure.
      {"1111,\n#GOGOSTART\n1111,\n#GOGOEND\n1,\n", 2000, 4000, 4},
      // Never closed: 60 s after the last position read.
      {"1111,\n#GOGOSTART\n1111,\n", 2000, 3500 + 60000, 4},
      // Started mid-measure: the start is the next position's time.
      {"11\n#GOGOSTART\n11,\n#GOGOEND\n1,\n", 1000, 2000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ChartHarness h;
    ASSERT_EQ(h.Read(std::string("BPM:120\n#START\n") + c.body + "#END\n"), 0);
    ASSERT_EQ(h.chart().gogoCount[0], 1);
    EXPECT_EQ(h.chart().gogoSpans[0].startMs, c.start);
    EXPECT_EQ(h.chart().gogoSpans[0].endMs, c.end);
    EXPECT_EQ(h.players[0].stats[0].hitNotesGogo, c.gogoHits);
  }
}

TEST(ChartTiming, BarLineSwitchesAndSections) {
  ChartHarness h;
  ASSERT_EQ(h.Read("BPM:120\n#START\n1,\n#BARLINEOFF\n#SECTION\n1,\n#BARLINEON\n1,\n#END\n"), 0);
  const Chart& c = h.chart();
  ASSERT_EQ(c.barLineSwitchCount[0], 3);
  EXPECT_EQ(c.barLineSwitches[1].measure, 1);
  EXPECT_EQ(c.barLineSwitches[1].visible, 0);
  EXPECT_EQ(c.barLineSwitches[2].measure, 2);
  EXPECT_EQ(c.barLineSwitches[2].visible, 1);
  EXPECT_EQ(c.sectionTimes, (std::vector<int32_t>{0, 2000}));
}

}  // namespace
}  // namespace kb::test
