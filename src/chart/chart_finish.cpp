/*
 * Completes what the single reading pass had to leave open, then packs the result for use.
 * FinishBody turns stored measure indexes into times with the table of measure starts, and derives
 * tempo phases, delay tempos and statistics from them. StoreChartArrays copies the records into
 * one player's Chart, so it has to come after FinishBody. BuildNoteTable joins the notes of all
 * players into one table and may empty the first track's array, so it has to follow FinishBody
 * too, which still reads the notes.
 */
#include "chart/chart_finish.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "chart/chart_text.h"

namespace kb {
namespace {

// An index outside the table, such as 8 in a table of 8 measures, gives the end of the last
// measure, so a command after the final measure still gets a usable time.
int32_t TableAt(const BodyOutput& out, int64_t index) {
  if (index >= 0 && static_cast<size_t>(index) < out.measureStartTimes.size()) {
    return out.measureStartTimes[static_cast<size_t>(index)];
  }
  return out.endOfLastMeasure;
}

// The result starts at 0, so a body without notes gives 0.
int32_t LastNoteTime(const BodyOutput& out) {
  int32_t last = 0;
  for (const TrackOutput& track : out.tracks) {
    for (const Note& note : track.notes) last = std::max(last, note.timeMs);
  }
  return last;
}

void FinishTempo(std::vector<TempoChange>& tempo, const BodyOutput& out, int32_t beats) {
  for (size_t i = 1; i < tempo.size(); ++i) {
    // posDen 0 marks a change known only by its measure; the others keep the time they were given
    // inside the measure. Entry 0, the header tempo, is left alone.
    if (tempo[i].posDen == 0) tempo[i].timeMs = TableAt(out, tempo[i].measure);
  }
  for (size_t i = 1; i < tempo.size(); ++i) {
    const TempoChange& prev = tempo[i - 1];
    TempoChange& cur = tempo[i];
    cur.phase2Beat = 0;
    cur.phaseNBeat = 0;
    // A tempo of 0 would be a divisor below, so both phases stay 0 on either side of it.
    if (prev.bpm == 0 || cur.bpm == 0) continue;
    const int64_t diff = int64_t{cur.timeMs} - prev.timeMs;
    const int64_t cycle2 = TruncToI32(2 * 60000 / prev.bpm);
    const int64_t cycleN = TruncToI32(60000 / prev.bpm * beats);
    // The cycle truncates to 0 at very high tempos, and a remainder by 0 must not be taken.
    const int64_t in2 = cycle2 != 0 ? diff % cycle2 : diff;
    const int64_t inN = cycleN != 0 ? diff % cycleN : diff;
    // The scaling keeps the position in beats across the change. From 120 to 240 bpm after 2300
    // ms, the two-beat cycle is 1000 ms, 300 ms remain, and with no earlier phase they become 150
    // ms: 0.6 of a beat at both tempos.
    cur.phase2Beat = TruncToI32(static_cast<double>(in2 + prev.phase2Beat) * prev.bpm / cur.bpm);
    cur.phaseNBeat = TruncToI32(static_cast<double>(inN + prev.phaseNBeat) * prev.bpm / cur.bpm);
  }
}

void FinishGogo(std::vector<GogoSpan>& spans, const BodyOutput& out) {
  for (GogoSpan& span : spans) {
    if (span.startAtMeasureStart) span.startMs = TableAt(out, span.startMeasure);
    // An end at or past the measure count keeps the endMs it already has, instead of falling back
    // to the end of the last measure.
    if (span.endAtMeasureStart && span.endMeasure < out.measureCount) {
      span.endMs = TableAt(out, span.endMeasure);
    }
  }
  // Spans of a track must not touch: if one ends at 2000 and the next starts at 2000 or earlier,
  // the next starts at 2001. The sum is made in 64 bits so that an end at INT32_MAX cannot
  // overflow.
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].startMs <= spans[i - 1].endMs) {
      spans[i].startMs =
          static_cast<int32_t>(std::min<int64_t>(int64_t{spans[i - 1].endMs} + 1, INT32_MAX));
    }
  }
  // An end below 6 ms in the last span is treated as not set. The span then ends at the last
  // placed position if the leftover text begins with 'H', otherwise 60 seconds after it.
  if (!spans.empty() && spans.back().endMs < 6) {
    const bool endedLast = !out.lastMeasureText.empty() && out.lastMeasureText[0] == 'H';
    spans.back().endMs =
        endedLast ? out.lastV
                  : static_cast<int32_t>(std::min<int64_t>(int64_t{out.lastV} + 60000, INT32_MAX));
  }
}

