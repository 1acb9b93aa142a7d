/*
 * Turns each judgement into changes of one player's state: counts, combo, gauge and life change at
 * once, while points mostly wait in a ring of pending slots until ApplyPendingAdditions moves them
 * into the score. The functions for after the notes then work on what the hits left behind: the
 * gauge is capped and rated, milestones and voices follow the combo, and failure depends on the
 * lives of all players together. Times are taken from c.now, and a slot time or failedAt of 0
 * means not set.
 */
#include "play/scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "play/score_rules.h"

namespace kb {
namespace {

constexpr uint16_t kLifeMax = 10000;

void Log(PlayContext& c, int p, const JudgementRecord& record) {
  if (c.engine.judgementLog[p]) c.engine.judgementLog[p]->push_back(record);
}

// The gogo multiplier of the stepwise score mode (the stable mode has none).
double GogoFactor(const PlayContext& c, bool gogo) {
  return gogo && !c.stableScoreMode ? 1.2 : 1.0;
}

// Rolls and balloons use this stored flag. ScoreHit asks InGogoSpan with the note's own time
// instead, so a press just after a span ended still earns its note the bonus.
bool PlayerInGogo(const PlayContext& c, int p) {
  const PlayerState& pl = c.players[p];
  return pl.gogo[std::clamp(pl.currentTrack, 0, kMaxTracks - 1)] != 0;
}

int32_t Round10(double value) {
  return 10 * static_cast<int32_t>(std::lround(value / 10));
}
int32_t Trunc10(double value) {
  return 10 * static_cast<int32_t>(value / 10);
}

// With shown 2 for a Great and 1 for a Good, mode 2 gives 16 or 4 and mode 1 gives 16 or 0 (4 or 0
// in course mode).
void RaiseLife(PlayContext& c, PlayerState& pl, int shown) {
  int32_t change = 0;
  if (pl.gaugeMode == 2) change = 12 * shown - 8;
  if (pl.gaugeMode == 1) change = c.settings.courseMode ? 4 * shown - 4 : 16 * shown - 16;
  pl.life = static_cast<uint16_t>(std::clamp<int32_t>(pl.life + change, 0, kLifeMax));
}

void LoseLife(PlayerState& pl) {
  if (pl.lifeStart == 0 || pl.life == 0) return;
  const int32_t loss = pl.gaugeMode == 1 ? 900 : pl.gaugeMode == 2 ? 250 : 1;
  pl.life = static_cast<uint16_t>(std::max<int32_t>(0, pl.life - loss));
}

// Twelve decimal digits, from the left; the changed ones and everything right of them.
void StampDigits(PlayerState& pl, int32_t before, int32_t after, uint32_t now) {
  char a[16], b[16];
  std::snprintf(a, sizeof a, "%012d", before);
  std::snprintf(b, sizeof b, "%012d", after);
  int k = 0;
  while (k < kScoreDigits && a[k] == b[k]) ++k;
  if (k == kScoreDigits) return;
  // The entries are filled from index 0: 990 to 1010 first differs at k = 8, so entries 0 to 4 get
  // the new time.
  const int count = std::min(kScoreDigits, 13 - k);
  for (int i = 0; i < count; ++i) pl.digitChangeTimes[i] = now;
}

}  // namespace

bool InGogoSpan(const Chart& chart, int track, int32_t timeMs) {
  if (track < 0 || track >= kMaxTracks) return false;
  const size_t first = chart.gogoFirst[track];
  const size_t end = std::min(chart.gogoSpans.size(), first + chart.gogoCount[track]);
  for (size_t i = first; i < end; ++i) {
    const GogoSpan& g = chart.gogoSpans[i];
    if (timeMs >= g.startMs && timeMs < g.endMs) return true;
  }
  return false;
}

void AddToScore(PlayContext& c, int p, int32_t amount) {
  PlayerState& pl = c.players[p];
  const int32_t before = pl.score;
  // Summed in 64 bits, so that a score near the int32 maximum stops there instead of overflowing.
  pl.score = static_cast<int32_t>(std::clamp<int64_t>(int64_t{pl.score} + amount, 0, INT32_MAX));
  StampDigits(pl, before, pl.score, c.now);
}

void AddPending(PlayContext& c, int p, int32_t amount) {
  PendingAdd& ring = c.players[p].pendingAdd;
  ring.index = (ring.index + 1) % kPendingSlots;
  // A slot still pending is applied before it is reused, so nothing is lost.
  if (ring.time[ring.index] != 0) AddToScore(c, p, ring.amount[ring.index]);
  ring.amount[ring.index] = amount;
  // Time 0 marks a free slot, so an amount added at timer 0 is stamped 1.
  ring.time[ring.index] = c.now != 0 ? c.now : 1;
}

void ApplyPendingAdditions(PlayContext& c, int p, bool all) {
  PendingAdd& ring = c.players[p].pendingAdd;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (ring.time[i] == 0) continue;
    // The number of additions made after slot i. Three newer ones make a slot due whatever its
    // age, so at most the three newest still wait after a call.
    const int behind = (ring.index - i + kPendingSlots) % kPendingSlots;
    if (all || c.now - ring.time[i] > 450 * c.settings.factor || behind >= 3) {
      AddToScore(c, p, ring.amount[i]);
      ring.amount[i] = 0;
      ring.time[i] = 0;
    }
  }
}

