#include "play/score_path.h"

#include <algorithm>
#include <array>

namespace kb {
namespace {

// The real notes of one track, with every index checked against the note table.
struct TrackNotes {
  std::span<const Note> notes;

  static TrackNotes Of(const Chart& chart, std::span<const Note> table, int t) {
    const size_t first = chart.firstNote[t];
    if (chart.lastNote[t] == kNoLastNote || first >= table.size()) return {};
    size_t real = std::min<size_t>(chart.lastNote[t] + 1u, chart.noteCount[t]);
    real = std::min(real, table.size() - first);
    return {table.subspan(first, real)};
  }
};

// Answers "is this time inside a gogo span of the track" for spans in any order, even
// overlapping ones: spans sorted by start, with the latest end seen so far.
class GogoLookup {
 public:
  GogoLookup(const Chart& chart, int t) {
    const size_t first = chart.gogoFirst[t];
    const size_t end = std::min<size_t>(first + chart.gogoCount[t], chart.gogoSpans.size());
    for (size_t i = first; i < end; ++i) {
      spans_.push_back({chart.gogoSpans[i].startMs, chart.gogoSpans[i].endMs});
    }
    std::sort(spans_.begin(), spans_.end());
    int32_t latest = INT32_MIN;
    for (auto& [start, endMs] : spans_) endMs = latest = std::max(latest, endMs);
  }

  // Notes mostly come in time order: the first span starting after the time is found by
  // walking on from the last answer, and searched for only when the time went back.
  bool Contains(int32_t time) {
    if (spans_.empty()) return false;
    if (time < lastTime_) {
      after_ = static_cast<size_t>(
          std::upper_bound(spans_.begin(), spans_.end(), time,
                           [](int32_t t, const auto& s) { return t < s.first; }) -
          spans_.begin());
    } else {
      while (after_ < spans_.size() && spans_[after_].first <= time) ++after_;
    }
    lastTime_ = time;
    return after_ != 0 && time < spans_[after_ - 1].second;
  }

 private:
  std::vector<std::pair<int32_t, int32_t>> spans_;  // start, latest end up to this span
  size_t after_ = 0;                                // first span starting after lastTime_
  int32_t lastTime_ = INT32_MIN;
};

bool IsHit(uint16_t kind) {
  return kind <= BigKa;
}
bool IsRoll(uint16_t kind) {
  return kind == Roll || kind == BigRoll;
}

// Time of the RollEnd right after the roll at index i, or the roll's own time without one.
int32_t RollEndTime(std::span<const Note> notes, size_t i) {
  if (i + 1 < notes.size() && notes[i + 1].kind == RollEnd) return notes[i + 1].timeMs;
  return notes[i].timeMs;
}

void AddNote(StepwisePath& path, std::span<const Note> notes, size_t i, bool gogo,
             bool scoreModeTwo) {
  const Note& n = notes[i];
  if (IsHit(n.kind)) {
    path.hits.push_back({static_cast<uint8_t>(n.kind >= BigDon), static_cast<uint8_t>(gogo)});
  } else if (IsRoll(n.kind)) {
    const double length = static_cast<double>(RollEndTime(notes, i)) - n.timeMs + 50;
    const double big = n.kind == BigRoll ? 1.2 : 1.0;
    const double gogoFactor = gogo ? (scoreModeTwo ? 2.0 : 1.2) : 1.0;
    path.rollSum += static_cast<int64_t>(gogoFactor * length * big);
  }
}

}  // namespace

StepwisePath BuildStepwisePath(const Chart& chart, std::span<const Note> noteTable,
                               int principalTrack, bool scoreModeTwo) {
  const int trackCount = std::clamp(chart.trackCount, 1, kMaxTracks);
  std::array<TrackNotes, kMaxTracks> tracks;
  std::vector<GogoLookup> gogo;
  for (int t = 0; t < trackCount; ++t) {
    tracks[t] = TrackNotes::Of(chart, noteTable, t);
    gogo.emplace_back(chart, t);
  }
  const size_t sectionCount = std::min<size_t>(chart.branchCount, chart.branchSections.size());
  const int d = std::clamp(principalTrack, 0, trackCount - 1);

  StepwisePath path;
  // Each note of the path is on one track: their sum bounds it.
  size_t noteBound = 0;
  for (int t = 0; t < trackCount; ++t) noteBound += tracks[t].notes.size();
  path.hits.reserve(noteBound);
  std::array<size_t, kMaxTracks> cursor{};
  int cur = 0;
  size_t nextSection = 0;
  for (;;) {
    // A section switches the path at the first note at or after its start.
    while (nextSection < sectionCount) {
      const BranchSection& s = chart.branchSections[nextSection];
      const auto& notes = tracks[cur].notes;
      if (cursor[cur] < notes.size() && notes[cursor[cur]].timeMs < s.startMs) break;
      cur = s.presetDecided ? std::min<int>(s.presetTrack, trackCount - 1) : d;
      for (int t = 0; t < trackCount; ++t) {
        const auto& other = tracks[t].notes;
        while (cursor[t] < other.size() && other[cursor[t]].timeMs < s.startMs) ++cursor[t];
      }
      ++nextSection;
    }
    const auto& notes = tracks[cur].notes;
    if (cursor[cur] >= notes.size()) break;
    const size_t i = cursor[cur]++;
    AddNote(path, notes, i, gogo[cur].Contains(notes[i].timeMs), scoreModeTwo);
  }
  return path;
}

StableWalk BuildStableWalk(const Chart& chart, std::span<const Note> noteTable, int track) {
  const int t = std::clamp(track, 0, std::clamp(chart.trackCount, 1, kMaxTracks) - 1);
  const auto notes = TrackNotes::Of(chart, noteTable, t).notes;
  StableWalk walk;
  for (size_t i = 0; i < notes.size(); ++i) {
    const uint16_t kind = notes[i].kind;
    if (IsHit(kind)) {
      walk.noteUnits += kind >= BigDon ? 2 : 1;
    } else if (IsRoll(kind)) {
      // A run of entries of one roll kind lasts from its first entry to the entry after it.
      size_t last = i;
      while (last + 1 < notes.size() && notes[last + 1].kind == kind) ++last;
      const int64_t end = last + 1 < notes.size() ? notes[last + 1].timeMs : notes[last].timeMs;
      const int64_t length = end - notes[i].timeMs;
      walk.rollPoints += (kind == BigRoll ? 150 : 100) * (length / 83);
      i = last;
    }
  }
  return walk;
}

}  // namespace kb