// Each delay starts at the last tempo change within it and takes the tempo of the last change
// at or before its start.
void FinishDelays(std::vector<DelaySpan>& delays, const std::vector<TempoChange>& tempo) {
  const auto byTime = [](const TempoChange& a, const TempoChange& b) {
    return a.timeMs < b.timeMs;
  };
  if (std::is_sorted(tempo.begin(), tempo.end(), byTime)) {
    // Tempo changes in time order (the usual case): the last one at or before a time is found
    // by a search, so many delays and tempo changes stay quick.
    const auto lastAtOrBefore = [&](int64_t time) {
      // This yields the first change later than the time, so callers step back one; begin() means
      // there is none to step back to.
      return std::upper_bound(tempo.begin(), tempo.end(), time,
                              [](int64_t t, const TempoChange& c) { return t < c.timeMs; });
    };
    for (DelaySpan& delay : delays) {
      const int64_t start = delay.timeMs, end = start + delay.durationMs;
      const auto within = lastAtOrBefore(end);
      // Both ends of the delay count as within it. A delay at 1000 lasting 500 with a change at
      // 1400 moves to 1400.
      if (within != tempo.begin() && std::prev(within)->timeMs >= start) {
        delay.timeMs = std::prev(within)->timeMs;
      }
      // The search is repeated because the start may just have moved.
      const auto at = lastAtOrBefore(delay.timeMs);
      delay.bpm = at != tempo.begin() ? std::prev(at)->bpm : tempo[0].bpm;
    }
    return;
  }
  // With changes out of time order a search would be wrong, so all are scanned and the last match
  // in array order wins. The window stays fixed at the original start while delay.timeMs moves.
  for (DelaySpan& delay : delays) {
    const int64_t start = delay.timeMs, end = start + delay.durationMs;
    for (const TempoChange& t : tempo) {
      if (t.timeMs >= start && t.timeMs <= end) delay.timeMs = t.timeMs;
    }
    delay.bpm = tempo[0].bpm;
    for (const TempoChange& t : tempo) {
      if (t.timeMs <= delay.timeMs) delay.bpm = t.bpm;
    }
  }
}

void FinishStats(CourseStats& stats) {
  // Gogo hits add a fifth of their number, rounded: 400 hits with 103 in gogo give 421. The cap
  // keeps the sum within 16 bits.
  stats.weightedHitNotes = static_cast<uint16_t>(
      std::min<long>(65535, stats.hitNotes + std::lround(0.2 * stats.hitNotesGogo)));
  if (stats.notesFrom100 == 0) stats.notesFrom100 = 1;
}

}  // namespace

void FinishBody(BodyOutput& out, int trackCount, int32_t dancerLoopBeats) {
  const int32_t lastNote = LastNoteTime(out);
  for (size_t i = 0; i < out.sections.size(); ++i) {
    BranchSection& s = out.sections[i];
    s.startMs = TableAt(out, s.startMeasure);
    // The table is read directly here, not through TableAt, whose fallback would hide that the
    // section has no readable end.
    const bool readable = out.sectionEnded[i] && s.endMeasure < out.measureStartTimes.size();
    s.endMs = readable ? out.measureStartTimes[s.endMeasure] : 0;
    // A section closed by #END (or never closed) ends just after the last note.
    if (!readable || (i + 1 == out.sections.size() && s.endMs == 0)) {
      s.endMs = static_cast<int32_t>(std::min<int64_t>(int64_t{lastNote} + 1, INT32_MAX));
    }
  }
  for (int t = 0; t < kMaxTracks; ++t) {
    TrackOutput& track = out.tracks[t];
    for (LevelHold& hold : track.holds) hold.timeMs = TableAt(out, hold.measure);
    for (ScrollChange& scroll : track.scrolls) {
      if (scroll.atMeasureStart) scroll.timeMs = TableAt(out, scroll.measure);
    }
    FinishGogo(track.gogos, out);
    if (t < trackCount) FinishStats(track.stats);
  }
  // Tempo times must be final before FinishDelays compares delays with them.
  FinishTempo(out.tempo, out, dancerLoopBeats);
  // Each measure index is overwritten by its time, so running FinishBody twice on one body would
  // look up times as if they were indexes.
  for (int32_t& section : out.sectionMeasures) section = TableAt(out, section);
  FinishDelays(out.delays, out.tempo);
}

