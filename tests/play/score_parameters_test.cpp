#include "play/score_parameters.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "play/score_path.h"

namespace kb {
namespace {

struct NoteAt {
  uint16_t kind;
  int32_t timeMs;
};
struct Span {
  int32_t startMs, endMs;
};

constexpr uint16_t kPattern[] = {Don, Ka, Don, Don, BigDon, Ka, BigKa};

// n positions from t0, step ms apart; every 50th position from the 25th a roll (Roll and
// BigRoll in turn) lasting 100 ms, every 97th from the 50th a balloon.
std::vector<NoteAt> Generate(int n, int32_t t0 = 1000, int32_t step = 150,
                             std::vector<uint16_t> pattern = {std::begin(kPattern),
                                                              std::end(kPattern)},
                             bool rolls = true) {
  std::vector<NoteAt> notes;
  for (int i = 0; i < n; ++i) {
    const int32_t t = t0 + i * step;
    if (rolls && i % 50 == 25) {
      notes.push_back({static_cast<uint16_t>((i / 50) % 2 == 0 ? Roll : BigRoll), t});
      notes.push_back({RollEnd, t + 100});
    } else if (rolls && i % 97 == 50) {
      notes.push_back({Balloon, t});
      notes.push_back({RollEnd, t + 100});
    } else {
      notes.push_back({pattern[i % pattern.size()], t});
    }
  }
  return notes;
}

bool InSpans(const std::vector<Span>& spans, int32_t t) {
  for (const Span& s : spans) {
    if (s.startMs <= t && t < s.endMs) return true;
  }
  return false;
}

// A course as the reader leaves it: tracks in the note table with three spare entries each
// (state 1, time 0), statistics counted from the notes, balloons of 10 hits.
struct Course {
  Chart chart;
  std::vector<Note> table;
  PlayerState player;
  std::array<uint16_t, kMaxTracks> balloons{};
  std::array<uint16_t, kMaxTracks> dense{};

  Course(uint16_t course, uint16_t level, uint16_t scoreMode,
         const std::vector<std::vector<NoteAt>>& tracks,
         const std::vector<std::vector<Span>>& gogo) {
    chart.course = course;
    chart.level = level;
    chart.trackCount = static_cast<int32_t>(tracks.size());
    player.scoreMode = scoreMode;
    for (size_t t = 0; t < tracks.size(); ++t) AddTrack(static_cast<int>(t), tracks[t], gogo[t]);
    table.push_back({});
  }

  void AddTrack(int t, const std::vector<NoteAt>& notes, const std::vector<Span>& gogo) {
    chart.firstNote[t] = static_cast<uint16_t>(table.size());
    chart.lastNote[t] = notes.empty() ? 65535 : static_cast<uint16_t>(notes.size() - 1);
    chart.noteCount[t] = static_cast<uint16_t>(notes.size() + 3);
    chart.gogoFirst[t] = static_cast<uint16_t>(chart.gogoSpans.size());
    chart.gogoCount[t] = static_cast<uint16_t>(gogo.size());
    for (const Span& s : gogo) chart.gogoSpans.push_back({s.startMs, s.endMs, 0, 0, 0, 0});
    CourseStats& s = player.stats[t];
    int hits = 0;
    for (const NoteAt& n : notes) {
      Note note;
      note.kind = n.kind;
      note.timeMs = n.timeMs;
      const bool inGogo = InSpans(gogo, n.timeMs);
      if (n.kind <= BigKa) {
        ++hits;
        s.hitNotes++;
        s.hitNotesGogo += inGogo;
        if (hits >= 100) {
          s.notesFrom100++;
          s.notesFrom100Gogo += inGogo;
        }
      } else if (n.kind == Balloon || n.kind == Potato) {
        note.hitCount = 10;
        balloons[t]++;
        s.balloonHits += 10;
        s.balloonHitsGogo += inGogo ? 10 : 0;
        s.balloonsGogo += inGogo;
      }
      table.push_back(note);
    }
    if (s.notesFrom100 == 0) s.notesFrom100 = 1;
    for (int i = 0; i < 3; ++i) table.push_back(Note{.state = 1});
  }

