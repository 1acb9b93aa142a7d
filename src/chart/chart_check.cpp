/*
 * Walks a chart set after it is built and stops at the first rule that does not hold, returning a
 * short text that names the player and sometimes the track. The note table is tested as a whole
 * first, then each player's tracks, then the counts and flat arrays of that player. The order
 * matters: a track's range is proved to lie inside the table before its spare entries are read.
 */
#include "chart/chart_check.h"

namespace kb {
namespace {

// With t left at -1 the track part is omitted; otherwise the text reads like "player 0: notes past
// the table of track 2".
std::string Where(int p, const char* what, int t = -1) {
  std::string s = "player " + std::to_string(p) + ": " + what;
  if (t >= 0) s += " of track " + std::to_string(t);
  return s;
}

// An empty range may start right at the end: first 5 with count 0 fits 5 records, while count 1
// does not.
template <typename T, size_t N>
bool RangesFit(const std::vector<T>& records, const std::array<uint16_t, N>& first,
               const std::array<uint16_t, N>& count) {
  for (size_t t = 0; t < N; ++t) {
    if (size_t{first[t]} + count[t] > records.size()) return false;
  }
  return true;
}

}  // namespace

std::string CheckChartSet(const ChartSet& set) {
  if (set.noteTable.size() > kNoteTableLimit) return "note table over its limit";
  if (!set.noteTable.empty()) {
    const Note& last = set.noteTable.back();
    if (last.state != 0 || last.timeMs != 0 || last.kind != 0) return "closing entry not zero";
  }
  for (int p = 0; p < set.playerCount; ++p) {
    const Chart& c = set.charts[p];
    for (int t = 0; t < kMaxTracks; ++t) {
      if (c.noteCount[t] < 3) return Where(p, "fewer than three entries", t);
      if (size_t{c.firstNote[t]} + c.noteCount[t] > set.noteTable.size()) {
        return Where(p, "notes past the table", t);
      }
      if (c.lastNote[t] != kNoLastNote && c.lastNote[t] >= c.noteCount[t]) {
        return Where(p, "last note past the track", t);
      }
      // lastNote is an index within the track, so 4 means five real notes and entries from 5 on
      // are spare. Without a last note, every entry must be spare.
      const size_t real = c.lastNote[t] == kNoLastNote ? 0 : size_t{c.lastNote[t]} + 1;
      for (size_t i = real; i < c.noteCount[t]; ++i) {
        if (set.noteTable[c.firstNote[t] + i].state != 1)
          return Where(p, "spare entry not passed", t);
      }
    }
    if (c.tempoCount != c.tempoChanges.size() || c.tempoChanges.empty())
      return Where(p, "tempo count");
    if (c.beatLengths.size() != c.tempoChanges.size()) return Where(p, "beat lengths");
    for (int32_t b : c.beatLengths) {
      if (b < 1) return Where(p, "beat length below 1");
    }
    if (c.measureChangeCount != c.measureChanges.size()) return Where(p, "measure change count");
    if (c.branchCount != c.branchSections.size()) return Where(p, "branch count");
    if (c.delayCount != c.delays.size()) return Where(p, "delay count");
    if (c.sectionCount != c.sectionTimes.size()) return Where(p, "section count");
    if (!RangesFit(c.barLineSwitches, c.barLineSwitchFirst, c.barLineSwitchCount) ||
        !RangesFit(c.scrollChanges, c.scrollChangeFirst, c.scrollChangeCount) ||
        !RangesFit(c.gogoSpans, c.gogoFirst, c.gogoCount) ||
        !RangesFit(c.levelHolds, c.levelHoldFirst, c.levelHoldCount)) {
      return Where(p, "per-track range past its array");
    }
    // Branch sections are accepted only with three tracks.
    if ((c.trackCount != 1 && c.trackCount != 3) || (c.branchCount > 0 && c.trackCount != 3)) {
      return Where(p, "track count");
    }
    if (c.measureCount > set.measureStartTimes.size()) return Where(p, "measures past the table");
  }
  return {};
}

}  // namespace kb