// Tracks lie end to end in each flat array and are found by first index and count. If track 0 has
// 4 bar line switches, it takes 5 entries with its opening one, and track 1 starts at 5.
void StoreChartArrays(BodyOutput& out, int trackCount, Chart& chart) {
  chart.trackCount = trackCount;
  chart.tempoChanges = out.tempo;
  chart.tempoCount = static_cast<uint16_t>(chart.tempoChanges.size());
  chart.beatLengths.clear();
  for (const TempoChange& t : chart.tempoChanges) {
    // A tempo of 120 gives 500 ms. Zero, negative and extremely high tempos give 1, the least that
    // CheckChartSet accepts.
    chart.beatLengths.push_back(t.bpm > 0 ? std::max(1, TruncToI32(60000 / t.bpm)) : 1);
  }
  chart.measureChanges = out.measureChanges;
  chart.measureChangeCount = static_cast<uint16_t>(chart.measureChanges.size());
  chart.branchSections = out.sections;
  chart.branchCount = static_cast<uint16_t>(chart.branchSections.size());
  chart.delays = out.delays;
  chart.delayCount = static_cast<uint16_t>(chart.delays.size());
  // The opening 0 makes sectionCount one more than the number of #SECTION commands.
  chart.sectionTimes = {0};
  chart.sectionTimes.insert(chart.sectionTimes.end(), out.sectionMeasures.begin(),
                            out.sectionMeasures.end());
  chart.sectionCount = static_cast<uint16_t>(chart.sectionTimes.size());
  chart.barLineSwitches.clear();
  chart.scrollChanges.clear();
  chart.gogoSpans.clear();
  chart.levelHolds.clear();
  for (int t = 0; t < kMaxTracks; ++t) {
    TrackOutput& track = out.tracks[t];
    chart.barLineSwitchFirst[t] = static_cast<uint16_t>(chart.barLineSwitches.size());
    chart.barLineSwitches.push_back({0, 1});
    chart.barLineSwitches.insert(chart.barLineSwitches.end(), track.barLines.begin(),
                                 track.barLines.end());
    chart.barLineSwitchCount[t] = static_cast<uint16_t>(track.barLines.size() + 1);
    chart.scrollChangeFirst[t] = static_cast<uint16_t>(chart.scrollChanges.size());
    chart.scrollChanges.push_back({0, 1.0, 0, 0});
    chart.scrollChanges.insert(chart.scrollChanges.end(), track.scrolls.begin(),
                               track.scrolls.end());
    chart.scrollChangeCount[t] = static_cast<uint16_t>(track.scrolls.size() + 1);
    chart.gogoFirst[t] = static_cast<uint16_t>(chart.gogoSpans.size());
    // Gogo spans and level holds get no opening entry, so their count can be 0.
    chart.gogoSpans.insert(chart.gogoSpans.end(), track.gogos.begin(), track.gogos.end());
    chart.gogoCount[t] = static_cast<uint16_t>(track.gogos.size());
    chart.levelHoldFirst[t] = static_cast<uint16_t>(chart.levelHolds.size());
    chart.levelHolds.insert(chart.levelHolds.end(), track.holds.begin(), track.holds.end());
    chart.levelHoldCount[t] = static_cast<uint16_t>(track.holds.size());
  }
  chart.measureCount = static_cast<uint16_t>(std::clamp(out.measureCount, 0, 65535));
}

void BuildNoteTable(ChartSet& set, std::array<BodyOutput*, kMaxPlayers> players, int playerCount) {
  // One allocation for the whole table (every track's notes or its three spare entries, and
  // the closing entry), not a growth per track.
  size_t total = 1;
  for (int p = 0; p < playerCount; ++p)
    for (int t = 0; t < kMaxTracks; ++t)
      total += std::max<size_t>(3, players[p]->tracks[t].notes.size());
  // Player 1's first track leads the table: when its array has room for the rest, the table
  // takes it over instead of copying it.
  std::vector<Note>* lead = playerCount > 0 ? &players[0]->tracks[0].notes : nullptr;
  // The capacity must cover the full total, closing entry included, so that later additions never
  // reallocate the table.
  const bool takeLead = lead && lead->capacity() >= total;
  set.noteTable.clear();
  if (takeLead) {
    set.noteTable = std::move(*lead);
  } else {
    set.noteTable.reserve(total);
  }
  for (int p = 0; p < playerCount; ++p) {
    Chart& chart = set.charts[p];
    for (int t = 0; t < kMaxTracks; ++t) {
      const bool taken = takeLead && p == 0 && t == 0;
      // After the move the lead's notes are in the table, which holds nothing else yet, so its
      // size is the track's note count.
      const size_t count = taken ? set.noteTable.size() : players[p]->tracks[t].notes.size();
      const size_t entries = std::max<size_t>(3, count);
      chart.firstNote[t] = static_cast<uint16_t>(taken ? 0 : set.noteTable.size());
      chart.noteCount[t] = static_cast<uint16_t>(entries);
      chart.lastNote[t] = count == 0 ? kNoLastNote : static_cast<uint16_t>(count - 1);
      if (!taken) {
        const std::vector<Note>& notes = players[p]->tracks[t].notes;
        set.noteTable.insert(set.noteTable.end(), notes.begin(), notes.end());
      }
      // A track with one note gets two spare entries, an empty one three.
      for (size_t k = count; k < entries; ++k) set.noteTable.push_back(Note{});
    }
    for (size_t i = chart.firstNote[0]; i < set.noteTable.size(); ++i) {
      // WriteNote stores 5 in place of time 0, so a time of 0 picks out the spare entries.
      if (set.noteTable[i].timeMs == 0) set.noteTable[i].state = kNoteSettled;
    }
  }
  // Added after the marking loops, so the closing entry keeps the state of a fresh Note.
  set.noteTable.push_back(Note{});
}

}  // namespace kb