  void Compute(bool stable = false, bool courseContinues = false) {
    ComputeScoreParameters({chart, table, balloons, dense, stable, courseContinues}, player);
  }
};

Course SingleTrack(uint16_t course, uint16_t level, uint16_t scoreMode, int n = 300) {
  return Course(course, level, scoreMode, {Generate(n)}, {{{1000 + 150 * 150, 1000 + 150 * 200}}});
}

TEST(ScoreTarget, DependsOnCourseAndLevel) {
  struct Case {
    uint16_t course, level, mode;
    bool stable;
    int64_t target;
  };
  const Case cases[] = {
      {0, 3, 1, false, 340000},  {1, 5, 1, false, 600000},   {2, 7, 1, false, 850000},
      {3, 9, 1, false, 1100000}, {3, 10, 1, false, 1200000}, {4, 12, 1, false, 1400000},
      {5, 1, 1, false, 700000},  {3, 10, 2, true, 1000000},  {3, 10, 1, true, 1200000},
      {0, 3, 2, false, 340000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScoreTarget(c.course, c.level, c.mode, c.stable), c.target)
        << "course " << c.course << " level " << c.level;
  }
}

// Expected values from an independent reference computation of the same rules.
TEST(ScoreParameters, StepwiseReachesTheTargetAsTheRulesCompute) {
  struct Case {
    const char* name;
    uint16_t course, level, mode;
    int n;
    int32_t init = 0;
    bool explicitZero = false;
    uint16_t dense = 0;
    int32_t I, D, E;
  };
  const Case cases[] = {
      {"Oni 10, mode 1", 3, 10, 1, 300, 0, false, 0, 890, 260, 4480},
      {"Oni 10, mode 2", 3, 10, 2, 300, 0, false, 0, 1070, 306, 4480},
      {"Easy 3, SCOREINIT:500", 0, 3, 1, 120, 500, false, 0, 500, 310, 4220},
      {"Edit 8: one pass keeps the estimates", 4, 8, 1, 200, 0, false, 0, 1850, 440, 6250},
      // D = trunc(0.084 x 8370) = 703 (not rounded in mode 2), I = 8370 - 7030.
      {"Tower 12, mode 2: one pass", 5, 12, 2, 200, 0, false, 0, 1340, 703, 8370},
      {"Hard 7, SCOREDIFF:0 written", 2, 7, 1, 150, 0, true, 0, 4540, 0, 7820},
      {"Normal 5, one dense balloon", 1, 5, 1, 250, 0, false, 1, 560, 160, 2720},
      // Swings between D 310 and 340 within 25000 of the target: stops at pass 450 (running
      // on to 500 would give D = 10 x trunc(0.07 E / 10) = 310).
      {"Oni 10, SCOREINIT:200", 3, 10, 1, 300, 200, false, 0, 200, 340, 4480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course course = SingleTrack(c.course, c.level, c.mode, c.n);
    course.player.chartScoreInit = c.init;
    course.player.scoreDiffExplicitZero = c.explicitZero;
    course.dense[0] = c.dense;
    course.Compute();
    EXPECT_EQ(course.player.scoreInit, c.I);
    EXPECT_EQ(course.player.scoreDiff, c.D);
    EXPECT_EQ(course.player.estimatedInitScore, c.E);
  }
}

TEST(ScoreParameters, BranchedCourseFollowsThePerfectPlayPath) {
  const int32_t sectionA = 1000 + 150 * 60, sectionB = sectionA + 150 * 80;
  const int32_t tail = sectionB + 150 * 60;
  const auto common = Generate(60);
  const std::vector<NoteAt> inA[3] = {Generate(40, sectionA, 300, {Don}, false),
                                      Generate(80, sectionA, 150, {Don, Ka, BigDon}, false),
                                      Generate(80, sectionA, 150, {BigDon, BigKa, Don, Ka}, false)};
  const std::vector<NoteAt> inB[3] = {Generate(60, sectionB, 150, {Don}, false),
                                      Generate(60, sectionB, 150, {Ka}, false),
                                      Generate(60, sectionB, 150, {BigKa, BigDon}, false)};
  std::vector<std::vector<NoteAt>> tracks;
  for (int t = 0; t < 3; ++t) {
    auto notes = common;
    notes.insert(notes.end(), inA[t].begin(), inA[t].end());
    notes.insert(notes.end(), inB[t].begin(), inB[t].end());
    const auto end = Generate(30, tail);
    notes.insert(notes.end(), end.begin(), end.end());
    tracks.push_back(notes);
  }
  Course course(2, 7, 1, tracks, {{}, {}, {{sectionA, sectionA + 150 * 40}}});
  BranchSection a, b;
  a.startMs = sectionA;
  b.startMs = sectionB;
  b.presetDecided = 1;
  b.presetTrack = 2;
  course.chart.branchSections = {a, b};
  course.chart.branchCount = 2;

  // Expert and Master both have 140 notes from the 100th on: the first (Expert) is principal.
  EXPECT_EQ(PrincipalTrack(course.chart, course.player), 1);
  const StepwisePath path = BuildStepwisePath(course.chart, course.table, 1, false);
  // 58 hits of 60 common positions (a roll and a balloon), 80 Expert, 60 Master (all big),
  // 29 of the last 30 (a roll).
  ASSERT_EQ(path.hits.size(), 58u + 80 + 60 + 29);
  int big = 0, gogo = 0;
  for (const PathHit& h : path.hits) {
    big += h.big;
    gogo += h.gogo;
  }
  EXPECT_EQ(big, 15 + 26 + 60 + 7);  // Master's gogo span is not on the path
  EXPECT_EQ(gogo, 0);

  course.Compute();
  EXPECT_EQ(course.player.scoreInit, 760);
  EXPECT_EQ(course.player.scoreDiff, 220);
  EXPECT_EQ(course.player.estimatedInitScore, 4460);
}

TEST(ScoreParameters, PathSumsRollLengthsWithBigAndGogoWeights) {
  // Rolls at positions 25 (Roll), 75 (BigRoll), 125 (Roll), 175 (BigRoll, in gogo), 225, 275,
  // each 100 ms + 50: Roll 150, BigRoll trunc(150 x 1.2) = 180, gogo BigRoll 1.2 or 2 times that.
  const Course course = SingleTrack(3, 10, 1);
  const StepwisePath one = BuildStepwisePath(course.chart, course.table, 0, false);
  const StepwisePath two = BuildStepwisePath(course.chart, course.table, 0, true);
  EXPECT_EQ(one.rollSum, 3 * 150 + 2 * 180 + 216);
  EXPECT_EQ(two.rollSum, 3 * 150 + 2 * 180 + 360);
  ASSERT_EQ(one.hits.size(), 291u);  // 300 positions less 6 rolls and 3 balloons
  int gogo = 0;
  for (const PathHit& h : one.hits) gogo += h.gogo;
  EXPECT_EQ(gogo, 49);  // positions 150..199 less the roll at 175
}

// Times that jump back (as a negative tempo leaves them) and spans that overlap and come in any
// order: each hit's gogo is what a plain look through every span says.
TEST(ScoreParameters, PathGogoHoldsForNotesInAnyTimeOrder) {
  std::vector<NoteAt> notes;
  for (int i = 0; i < 400; ++i) {
    const int32_t t = 1000 + (i % 100) * 37 + (i / 100) * 5 - ((i % 7 == 3) ? 900 : 0);
    notes.push_back({kPattern[i % 7], t});
  }
  const std::vector<Span> spans = {{3000, 3500}, {1200, 1300}, {1250, 2200},
                                   {3400, 3410}, {500, 800},   {4300, 9000}};
  const Course course(3, 10, 1, {notes}, {spans});
  const StepwisePath path = BuildStepwisePath(course.chart, course.table, 0, false);
  ASSERT_EQ(path.hits.size(), notes.size());
  int inGogo = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(path.hits[i].gogo, InSpans(spans, notes[i].timeMs) ? 1 : 0);
    inGogo += path.hits[i].gogo;
  }
  EXPECT_GT(inGogo, 50);
  EXPECT_LT(inGogo, 350);
}

TEST(ScoreParameters, StableModeGivesEveryNoteTheSameWorth) {
  struct Case {
    const char* name;
    uint16_t mode;
    int notes;     // 100 ms apart
    int bigNotes;  // the first ones are BigDon
    int32_t init2;
    int32_t I, E;
  };
  const Case cases[] = {
      // T 1200000: 12000 x 100 - 300 is 300 short, 12010 x 100 700 over: 12000 is kept.
      {"hundred Dons", 1, 100, 0, 0, 12000, 19480},
      // Ten Dons move the total by 100 a step: 1199700 (the balloon term is 300 x (0 - 1)),
      // 1199800, 1199900, then 1200000 at I 120030.
      {"ten Dons", 1, 10, 0, 0, 120030, 184390},
      {"SCOREINIT:300,500", 1, 100, 0, 500, 500, 19480},
      // 10910 x 110 - 300 is 200 short of 1200000, closer than 700 over.
      {"ten big notes", 1, 100, 10, 0, 10910, 19480},
      // Score mode 2 aims at 1000000 and only moves to a total at or above it: +700, not -400.
      {"ten big notes, mode 2", 2, 100, 10, 0, 9100, 16240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NoteAt> notes;
    for (int i = 0; i < c.notes; ++i) {
      notes.push_back({static_cast<uint16_t>(i < c.bigNotes ? BigDon : Don), 1000 + 100 * i});
    }
    Course course(3, 10, c.mode, {notes}, {{}});
    course.player.chartScoreInit = c.init2 != 0 ? 300 : 0;  // "SCOREINIT:300,500"
    course.player.chartScoreInit2 = c.init2;
    course.Compute(true);
    EXPECT_EQ(course.player.scoreInit, c.I);
    EXPECT_EQ(course.player.scoreDiff, 0);
    if (c.init2 == 0) {
      EXPECT_EQ(course.player.estimatedInitScore, c.E);
    }
  }
  // A generated Oni course with rolls, balloons and gogo (independent reference values).
  for (const auto& [mode, I] : {std::pair<uint16_t, int32_t>{1, 3150}, {2, 2620}}) {
    Course course = SingleTrack(3, 10, mode);
    course.Compute(true);
    EXPECT_EQ(course.player.scoreInit, I) << "mode " << mode;
  }
}

TEST(ScoreParameters, StableRollRunsLastFromTheirStartToTheirEnd) {
  // A run of Roll entries from 1000 to its RollEnd at 1830 (10 x 83): 1000 points; a BigRoll
  // of 165 ms: 150 points.
  const std::vector<NoteAt> notes = {{Roll, 1000},    {Roll, 1200},    {RollEnd, 1830},
                                     {BigRoll, 2000}, {RollEnd, 2165}, {Don, 3000},
                                     {BigKa, 3100}};
  const Course course(3, 10, 1, {notes}, {{}});
  const StableWalk walk = BuildStableWalk(course.chart, course.table, 0);
  EXPECT_EQ(walk.rollPoints, 1000 + 150);
  EXPECT_EQ(walk.noteUnits, 3);
}

TEST(ScoreParameters, ChartValuesAndScoreModeZero) {
  struct Case {
    const char* name;
    uint16_t mode, course;
    int32_t init, diff;
    int32_t I, D;
  };
  const Case cases[] = {
      {"both given, mode 1: rounded to tens", 1, 3, 1230, 125, 1230, 120},
      {"both given, mode 2: SCOREDIFF kept whole", 2, 3, 1230, 125, 1230, 125},
      {"both given on Easy", 1, 0, 400, 90, 400, 90},
      {"mode 0 without values", 0, 3, 0, 0, 1000, 1000},
      {"mode 0 with SCOREDIFF:125", 0, 3, 0, 125, 1000, 120},
      {"mode 0 with SCOREINIT:300", 0, 2, 300, 0, 300, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course course = SingleTrack(c.course, 8, c.mode);
    course.player.chartScoreInit = c.init;
    course.player.chartScoreDiff = c.diff;
    course.Compute();
    EXPECT_EQ(course.player.scoreInit, c.I);
    EXPECT_EQ(course.player.scoreDiff, c.D);
  }
}

// From the 1000th hit on every hit takes the multiplier of a 1000 combo; those hits still
// count by size and gogo. Expected values from the same rules summed hit by hit.
TEST(ScoreParameters, HitsPastTheThousandthKeepTheirSizeAndGogo) {
  struct Case {
    const char* name;
    uint16_t mode;
    int32_t I, D, E;
  };
  const Case cases[] = {
      {"mode 1", 1, 130, 40, 680},
      {"mode 2", 2, 160, 37, 680},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gogo from the 1100th position to the 1400th, big notes among the small ones.
    Course course(3, 10, c.mode, {Generate(1600)}, {{{1000 + 150 * 1100, 1000 + 150 * 1400}}});
    course.Compute();
    EXPECT_EQ(course.player.scoreInit, c.I);
    EXPECT_EQ(course.player.scoreDiff, c.D);
    EXPECT_EQ(course.player.estimatedInitScore, c.E);
  }
}

TEST(ScoreParameters, FiveHundredPassesFallBackToShareOfTheEstimate) {
  // One Don can never score an Oni 1 target of 700000: E = 700000, D = 10 x trunc(0.07 E / 10)
  // and, unless SCOREINIT: fixes it, I = 10 x trunc(0.3 E / 10).
  for (const auto& [init, I] : {std::pair<int32_t, int32_t>{100, 100}, {0, 210000}}) {
    Course course(3, 1, 1, {{{Don, 1000}}}, {{}});
    course.player.chartScoreInit = init;
    course.Compute();
    EXPECT_EQ(course.player.estimatedInitScore, 700000);
    EXPECT_EQ(course.player.scoreDiff, 49000);
    EXPECT_EQ(course.player.scoreInit, I);
  }
}

// Tens of thousands of notes overshoot the target even at 10 a note: the estimate falls below
// 34, and the passes and the fallback after 500 of them would leave I at 0 or below, so every
// hit would score nothing (or take points away). A note keeps at least 10.
TEST(ScoreParameters, ALongCourseStillScoresEveryNote) {
  struct Case {
    const char* name;
    uint16_t course, level;
    int notes;
    int32_t chartDiff;  // SCOREDIFF:, 0 for none
  };
  const Case cases[] = {
      {"Oni 10, 40000 notes", 3, 10, 40000, 0},
      {"Oni 10, 65000 notes", 3, 10, 65000, 0},
      {"Easy 1, 50000 notes", 0, 1, 50000, 0},
      {"Hard 8, 50000 notes, SCOREDIFF:100", 2, 8, 50000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course course(c.course, c.level, 1, {Generate(c.notes, 1000, 20, {Don}, false)}, {{}});
    course.player.chartScoreDiff = c.chartDiff;
    course.player.scoreDiff = c.chartDiff;
    course.Compute();
    EXPECT_GE(course.player.scoreInit, 10);
    EXPECT_GE(course.player.scoreDiff, 0);
    if (c.chartDiff != 0) {
      EXPECT_EQ(course.player.scoreDiff, c.chartDiff);
    }
  }
}

TEST(ScoreParameters, ACourseWithoutNotesFollowsTheRulesWithoutDividingByZero) {
  // No hit notes: notesFrom100 counts as 1, so W = 0.612 x (0 - 1) + 1 = 0.388 and the
  // estimate is trunc(T / 0.388) to tens. The stable computation divides T by at least one note.
  struct Case {
    const char* name;
    uint16_t course, mode;
    bool stable;
    int32_t I, D, E;
  };
  const Case cases[] = {
      // Passes never reach the target: after 500 of them D = 0.07 E, I = 0.3 E (to tens).
      {"Oni 10, stepwise", 3, 1, false, 927830, 216490, 3092780},
      {"Edit 10: the estimates", 4, 1, false, 927880, 216490, 3092780},
      {"Oni 10, mode 0", 3, 0, false, 1000, 1000, 3092780},
      {"Oni 10, stable, mode 2", 3, 2, true, 1000000, 0, 2577320},
      {"Easy 10, stable", 0, 1, true, 480000, 0, 1237110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Course course(c.course, 10, c.mode, {{}}, {{}});
    course.Compute(c.stable);
    EXPECT_EQ(course.player.scoreInit, c.I);
    EXPECT_EQ(course.player.scoreDiff, c.D);
    EXPECT_EQ(course.player.estimatedInitScore, c.E);
  }
}

TEST(ScoreParameters, ResultCountsClearedUnlessACourseContinues) {
  for (const bool stable : {false, true}) {
    for (const bool continues : {false, true}) {
      SCOPED_TRACE(testing::Message() << "stable " << stable << " continues " << continues);
      Course course = SingleTrack(2, 5, 1, 120);
      course.player.greatCount = 7;
      course.player.goodCount = 8;
      course.player.badCount = 9;
      course.player.rollTotal = 10;
      course.player.score = 1234;
      course.player.combo = 55;
      course.player.gogo = {1, 1, 1};
      course.Compute(stable, continues);
      EXPECT_EQ(course.player.greatCount, continues ? 7 : 0);
      EXPECT_EQ(course.player.goodCount, continues ? 8 : 0);
      EXPECT_EQ(course.player.badCount, continues ? 9 : 0);
      EXPECT_EQ(course.player.rollTotal, 10);  // not a result count of the computation
      EXPECT_EQ(course.player.score, 0);
      EXPECT_EQ(course.player.combo, 0);
      EXPECT_EQ(course.player.gogo, (std::array<int32_t, 3>{}));
    }
  }
}

TEST(ScoreParameters, PrincipalTrackSkipsTheTrackALevelHoldFixes) {
  struct Case {
    const char* name;
    std::array<int32_t, 3> notesFrom100;
    std::array<uint16_t, 3> holds;  // LevelHold records per track
    int d;
  };
  const Case cases[] = {
      {"most notes, first of equal ones", {5, 9, 9}, {0, 0, 0}, 1},
      {"one hold on Master leaves it out", {5, 9, 12}, {0, 0, 1}, 1},
      {"two holds clear the flag again", {5, 9, 12}, {0, 1, 1}, 2},
      {"the third hold sets it for its own track", {5, 9, 12}, {1, 0, 2}, 1},
      {"all zero become one", {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart;
    chart.trackCount = 3;
    PlayerState player;
    for (int t = 0; t < 3; ++t) {
      player.stats[t].notesFrom100 = c.notesFrom100[t];
      chart.levelHoldFirst[t] = static_cast<uint16_t>(chart.levelHolds.size());
      chart.levelHoldCount[t] = c.holds[t];
      chart.levelHolds.resize(chart.levelHolds.size() + c.holds[t]);
    }
    EXPECT_EQ(PrincipalTrack(chart, player), c.d);
    for (int t = 0; t < 3; ++t) EXPECT_GE(player.stats[t].notesFrom100, 1);
  }
}

TEST(ScoreParameters, IndexesFromTheChartAreCheckedAgainstTheTables) {
  Course course = SingleTrack(3, 10, 1, 40);
  course.chart.trackCount = 3;  // tracks 1 and 2 point outside the note table
  course.chart.firstNote[1] = 60000;
  course.chart.lastNote[1] = 10;
  course.chart.noteCount[1] = 13;
  course.chart.firstNote[2] = static_cast<uint16_t>(course.table.size() - 2);
  course.chart.lastNote[2] = 500;
  course.chart.noteCount[2] = 503;
  course.chart.gogoFirst[1] = 40;
  course.chart.gogoCount[1] = 9;
  course.chart.levelHoldFirst[2] = 7;
  course.chart.levelHoldCount[2] = 3;
  course.chart.branchCount = 4;  // more than the records held
  BranchSection s;
  s.startMs = 2000;
  s.presetDecided = 1;
  s.presetTrack = 9;  // beyond the tracks: the last one
  course.chart.branchSections = {s};
  const StepwisePath path = BuildStepwisePath(course.chart, course.table, 1, false);
  // Up to 2000 ms track 0 (7 notes), then the last entries of the table as track 2: the spare
  // entry (kind Don, time 0) is not reached again, being before the section's start.
  EXPECT_EQ(path.hits.size(), 7u);
  course.Compute();
  EXPECT_GT(course.player.scoreInit, 0);
}

TEST(ScoreParameters, ChartSetGivesEachPlayerItsOwnCourseAndBalloons) {
  Course p2 = SingleTrack(255, 10, 1, 200);  // no course chosen: Oni's target
  p2.balloons[0] = 3;
  ChartSet set;
  set.noteTable = p2.table;
  set.charts[1] = p2.chart;
  set.balloonCounts[1] = p2.balloons;
  set.balloonCounts[0] = {40, 40, 40};  // player 1's: must not be used for player 2
  PlayerState viaSet = p2.player;
  ComputeScoreParameters(set, 1, viaSet, false, false);

  p2.chart.course = 3;
  p2.Compute();
  EXPECT_EQ(viaSet.scoreInit, p2.player.scoreInit);
  EXPECT_EQ(viaSet.scoreDiff, p2.player.scoreDiff);
  EXPECT_EQ(viaSet.estimatedInitScore, p2.player.estimatedInitScore);
}

TEST(ScoreParameters, NudgeSteersTheTotalAndTheShares) {
  constexpr int64_t T = 1000000;
  struct Case {
    const char* name;
    int64_t S;
    int pass;
    int64_t I, D;
    bool initGiven, diffFree;
    int64_t newI, newD;
  };
  const Case cases[] = {
      // Too low.
      {"low, even pass, I share below 0.25", T - 9001, 2, 200, 100, false, true, 210, 100},
      {"low, odd pass, D share above 0.075", T - 9001, 3, 200, 100, false, true, 200, 90},
      {"low, D share high but I only 100", T - 9001, 3, 100, 100, false, true, 110, 100},
      {"low, D share below 0.065", T - 9001, 2, 1000, 50, false, true, 1000, 60},
      {"low, shares in range", T - 9001, 2, 300, 70, false, true, 310, 70},
      {"low, SCOREINIT given", T - 9001, 2, 300, 70, true, true, 300, 80},
      {"low, SCOREDIFF given", T - 9001, 2, 1000, 50, false, false, 1010, 50},
      {"low, both given", T - 9001, 2, 200, 100, true, false, 200, 100},
      {"low, I + 10 D is 0", T - 9001, 2, 0, 0, false, true, 10, 0},
      {"9000 short is close enough", T - 9000, 2, 200, 100, false, true, 200, 100},
      // Too high.
      {"high, even pass, I share above 0.35", T + 9001, 2, 400, 50, false, true, 390, 50},
      {"high, odd pass, D share below 0.065", T + 9001, 3, 400, 50, false, true, 400, 60},
      {"high, D share above 0.075", T + 9001, 3, 200, 100, false, true, 200, 90},
      {"high, SCOREINIT given", T + 9001, 2, 300, 70, true, true, 300, 60},
      {"high, shares in range", T + 9001, 2, 300, 70, false, true, 290, 70},
      {"high, SCOREDIFF given", T + 9001, 3, 400, 50, false, false, 390, 50},
      {"9000 over is close enough", T + 9000, 2, 400, 50, false, true, 400, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t I = c.I, D = c.D;
    NudgeScoreParameters(I, D, c.S, T, c.pass, c.initGiven, c.diffFree);
    EXPECT_EQ(I, c.newI);
    EXPECT_EQ(D, c.newD);
  }
}

TEST(ScoreParameters, AbsurdStatisticsGiveBoundedValuesAtOnce) {
  // Balloons worth far more than the target drive the estimate deeply negative; it is held
  // at the bounds of its 32-bit field and the share step needs no loop over it.
  for (const bool stable : {false, true}) {
    Course course = SingleTrack(3, 10, 1, 40);
    course.balloons[0] = 65535;
    course.player.stats[0].balloonHits = std::numeric_limits<int32_t>::max();
    course.player.stats[0].balloonHitsGogo = std::numeric_limits<int32_t>::max();
    course.Compute(stable);
    EXPECT_EQ(course.player.estimatedInitScore, -2000000000) << "stable " << stable;
  }
}

}  // namespace
}  // namespace kb