void ScoreHit(PlayContext& c, int p, const NoteHit& hit) {
  PlayerState& pl = c.players[p];
  const Chart& chart = c.charts.charts[p];
  const double f = hit.factor * GogoFactor(c, InGogoSpan(chart, pl.currentTrack, hit.noteTime));
  ++pl.combo;
  if (hit.great) {
    ++pl.greatCount;
    pl.accuracyPoints += 2;
  } else {
    ++pl.goodCount;
    pl.accuracyPoints += 1;
  }
  pl.accuracyMax += 2;
  pl.gauge += 2 * f;
  const int64_t base =
      int64_t{ComboMultiplier(pl.scoreMode, pl.combo)} * pl.scoreDiff + pl.scoreInit;
  // Cut to tens before the factors apply: with scoreInit 305, scoreDiff 80 and multiplier 1, 385
  // becomes 380, and a small Good at factor 0.5 earns 190.
  const int64_t base10 = base / 10 * 10;
  int64_t amount = 0;
  // Here the cut to tens comes before the doubling for a big note. A base of 370 at factor 0.5
  // gives 185, then 180, then 360; the other branch doubles first and gives 370.
  if (hit.autoplay && pl.scoreMode == 2) {
    amount = 10 * static_cast<int64_t>(base10 * f / 10) * hit.big;
  } else {
    amount = 10 * static_cast<int64_t>(base10 * f * hit.big / 10);
  }
  const auto clamped = static_cast<int32_t>(std::clamp<int64_t>(amount, 0, INT32_MAX));
  if (hit.addAtOnce) {
    AddToScore(c, p, clamped);
  } else {
    AddPending(c, p, clamped);
  }
  // The bonus skips the pending ring. The combo was raised above, so a combo of 0 cannot trigger
  // it.
  if (pl.scoreMode == 2 && !c.stableScoreMode && pl.combo % 100 == 0) AddToScore(c, p, 10000);
  RaiseLife(c, pl, hit.great ? 2 : 1);
  pl.lastHitTime = c.now;
  // The explosion ring for the renderer.
  pl.drumFlashIndex = static_cast<uint16_t>((pl.drumFlashIndex + 1) % pl.drumFlashes.size());
  pl.drumFlashes[pl.drumFlashIndex] = {c.now, static_cast<uint16_t>(hit.great ? 2 : 1),
                                       static_cast<uint16_t>(hit.big == 2 ? 1 : 0)};
  if (hit.pressed) {
    AddOffset(pl.timing, hit.offsetMs, pl.judgeWindows[1]);
    AddHitTick(pl.hitTicks, c.now, hit.offsetMs, hit.great);
  }
  Log(c, p,
      {hit.noteTime, hit.great ? JudgementKind::Great : JudgementKind::Good, hit.pressed,
       hit.offsetMs});
}

void ScoreBadOrMiss(PlayContext& c, int p, bool miss, int32_t noteTime, int32_t offsetMs) {
  PlayerState& pl = c.players[p];
  pl.gauge = std::max(0.0, pl.gauge - 4);
  pl.combo = 0;
  ++pl.badCount;
  pl.accuracyMax += 2;
  LoseLife(pl);
  Log(c, p,
      {noteTime, miss ? JudgementKind::Miss : JudgementKind::Bad, !miss, miss ? 0 : offsetMs});
}

