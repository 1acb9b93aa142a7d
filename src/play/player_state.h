// Per-player play state: score, combo, norma gauge, judgement counts, branch state and the
// score parameters the chart reader and the automatic computation fill.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "chart/chart.h"  // CourseStats
#include "play/score_rules.h"
#include "play/timing_stats.h"

namespace kb {

constexpr int kPendingSlots = 8;
constexpr int kScoreDigits = 12;

// Score additions waiting to be applied to `score` (a ring of eight slots).
struct PendingAdd {
  std::array<int32_t, kPendingSlots> amount{};
  std::array<uint32_t, kPendingSlots> time{};  // 0 = slot empty
  int32_t index = 0;                           // slot written last
};

// Effects for the renderer: a ring of 32 (time, kind) records.
struct HitEffect {
  uint32_t time = 0;
  uint16_t kind = 0;
};
// Drum flashes for the renderer: a ring of 4 records.
struct DrumFlash {
  uint32_t time = 0;
  uint16_t judgement = 0;
  uint16_t big = 0;
};

// A player's state is plain records by lifetime and, within a play, by reader, so a reset is
// one assignment of the part that ends; PlayerState joins them and keeps every field reachable
// by its own name. Time stamps are timer values (unsigned milliseconds compared as
// differences).

// Lifetime: one chart read. The header's score and gauge values and the course statistics the
// chart reader and the automatic score parameters fill.
struct PlayerReadValues {
  uint16_t scoreMode = 1;              // SCOREMODE 0, 1 or 2
  int32_t chartScoreInit = 0;          // SCOREINIT: as read (first number), 0 when absent
  int32_t chartScoreDiff = 0;          // SCOREDIFF: as read, 0 when absent
  int32_t chartScoreInit2 = 0;         // SCOREINIT: number after the comma (stable score mode)
  bool scoreDiffExplicitZero = false;  // SCOREDIFF: held a written 0
  int32_t estimatedInitScore = 0;
  int32_t scoreInit = 0;  // effective score parameters
  int32_t scoreDiff = 0;
  std::array<CourseStats, 3> stats{};  // per track
  uint16_t lifeCount = 0;              // LIFE: as read
  double gaugeRate = 0.7;              // per-note rate (100 / TOTAL: when given)
  double gaugeSecond = 0.8;            // second constant: the gauge meets the clear line at S x R
  double clearFraction = 0.75;
  std::array<int32_t, 5> gaugeMarks{};
};

// Lifetime: a course file's run (one song for a single chart): counts that carry over from
// song to song.
struct PlayerCourseCounts {
  int32_t courseScore = 0;  // score at the end of the previous song of a course
  int32_t courseCombo = 0;  // combo at the end of the previous song of a course
  // Result counts.
  uint16_t greatCount = 0;
  uint16_t goodCount = 0;
  uint16_t badCount = 0;
  uint16_t rollTotal = 0;  // roll and balloon hits
  uint16_t maxCombo = 0;
  TimingStats timing;  // how the Great and Good hits lay against their notes
};

// Lifetime: the run. What the player chose (settings, function keys, the ready screen's
// options); kept over retries and songs.
struct PlayerChoices {
  int32_t autoplay = 0;
  uint16_t gaugeMode = 0;  // 0 Normal, 1 Hard, 2 life from a course
  // 0 none; 1, 2, 4 x2, x3, x4 Scroll; 8 Doron; 16 Stealth; 32 Turn; 64 Shuffle; 128 Reg.Speed;
  // 256 RedOnly; 512 BlueOnly
  uint16_t playOption = 0;
  int32_t regularSpeed = 0;                   // tempo used by Reg.Speed
  int32_t optionPressCount = 0;               // run of Ka presses on the ready screen
  uint16_t scrollOption = 0;                  // 0 normal, 1 BMScroll, 2 HBScroll
  std::span<const uint16_t> comboVoiceTable;  // combo counts of the voices, ascending
};

// Lifetime: one play, from the start of play to the result. The play's truth: what the
// judgement, the score, the gauge and the branches go by (the renderer shows much of it).
struct PlayerPlayState {
  int16_t failedFlag = 0;  // life ran out
  int32_t score = 0;       // the score shown
  int32_t combo = 0;
  double gauge = 0.0;                   // norma gauge: +2 per Great
  std::array<int32_t, 3> gogo{};        // gogo flag per track
  std::array<int32_t, 3> noteCursor{};  // per track, index into the note table
  uint16_t rollHitsShown = 0;
  uint32_t autoRollNextHit = 0;
  uint32_t lastHitSoundTime = 0;
  int32_t previousTrack = 0;  // its weightedHitNotes counts the notes the gauge fills over
  int32_t currentTrack = 0;   // track whose notes are judged
  int32_t targetTrack = 0;    // result of the last branch evaluation
  PendingAdd pendingAdd;
  std::array<int16_t, 2> bigHit{};
  int32_t comboMilestone = 0;
  // Branch display.
  int32_t shownTrack = 0;             // moves one step at a time toward targetTrack
  uint32_t branchStepTime = 0;        // 0 = no step pending
  int16_t branchChangeDirection = 0;  // 0 rising, 1 falling
  uint16_t sectionIndex = 0;
  uint16_t resetIndex = 0;
  // Counters since the last section reset.
  int32_t sectionRolls = 0;
  int32_t accuracyPoints = 0;
  int32_t accuracyMax = 0;
  int32_t branchHold = 0;  // track fixed: no more evaluation
  int32_t inRoll = 0;
  int32_t inPotato = 0;
  int32_t countsForRecords = 0;  // player 1 only: this play may change the high-score file
  int16_t milestoneFlag = 0;
  uint16_t lifeStart = 0;  // LIFE: count, or 10000 for the Hard and course gauges
  uint16_t life = 0;
  uint32_t failedAt = 0;  // player 1 only
  uint16_t comboVoiceIndex = 0;
  int32_t fullCombo = 0;
  uint16_t clearState = 0;                 // 0 below the clear line, 1 cleared, 2 gauge full
  std::array<uint16_t, 3> judgeWindows{};  // Great, Good, Bad widths in ms
  int16_t failureCleanup = 0;              // set when the life ran out
  std::array<uint16_t, 3> gogoIndex{};     // per track, the gogo span being tracked
  int32_t bigFirstHandOffset = 0;          // the big note waiting for its second hand
};

// Lifetime: one play. What the engine records only for the renderer to show: the effect
// rings, the drum's flashes and the moments numbers, judgements and milestones changed.
struct PlayerEffects {
  uint16_t hitEffectIndex = 0;
  uint16_t drumFlashIndex = 0;
  std::array<HitEffect, 32> hitEffects{};                 // ring; hitEffectIndex is its index
  std::array<DrumFlash, 4> drumFlashes{};                 // ring; drumFlashIndex is its index
  std::array<uint32_t, kScoreDigits> digitChangeTimes{};  // per score digit, from the right
  uint32_t lastHitTime = 0;
  uint32_t lastRollHitTime = 0;
  uint32_t lastBurstTime = 0;
  int16_t judgementShown = 0;
  uint32_t lastJudgeTime = 0;
  uint32_t bigMilestoneTime = 0;
  uint32_t milestoneTime = 0;
  uint32_t branchChangeTime = 0;
  uint32_t milestoneFlagTime = 0;
  uint16_t lastDrumHitKind = 0;               // 0 Don, 1 Ka, 2 a hit during a roll or balloon
  std::array<uint32_t, 4> lastDrumHitTime{};  // per slot, for the drum's flashes
  uint32_t lastRollEffectTime = 0;            // paces the roll effects in the hit-effect ring
  HitTicks hitTicks;                          // the hit-error bar
};

// Lifetime: one play. The input's own state, which only the engine reads. Key slots: 0 left
// Don, 1 right Don, 2 left Ka, 3 right Ka.
struct PlayerInput {
  std::array<bool, 4> keyHeld{};   // key levels this tick
  std::array<bool, 4> keyLatch{};  // slot already handled since it went down
  int32_t handToggle = 0;          // autoplay's next hand
};

// What the renderer reads of a player: everything but the input's state. The frame snapshot
// keeps this much; the drawing functions take it.
struct PlayerView : PlayerReadValues,
                    PlayerCourseCounts,
                    PlayerChoices,
                    PlayerPlayState,
                    PlayerEffects {};

// One per player.
struct PlayerState : PlayerView, PlayerInput {};

// Sets gaugeRate, gaugeSecond and clearFraction after the player's course was read.
inline void SetGaugeConstants(PlayerState& player, uint16_t course, uint16_t level, double total) {
  const GaugeConstants g = GaugeConstantsFor(course, level, total);
  player.gaugeRate = g.rate;
  player.gaugeSecond = g.second;
  player.clearFraction = g.clearFraction;
}

}  // namespace kb
