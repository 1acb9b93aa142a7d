/*
 * Turns key presses into practice settings and a pair of loop measures into chart times that bound
 * each pass. StepPractice edits the settings, LoopSpanOf resolves them against the measure table,
 * and PassEnds and FinishPass close a pass against that span. The note helpers settle or restore
 * notes by the same times.
 */
#include "play/practice.h"

#include <algorithm>

namespace kb {

LoopSpan LoopSpanOf(const PracticeSettings& s, const std::vector<int32_t>& mst) {
  LoopSpan span;
  if (mst.empty() || !LoopSet(s)) return span;
  const int32_t last = static_cast<int32_t>(mst.size()) - 1;
  // Clamped so that a loop set beyond this chart's last measure cannot index past the table.
  const int32_t a = std::min(s.loopA, last);
  const int32_t b = std::min(s.loopB, last);
  span.aMs = mst[a];
  span.bMs = mst[b];
  // The lead-in is the measure before A; before the first measure, the usual two seconds.
  span.startMeasure = a - 1;
  span.leadInMs = a > 0 ? mst[a - 1] : mst[0] - 2000;
  return span;
}

PracticeKeys PracticeKeysOf(const KeyFrame& f) {
  PracticeKeys k;
  k.toggle = f.WentDown('R');
  k.setA = f.WentDown(vk::Oem4);
  k.setB = f.WentDown(vk::Oem6);
  k.clear = f.WentDown(vk::Back);
  k.slower = f.WentDown(vk::OemMinus);
  k.faster = f.WentDown(vk::OemPlus);
  k.trainer = f.WentDown('S');
  k.autoRestart = f.WentDown('B');
  return k;
}

void StepPractice(PracticeSettings& s, const PracticeKeys& k, int32_t startMeasure,
                  int32_t measureCount) {
  if (k.toggle) s.on = !s.on;
  if (!s.on) return;
  const int32_t m = std::clamp(startMeasure, 0, std::max(measureCount - 1, 0));
  if (k.setA) {
    s.loopA = m;
    // A stays before B: with B at 4, setting A at 4 or later unsets B.
    if (s.loopB >= 0 && s.loopB <= m) s.loopB = -1;
  }
  if (k.setB) {
    s.loopB = m;
    // With both keys down in one tick, A has just become m, so it is unset here and only B
    // remains.
    if (s.loopA >= m) s.loopA = -1;
  }
  if (k.clear) s.loopA = s.loopB = -1;
  if (k.slower) s.speedPercent = std::max(kPracticeSpeedMin, s.speedPercent - kPracticeSpeedStep);
  if (k.faster) s.speedPercent = std::min(kPracticeSpeedMax, s.speedPercent + kPracticeSpeedStep);
  if (k.trainer) s.speedTrainer = !s.speedTrainer;
  if (k.autoRestart) s.autoRestart = !s.autoRestart;
}

PracticeView PracticeViewOf(const PracticeSettings& s, const PracticeRun& run) {
  PracticeView v;
  v.settings = s;
  v.active = run.active;
  v.looping = run.looping;
  v.span = run.span;
  v.speedPercent = run.active ? run.speedPercent : s.speedPercent;
  v.passCount = run.passCount;
  if (!run.passes.empty()) v.last = run.passes.back();
  v.lastPassAt = run.lastPassAt;
  return v;
}

bool PassEnds(const PracticeSettings& s, const PracticeRun& run, int32_t chartTime) {
  if (!run.looping) return false;
  return chartTime >= run.span.bMs || (s.autoRestart && run.current.bad > 0);
}

// The returned reference points into run.passes, so it holds only until that vector next changes.
const PassTally& FinishPass(PracticeRun& run, uint32_t now) {
  if (run.passes.size() >= kPassesKept) run.passes.erase(run.passes.begin());
  run.passes.push_back(run.current);
  run.current = {};
  ++run.passCount;
  run.lastPassAt = now;
  return run.passes.back();
}

int TrainerSpeed(int speedPercent, const PassTally& pass) {
  // A pass without a single hit leaves the speed as it was, even with no bad.
  if (pass.bad > 0 || pass.great + pass.good == 0) return speedPercent;
  return std::min(kPracticeSpeedMax, speedPercent + kPracticeSpeedStep);
}

void TakeOutNotesAfterLoop(std::vector<Note>& notes, const LoopSpan& span) {
  for (Note& n : notes)
    if (n.timeMs >= span.bMs) n.state = kNoteSettled;
}

// Copies whole notes back from the lead-in onward, not from A; notes past B also return to the
// original's state.
void RestoreLoopNotes(std::vector<Note>& notes, const std::vector<Note>& original,
                      const LoopSpan& span) {
  const size_t n = std::min(notes.size(), original.size());
  for (size_t i = 0; i < n; ++i)
    if (original[i].timeMs >= span.leadInMs) notes[i] = original[i];
}

// Needs the range in time order; returns the range's end when every note is earlier than timeMs.
int32_t FirstNoteFrom(const std::vector<Note>& notes, size_t first, size_t count, int32_t timeMs) {
  const size_t end = std::min(notes.size(), first + count);
  size_t i = std::min(first, end);
  while (i < end && notes[i].timeMs < timeMs) ++i;
  return static_cast<int32_t>(i);
}

}  // namespace kb
