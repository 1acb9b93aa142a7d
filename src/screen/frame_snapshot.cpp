/*
 * Copies the play state into a snapshot, then works out from that copy which chart time a later
 * frame should show. The copy must come first, because FrameChartTime builds on its chart time,
 * tick time and clockRunning flag.
 */
#include "screen/frame_snapshot.h"

#include <algorithm>

namespace kb {

void TakeFrameSnapshot(const SnapshotSources& from, FrameSnapshot& to) {
  to.chartTime = from.clock.chartTime;
  to.measureCursor = from.clock.measureCursor;
  to.tickTime = from.now;
  to.clockRunning = from.clock.stageBaseTime != 0 && from.clock.playPhase == 1;
  to.playPhase = from.clock.playPhase;
  to.musicFinished = from.clock.musicFinished.load() != 0;
  to.stageStatus = from.stageStatus;
  to.startMeasure = from.startMeasure;
  to.timingAdjust = from.clock.timingAdjust;
  to.stableScoreMode = from.stableScoreMode;
  to.storedHighScore = from.storedHighScore;
  to.highScoreBeforePlay = from.highScoreBeforePlay;
  to.feedback = from.feedback;
  for (size_t p = 0; p < to.players.size(); ++p) to.players[p] = from.players[p];
  const PlayEngineState& e = from.engine;
  // Filled by position, so this order must match EngineView's members.
  to.engine = {e.gJudgeMode,   e.sharedPotatoHits, e.lastBurstAmount,  e.lastBurstTime,
               e.autoplayOn,   e.autoplayTarget,   e.autoLevel,        e.scrollOption,
               e.feedbackCode, e.feedbackTime,     e.dancerLevelShown, e.dancerChangeTime,
               e.inputNotice};
  to.notice = e.notice;
  const std::vector<Note>& table = from.charts.noteTable;
  // Keeps the note table's indices, so one index serves both lists.
  to.notes.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i) to.notes[i] = {table[i].state, table[i].hitCount};
  to.practice = from.practice && from.practiceRun
                    ? PracticeViewOf(*from.practice, *from.practiceRun)
                    : PracticeView{};
  to.factor = from.factor;
  to.taken = true;
}

int32_t FrameChartTime(const FrameSnapshot& snap, uint32_t now, double factor) {
  if (!snap.clockRunning || factor <= 0) return snap.chartTime;
  // If now is earlier than the tick, the unsigned difference wraps to a huge number and is capped
  // to 100, so the next test must reject it before since is used.
  const uint32_t since = std::min<uint32_t>(now - snap.tickTime, 100);
  // A frame that started before the tick's clock read (now earlier) is not moved back.
  if (now - snap.tickTime > 0x80000000u) return snap.chartTime;
  // At factor 2, 50 ms after the tick adds 25 ms of chart time.
  return SaturateToClock(int64_t{snap.chartTime} + static_cast<int64_t>(since / factor));
}

}  // namespace kb
