#include "play/score_path.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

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

  // The last answer holds for every time from the one it was worked out for up to the next
  // span start or, inside a span, its end: notes in time order mostly stay in that stretch.
  bool Contains(int32_t time) {
    if (time >= from_ && time < until_) return inside_;
    return ContainsAnew(time);
  }

 private:
  // Notes mostly come in time order: the first span starting after the time is found by
  // walking on from the last answer, and searched for only when the time went back.
  bool ContainsAnew(int32_t time) {
    if (spans_.empty()) {
      from_ = INT32_MIN;
      until_ = kNoEnd;
      return false;
    }
    if (time < lastTime_) {
      after_ = static_cast<size_t>(
          std::upper_bound(spans_.begin(), spans_.end(), time,
                           [](int32_t t, const auto& s) { return t < s.first; }) -
          spans_.begin());
    } else {
      while (after_ < spans_.size() && spans_[after_].first <= time) ++after_;
    }
    lastTime_ = time;
    inside_ = after_ != 0 && time < spans_[after_ - 1].second;
    from_ = time;
    until_ = after_ < spans_.size() ? spans_[after_].first : kNoEnd;
    if (inside_) until_ = std::min<int64_t>(until_, spans_[after_ - 1].second);
    return inside_;
  }

  static constexpr int64_t kNoEnd = int64_t{INT32_MAX} + 1;
  std::vector<std::pair<int32_t, int32_t>> spans_;  // start, latest end up to this span
  size_t after_ = 0;                                // first span starting after lastTime_
  int32_t lastTime_ = INT32_MIN;
  // The stretch [from_, until_) of times whose answer is inside_ (none before the first).
  int64_t from_ = 0, until_ = 0;
  bool inside_ = false;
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

// What the walk has gathered so far: kept in locals while a track's notes are walked, since
// a byte-wide hit stored through the vector could, for the compiler, change any value the
// loop reads.
struct PathSoFar {
  PathHit* hits;  // room for every note of the path
  size_t hitCount;
  int64_t rollSum;
};

void AddNote(PathSoFar& path, std::span<const Note> notes, size_t i, bool gogo, bool scoreModeTwo) {
  const Note& n = notes[i];
  if (IsHit(n.kind)) {
    path.hits[path.hitCount++] = {static_cast<uint8_t>(n.kind >= BigDon),
                                  static_cast<uint8_t>(gogo)};
  } else if (IsRoll(n.kind)) {
    const double length = static_cast<double>(RollEndTime(notes, i)) - n.timeMs + 50;
    const double big = n.kind == BigRoll ? 1.2 : 1.0;
    const double gogoFactor = gogo ? (scoreModeTwo ? 2.0 : 1.2) : 1.0;
    path.rollSum += static_cast<int64_t>(gogoFactor * length * big);
  }
}

// Adds the track's notes from index i on (one at least) until the first at or after `until`;
// returns the index after them.
size_t WalkTrack(std::span<const Note> notes, size_t i, int32_t until, GogoLookup& gogo,
                 bool scoreModeTwo, PathSoFar& soFar) {
  PathSoFar path = soFar;
  do {
    AddNote(path, notes, i, gogo.Contains(notes[i].timeMs), scoreModeTwo);
    ++i;
  } while (i < notes.size() && notes[i].timeMs < until);
  soFar = path;
  return i;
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
  path.hits.resize(noteBound);
  PathSoFar soFar{path.hits.data(), 0, 0};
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
    if (cursor[cur] >= tracks[cur].notes.size()) break;
    // The notes before the next section's start stay on this track.
    const int32_t until =
        nextSection < sectionCount ? chart.branchSections[nextSection].startMs : INT32_MAX;
    cursor[cur] = WalkTrack(tracks[cur].notes, cursor[cur], until, gogo[cur], scoreModeTwo, soFar);
  }
  path.hits.resize(soFar.hitCount);
  path.rollSum = soFar.rollSum;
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