void ScoreRollHit(PlayContext& c, int p, uint16_t kind) {
  PlayerState& pl = c.players[p];
  // A small roll hit is worth 100 or 300; a big one 150 in the stable mode, 200 in score mode 2
  // and otherwise 360, which gogo raises to 432, rounded to 430.
  double value = c.stableScoreMode || pl.scoreMode == 2 ? 100 : 300;
  if (kind == BigRoll) value *= c.stableScoreMode ? 1.5 : pl.scoreMode == 2 ? 2 : 1.2;
  value *= GogoFactor(c, PlayerInGogo(c, p));
  AddPending(c, p, Round10(value));
  ++pl.rollTotal;
  ++pl.sectionRolls;
  pl.lastRollHitTime = c.now;
}

void ScoreBalloonHit(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  AddPending(c, p, Round10(GogoFactor(c, PlayerInGogo(c, p)) * 300));
  ++pl.rollTotal;
  ++pl.sectionRolls;
  pl.lastRollHitTime = c.now;
}

void ScoreBalloonBurst(PlayContext& c, int p, uint16_t kind, bool inTime) {
  PlayerState& pl = c.players[p];
  const double gogo = GogoFactor(c, PlayerInGogo(c, p));
  const int32_t amount = inTime ? Trunc10(gogo * 5000) : Trunc10(gogo * 1000);
  AddPending(c, p, amount);
  ++pl.rollTotal;
  ++pl.sectionRolls;
  pl.lastBurstTime = c.now;
  if (kind == Potato) {
    c.engine.lastBurstAmount = amount;
    c.engine.lastBurstTime = c.now;
  }
}

void ScoreLateBurst(PlayContext& c, int p, int32_t hitsLeft) {
  const double gogo = GogoFactor(c, PlayerInGogo(c, p));
  // One hit left gives 5000, the same as a burst in time, and each further hit adds 300: three
  // left give 5600, or 6720 in gogo. The roll counts stay as they are.
  AddToScore(c, p, Trunc10(gogo * (300.0 * hitsLeft + 4700)));
  c.players[p].lastBurstTime = c.now;
}

int32_t GaugeNoteCount(const PlayerState& pl) {
  const int t = std::clamp(pl.previousTrack, 0, kMaxTracks - 1);
  return std::max<int32_t>(1, pl.stats[t].weightedHitNotes);
}

void UpdateClearState(PlayerState& pl) {
  const double n = GaugeNoteCount(pl);
  const double r = pl.gaugeRate, s = pl.gaugeSecond;
  // The gauge is measured against 2 x N, as a Great outside gogo adds 2. With N = 100 and rate 0.7
  // the cap is 141, which reads 70.57 below and passes the full mark of 70; a single Bad then
  // takes it to 137, or 68.57, and the state falls back to 1.
  pl.gauge = std::max(0.0, std::min(pl.gauge, 2 * n * r + 1));
  const double g = pl.gauge / (2 * n) * 100.1;
  pl.clearState = g < s * r * 100 ? 0 : g < r * 100 ? 1 : 2;
}

namespace {

void ScoreMarker(PlayContext& c, PlayerState& pl) {
  const int level = c.settings.judgeLevel;
  if (pl.autoplay || pl.score < 10 || level <= 0) return;
  // The last digit shows whether the mark is there already. At level 3 a score of 1230 becomes
  // 1227; the next call finds the 7 and leaves it, and adding multiples of 10 keeps it.
  if (pl.score % 10 == (10 - level) % 10) return;
  // Only the shown score carries the mark: a pending slot lowered as well would be marked
  // again when it is applied, and the play would lose points for every such slot.
  pl.score -= level;
}

void Milestones(PlayContext& c, PlayerState& pl, uint16_t course) {
  if (pl.judgementShown == 0 || pl.combo == 0) {
    pl.comboMilestone = 0;
    pl.comboVoiceIndex = 0;
  }
  const int32_t v = course <= 1 ? 50 : 100;
  // Quotients are compared, not exact values, so a combo that goes from 98 to 101 between two
  // calls still reaches milestone 100. The big step is tried first, because the step of ten would
  // match there too.
  if (pl.combo / v != pl.comboMilestone / v && pl.combo / v != 0) {
    pl.comboMilestone = pl.combo / v * v;
    pl.bigMilestoneTime = pl.milestoneTime = c.now;
    pl.milestoneFlag = 1;
    pl.milestoneFlagTime = c.now;
  } else if (pl.combo / 10 != pl.comboMilestone / 10 && pl.combo / 10 != 0) {
    pl.comboMilestone = pl.combo / 10 * 10;
    pl.milestoneTime = c.now;
    pl.milestoneFlag = 1;
    pl.milestoneFlagTime = c.now;
  }
}

void ComboVoices(PlayContext& c, int p, PlayerState& pl) {
  const auto& table = pl.comboVoiceTable;
  // An entry the combo has jumped past is skipped without a call, one entry each time. The index
  // restarts when Milestones sees a combo of 0, which is why that runs first.
  if (pl.comboVoiceIndex < table.size() && table[pl.comboVoiceIndex] < pl.combo)
    ++pl.comboVoiceIndex;
  if (pl.comboVoiceIndex < table.size() && table[pl.comboVoiceIndex] == pl.combo) {
    c.sounds.ComboCall(p, pl.combo);
    ++pl.comboVoiceIndex;
  }
}

int32_t LastNoteTime(const PlayContext& c, int p) {
  const Chart& chart = c.charts.charts[p];
  const int t = std::clamp(c.players[p].currentTrack, 0, kMaxTracks - 1);
  if (chart.lastNote[t] == 65535) return 0;
  const size_t i = size_t{chart.firstNote[t]} + chart.lastNote[t];
  return i < c.charts.noteTable.size() ? c.charts.noteTable[i].timeMs : 0;
}

}  // namespace

