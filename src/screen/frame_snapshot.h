// One frame's copy of the play state. The play tick fills it on the main thread while the
// render thread is idle, just before it asks for a frame; the renderer then reads only this
// copy (and the chart's fixed fields), so a frame never shows half of one tick and half of the
// next, and the renderer never writes play state.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart/chart.h"
#include "play/play_clock.h"
#include "play/play_engine.h"
#include "play/play_notice.h"
#include "play/player_state.h"
#include "play/practice.h"

namespace kb {

// The fields of a note the play engine changes while it plays.
struct NoteLive {
  uint16_t state = 0;
  uint16_t hitCount = 0;
};

// What the screen shows of the engine's own state: option feedback, the burst numbers, the
// dancers and the autoplay level; its latches, the presses kept for the replay and the
// simulator's log stay behind.
struct EngineView {
  int32_t gJudgeMode = 0;
  int32_t sharedPotatoHits = 0;
  int32_t lastBurstAmount = 0;
  uint32_t lastBurstTime = 0;
  int32_t autoplayOn = 0;
  uint16_t autoplayTarget = 0;
  int32_t autoLevel = 100;
  int32_t scrollOption = 0;
  uint16_t feedbackCode = 0;
  uint32_t feedbackTime = 0;
  int32_t dancerLevelShown = 0;
  uint32_t dancerChangeTime = 0;
  std::array<char, 64> inputNotice{};
};

// The timing feedback's settings as the frame shows them: the AudioOffset the result's offer
// adds to, whether the offer was taken (and what was written, or that it could not be), and the
// hit-error bar's switch.
struct FeedbackView {
  int32_t audioOffsetMs = 0;
  bool offerTaken = false;
  bool offerFailed = false;  // latency.ini could not be written
  int32_t writtenAudioOffset = 0;
  bool hitErrorBar = false;
};

// Lifetime: one stage, overwritten at every frame request.
struct FrameSnapshot {
  bool taken = false;  // false until the first copy: nothing to draw yet
  int32_t chartTime = 0;
  uint16_t measureCursor = 0;
  uint32_t tickTime = 0;      // platform time of the tick that made the copy
  bool clockRunning = false;  // the chart time moves with the timer between ticks
  int16_t playPhase = 0;
  bool musicFinished = false;
  int16_t stageStatus = 0;    // 1 ready screen, 2 playing
  int32_t startMeasure = -1;  // the ready screen's start point (-1 the beginning)
  int32_t timingAdjust = 0;
  bool stableScoreMode = false;
  // The best score kept for player 1's course, as the records stand at the copy: once the song
  // is over they are settled, so a play that set a new best finds its own score here.
  uint32_t storedHighScore = 0;
  // The best kept before this play began: a score that only equals it is no new record.
  uint32_t highScoreBeforePlay = 0;
  std::array<PlayerView, kMaxPlayers> players{};  // the input's own state stays behind
  EngineView engine;
  FeedbackView feedback{};
  PlayNotice notice;            // what this play could not keep, said over the result
  std::vector<NoteLive> notes;  // one per note table entry
  PracticeView practice;
  double factor = 0;  // the play-speed factor of the tick (a practice play changes it); 0 unset
};

struct SnapshotSources {
  const PlayClock& clock;
  const ChartSet& charts;
  const std::array<PlayerState, kMaxPlayers>& players;
  const PlayEngineState& engine;
  int16_t stageStatus = 0;
  uint32_t now = 0;
  int32_t startMeasure = -1;
  bool stableScoreMode = false;
  uint32_t storedHighScore = 0;
  uint32_t highScoreBeforePlay = 0;
  FeedbackView feedback{};
  const PracticeSettings* practice = nullptr;  // none: no practice shown
  const PracticeRun* practiceRun = nullptr;
  double factor = 0;
};

// Main thread only, while the render request word is 1 (idle).
void TakeFrameSnapshot(const SnapshotSources& from, FrameSnapshot& to);

// The chart time of the frame's own moment: the tick's chart time carried forward by the
// platform time passed since that tick (at most 100 ms) while the clock runs.
int32_t FrameChartTime(const FrameSnapshot& snap, uint32_t now, double factor);

}  // namespace kb