void AfterNotes(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  ScoreMarker(c, pl);
  if (c.Playing()) pl.maxCombo = static_cast<uint16_t>(std::max<int32_t>(pl.maxCombo, pl.combo));
  Milestones(c, pl, c.charts.charts[p].course);
  ComboVoices(c, p, pl);
  // The call waits until 1000 ms of chart time after the last note of the current track, and
  // fullCombo keeps it from repeating.
  if (c.Playing() && pl.fullCombo == 0 && pl.badCount == 0 && pl.greatCount + pl.goodCount > 0 &&
      int64_t{c.clock.chartTime} >= int64_t{LastNoteTime(c, p)} + 1000) {
    c.sounds.FullComboCall(p);
    pl.fullCombo = 1;
  }
}

void StampFailure(PlayContext& c) {
  bool lifeRules = false;
  int32_t lifeLeft = 0;
  for (int p = 0; p < c.settings.playerCount; ++p) {
    const PlayerState& pl = c.players[p];
    if (pl.lifeStart != 0 || pl.gaugeMode != 0) lifeRules = true;
    lifeLeft += pl.life;
  }
  PlayerState& p1 = c.players[0];
  // The lives are added up, so one player with life left keeps the play going. Once failedAt is
  // set, later calls change nothing.
  if (!lifeRules || lifeLeft != 0 || !c.Playing() || c.clock.playPhase < 1 || p1.failedAt != 0)
    return;
  p1.failedAt = c.now != 0 ? c.now : 1;
  for (int p = 0; p < c.settings.playerCount; ++p) {
    c.players[p].failedFlag = 1;
    c.players[p].failureCleanup = 1;
  }
}

void UpdateDancerLevel(PlayContext& c, uint32_t dancerIntervalBeats) {
  PlayerState& pl = c.players[0];
  const double n = GaugeNoteCount(pl);
  // A quarter of the way to the clear line, so level 4 is reached there. With rate 0.7 and second
  // 0.8 a quarter is 14, and a gauge reading of 30 gives level 2.
  const double quarter = pl.gaugeRate * pl.gaugeSecond * 25;
  const double level = quarter > 0 ? pl.gauge / (2 * n) * 100.1 / quarter : 0;
  c.engine.dancerLevel = std::min(4, static_cast<int32_t>(level));
  if (c.engine.dancerLevelShown == c.engine.dancerLevel) return;
  const Chart& chart = c.charts.charts[0];
  int32_t beat = 500;
  for (size_t i = 0; i < chart.tempoChanges.size() && i < chart.beatLengths.size(); ++i)
    if (chart.tempoChanges[i].timeMs <= c.clock.chartTime) beat = chart.beatLengths[i];
  const double interval = static_cast<double>(beat) * dancerIntervalBeats * c.settings.factor;
  // The shown level moves only after the interval since its last change, and then jumps straight
  // to the current level, however many steps away it is.
  if (c.now - c.engine.dancerChangeTime >= interval) {
    c.engine.dancerLevelShown = c.engine.dancerLevel;
    c.engine.dancerChangeTime = c.now;
  }
}

}  // namespace kb
