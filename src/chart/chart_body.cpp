// Commands, measures, note times and branch sections of a course block.
#include "chart/chart_body.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/chart_header.h"
#include "chart/chart_text.h"

namespace kb {
namespace {

constexpr size_t kMeasureTextBytes = 511;
constexpr size_t kScannedCharacters = 256;
constexpr int32_t kMeasureLimit = 65535;     // measure indexes are u16
constexpr size_t kRecordLimit = 65535;       // per-player arrays: u16 counts
constexpr size_t kTrackRecordLimit = 21845;  // per-track arrays: three ranges share u16 indexes

bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int32_t ClampTime(int64_t t) {
  return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}
// The first index from i on whose character is not a digit, or count (at most the line's
// size): a measure's digits are mostly one run, 16 looked at a time.
size_t DigitRunEnd(std::string_view line, size_t i, size_t count) {
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9);
  for (; i + 16 <= count; i += 16) {
    const __m128i v =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i)), zero);
    // A digit is 0 to 9 after the subtraction, every other byte above 9 taken unsigned.
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(v, nine), v);
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(digits)) & 0xFFFFu;
    if (others != 0) return i + static_cast<size_t>(std::countr_zero(others));
  }
#endif
  while (i < count && IsAsciiDigit(line[i])) ++i;
  return i;
}
template <typename T>
bool Room(const std::vector<T>& v, size_t limit) {
  return v.size() < limit;
}

}  // namespace

BodyReader::BodyReader(const BodyConfig& config, BodyOutput& out) : config_(config), out_(out) {
  TempoChange first;
  first.bpm = config.initialBpm;
  first.measure = 1;
  first.posDen = 4;
  out_.tempo = {first};
  out_.measureChanges = {MeasureChange{1, 1.0}};
  nonZeroRatios_ = {0};
  currentBpm_ = config.initialBpm;
  // Track 0 also has room for the spare entries of the other tracks and the closing entry,
  // so a lone player's single track can become the note table as it is.
  constexpr size_t kTableExtra = 3 * (kMaxTracks - 1) + 1;
  for (int t = 0; t < config.trackCount && t < kMaxTracks; ++t) {
    out_.tracks[t].notes.reserve(config.noteEstimate + (t == 0 ? kTableExtra : 0));
  }
}

void BodyReader::Line(std::string_view raw) {
  if (stopped_) return;
  const bool hex = config_.gameType == 1 || config_.gameType == 2;
  const std::string_view line = CleanBodyLine(raw, hex);
  if (line.empty()) return;
  const signed char c = static_cast<signed char>(line[0]);
  const signed char d = line.size() > 1 ? static_cast<signed char>(line[1]) : 0;
  if (!config_.kbf) {
    const bool ignored =
        (c < '0' || d >= ':') && (c == '#' ? IsAsciiDigit(static_cast<char>(d)) : c != ',');
    if (ignored && !(hex && IsHexDigit(line[0]))) return;
  }
  if (line[0] == '#') {
    Command(line);
    return;
  }
  // Without #BRANCHEND, a later track that has read more measures than the first one ends
  // the section at its next note line.
  if (IsAsciiDigit(line[0]) && inSection_ && scope_ != kAllTracks && trackCommands_ >= 2 &&
      trackMeasures_ > firstTrackMeasures_) {
    EndSection(false);
  }
  NoteCharacters(line);
}

void BodyReader::Command(std::string_view line) {
  if (config_.kbf) {
    if (line.starts_with("#BPMCHANGE")) TempoCommand(line.substr(10));
    return;
  }
  if (line.starts_with("#BPMCHANGE")) {
    TempoCommand(line.substr(10));
  } else if (line.starts_with("#MEASURE")) {
    MeasureCommand(line.substr(8));
  } else if (line.starts_with("#SCROLL")) {
    ScrollCommand(line.substr(7));
  } else if (line.starts_with("#GOGOSTART")) {
    GogoStartCommand();
  } else if (line.starts_with("#GOGOEND")) {
    GogoEndCommand();
  } else if (line.starts_with("#DELAY")) {
    DelayCommand(line.substr(6));
  } else if (line.starts_with("#BARLINEON") || line.starts_with("#BARLINEOFF")) {
    const int visible = line.starts_with("#BARLINEON") ? 1 : 0;
    for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
      auto& list = out_.tracks[t].barLines;
      if (Room(list, kTrackRecordLimit - 1)) {
        list.push_back({static_cast<uint16_t>(m_), visible});
      }
    }
  } else if (line.starts_with("#SECTION")) {
    if (Room(out_.sectionMeasures, kRecordLimit - 1)) out_.sectionMeasures.push_back(m_);
  } else if (line.starts_with("#LEVELHOLD")) {
    for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
      auto& list = out_.tracks[t].holds;
      if (Room(list, kTrackRecordLimit)) list.push_back({static_cast<uint16_t>(m_), 0});
      work_[t].hasLevelHold = true;
    }
  } else if (line.starts_with("#BRANCHSTART")) {
    BranchStartCommand(line.substr(12));
  } else if (line.starts_with("#BRANCHEND")) {
    if (scope_ != kAllTracks) EndSection(true);
  } else if (line.starts_with("#N")) {
    TrackCommand(0);
  } else if (line.starts_with("#E") && !line.starts_with("#END")) {
    TrackCommand(1);
  } else if (line.starts_with("#M")) {
    TrackCommand(2);
  }
}

void BodyReader::TempoCommand(std::string_view arg) {
  if (!FirstTrack()) return;
  const auto bpm = ScanDouble(arg, 8);
  // A tempo of 0 or below would make every later time infinite or run backwards.
  if (!bpm || *bpm <= 0.0 || !Room(out_.tempo, kRecordLimit)) return;
  TempoChange change;
  change.bpm = *bpm;
  change.measure = static_cast<uint16_t>(std::min(m_ + 1, kMeasureLimit));
  out_.tempo.push_back(change);
  AppendToMeasure("#");
}

void BodyReader::MeasureCommand(std::string_view arg) {
  size_t i = 0;
  while (i < arg.size() && (arg[i] == ' ' || arg[i] == '\t')) ++i;
  const std::string_view field = arg.substr(i, 10);
  size_t used = 0;
  const auto numerator = ScanDouble(field, 0, &used);
  if (!numerator || used >= field.size() || field[used] != '/') return;
  const auto denominator = ScanUnsigned(field.substr(used + 1));
  // A zero denominator keeps the ratio in force.
  if (!denominator || *denominator == 0) return;
  const double ratio = *numerator / static_cast<double>(static_cast<int32_t>(*denominator));
  if (!std::isfinite(ratio)) return;
  if (FirstTrack()) {
    if (!Room(out_.measureChanges, kRecordLimit)) return;
    const uint16_t from = static_cast<uint16_t>(std::min(m_ + 1, kMeasureLimit));
    out_.measureChanges.push_back({from, ratio});
    if (ratio != 0.0) {
      nonZeroRatios_.push_back(out_.measureChanges.size() - 1);
      if (from <= sumTo_) sumFrom_ = -1;  // a measure already summed changes its ratio
    }
    ratio_ = ratio;
    return;
  }
  // The first track's changes lie in measure order: the search stops below this measure.
  const auto& changes = out_.measureChanges;
  for (auto it = changes.rbegin(); it != changes.rend() && it->fromMeasure >= m_ + 1; ++it) {
    if (it->fromMeasure == m_ + 1) {
      ratio_ = it->ratio;
      break;
    }
  }
}

void BodyReader::ScrollCommand(std::string_view arg) {
  const auto factor = ScanDouble(arg, 8);
  if (!factor) return;
  for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
    auto& list = out_.tracks[t].scrolls;
    if (Room(list, kTrackRecordLimit - 1))
      list.push_back({kTimePending, *factor, m_, positions_ == 0});
  }
  AppendToMeasure("S");
}

void BodyReader::GogoStartCommand() {
  for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
    auto& spans = out_.tracks[t].gogos;
    TrackWork& w = work_[t];
    if (w.gogoIndex < spans.size() && spans[w.gogoIndex].startMs != 0 &&
        spans[w.gogoIndex].endMs == 0) {
      ++w.gogoIndex;  // a second #GOGOSTART without #GOGOEND opens a new span
    }
    if (w.gogoIndex >= spans.size()) {
      if (!Room(spans, kTrackRecordLimit)) continue;
      spans.resize(w.gogoIndex + 1);
    }
    GogoSpan& span = spans[w.gogoIndex];
    span.startMs = kTimePending;
    span.startMeasure = m_;
    span.startAtMeasureStart = positions_ == 0;
    w.gogoOpen = true;
  }
  parseGogo_ = true;
  AppendToMeasure("G");
}

void BodyReader::GogoEndCommand() {
  for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
    TrackWork& w = work_[t];
    auto& spans = out_.tracks[t].gogos;
    if (!w.gogoOpen || w.gogoIndex >= spans.size()) continue;
    GogoSpan& span = spans[w.gogoIndex];
    span.endMs = kTimePending;
    span.endMeasure = m_;
    span.endAtMeasureStart = positions_ == 0;
    ++w.gogoIndex;
    w.gogoOpen = false;
  }
  parseGogo_ = false;
  AppendToMeasure("H");
}

void BodyReader::DelayCommand(std::string_view arg) {
  if (!FirstTrack()) return;
  const auto seconds = ScanDouble(arg, 10);
  if (!seconds) return;
  const int32_t ms = TruncToI32(*seconds * 1000.0);
  if (ms == 0 || !Room(out_.delays, kRecordLimit)) return;
  out_.delays.push_back({ms, 0, 0.0});
  AppendToMeasure("D");
}

void BodyReader::DrumCharacters(std::string_view line) {
  const size_t count = std::min(line.size(), kScannedCharacters);
  size_t i = 0;
  while (i < count) {
    // A run of digits joins the measure text in one piece, as far as the text has room.
    const size_t j = DigitRunEnd(line, i, count);
    const size_t room = kMeasureTextBytes - std::min(text_.size(), kMeasureTextBytes);
    const size_t taken = std::min(j - i, room);
    text_.append(line.data() + i, taken);
    positions_ += static_cast<int32_t>(taken);
    if (j >= count) break;
    if (line[j] == '/' && j + 1 < line.size() && line[j + 1] == '/') break;
    if (line[j] == ',') {
      MeasureEnd();
      break;
    }
    i = j + 1;
  }
}

void BodyReader::NoteCharacters(std::string_view line) {
  const bool hex = config_.gameType == 1 || config_.gameType == 2;
  if (!hex && !config_.kbf) {
    DrumCharacters(line);
    return;
  }
  const size_t count = std::min(line.size(), kScannedCharacters);
  for (size_t i = 0; i < count; ++i) {
    const char c = line[i];
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    if (c == ',' && !config_.kbf) {
      MeasureEnd();
      break;
    }
    if (hex && IsHexDigit(c)) {
      static constexpr const char* kBits[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                                "0110", "0111", "1000", "1001", "1010", "1011",
                                                "1100", "1101", "1110", "1111"};
      const int value = IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      if (text_.size() + 4 <= kMeasureTextBytes) {
        text_ += kBits[value];
        ++positions_;
      }
    } else if (!hex && IsAsciiDigit(c)) {
      if (text_.size() < kMeasureTextBytes) {
        text_.push_back(c);
        ++positions_;
      }
      if (config_.kbf && positions_ >= 16) {
        MeasureEnd();
        break;
      }
    }
    if (stopped_) break;
  }
}

void BodyReader::AppendToMeasure(std::string_view marker) {
  if (text_.size() + marker.size() <= kMeasureTextBytes) text_ += marker;
}

void BodyReader::RecountPositions() {
  const bool hex = config_.gameType == 1 || config_.gameType == 2;
  int32_t count = 0;
  for (char c : text_) {
    if (hex ? (c == '0' || c == '1') : IsAsciiDigit(c)) ++count;
  }
  positions_ = hex ? count / 4 : count;
}

double BodyReader::RatioInForce(int32_t measure1) {
  const auto& changes = out_.measureChanges;
  if (measure1 != xMeasure_) {
    xMeasure_ = measure1;
    x_ = 1.0;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
      if (it->fromMeasure <= measure1) {
        x_ = it->ratio;
        break;
      }
    }
  } else {
    // Only the changes read since the last call can alter it.
    for (size_t i = xSeen_; i < changes.size(); ++i) {
      if (changes[i].fromMeasure <= measure1) x_ = changes[i].ratio;
    }
  }
  xSeen_ = changes.size();
  return x_;
}

double BodyReader::RatioOfMeasure(int32_t measure1) const {
  for (auto it = nonZeroRatios_.rbegin(); it != nonZeroRatios_.rend(); ++it) {
    const MeasureChange& change = out_.measureChanges[*it];
    if (change.fromMeasure <= measure1) return change.ratio;
  }
  return 1.0;
}

int32_t BodyReader::MeasureStart(const TempoChange& t, int32_t m, int64_t delay) {
  // Every measure of one tempo has the same beat, kept between calls; a record at the start
  // of its measure has no fraction (0 / den is exactly 0).
  if (t.bpm != beatBpm_) {
    beatBpm_ = t.bpm;
    beat_ = 60000.0 / t.bpm;
  }
  const double beat = beat_;
  const double posFraction =
      t.posDen != 0 && t.posNum != 0 ? static_cast<double>(t.posNum) / t.posDen : 0.0;
  if (config_.kbf) {
    const int64_t start = int64_t{t.timeMs} + TruncToI32((1 - posFraction) * 4 * beat) +
                          TruncToI32(static_cast<double>(m - t.measure) * 4 * beat);
    return ClampTime(start);
  }
  // X is the ratio in force in T's measure, a 0 ratio included (only the sum S passes over
  // zero ratios).
  const double x = m == 0 ? 0.0 : RatioInForce(t.measure);
  // S: 4 * ratio over the measures after the tempo record's measure and before m, summed in
  // order and kept between calls.
  const int32_t from = t.measure;  // 0-based index of the measure after it
  if (sumFrom_ != from || sumTo_ > m) {
    sumFrom_ = from;
    sumTo_ = from;
    sum_ = 0.0;
  }
  for (; sumTo_ < m; ++sumTo_) sum_ += 4 * RatioOfMeasure(sumTo_ + 1);
  const double s = m > from ? sum_ : 0.0;
  const int64_t start = int64_t{t.timeMs} + TruncToI32(4 * x * (1 - posFraction) * beat) + delay +
                        TruncToI32(s * beat);
  return ClampTime(start);
}

void BodyReader::SetMeasureStart(int32_t m, int32_t time) {
  auto& table = out_.measureStartTimes;
  // Measures mostly come one after another: the next one is appended.
  if (static_cast<size_t>(m) == table.size()) {
    table.push_back(time);
    return;
  }
  if (static_cast<size_t>(m) > table.size()) table.resize(static_cast<size_t>(m) + 1, 0);
  table[m] = time;
}

size_t BodyReader::LastPlacedTempo() const {
  return placedTempo_ > 0 ? placedTempo_ - 1 : 0;
}

size_t BodyReader::LookupTempo(int32_t measure, int32_t p, int32_t n) const {
  // Placed records lie in chart order, so the last one at or before the position is found by
  // a binary search over them.
  const auto begin = out_.tempo.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(placedTempo_);
  const auto after = std::upper_bound(begin, end, 0, [&](int, const TempoChange& t) {
    if (t.measure - 1 != measure) return t.measure - 1 > measure;
    return int64_t{t.posNum} * n > int64_t{p} * t.posDen;
  });
  const size_t index = static_cast<size_t>(after - begin);
  return index > 0 ? index - 1 : 0;
}

void BodyReader::MeasureEnd() {
  if (m_ >= kMeasureLimit - 1) {
    stopped_ = true;  // measure indexes and counts are u16
    return;
  }
  const bool hex = config_.gameType == 1 || config_.gameType == 2;
  const int32_t n = std::max(1, hex ? positions_ / 4 : positions_);
  const int32_t measure = m_;
  if (FirstTrack()) {
    SetMeasureStart(measure, MeasureStart(out_.tempo[tempoIndex_], measure, delaySinceTempo_));
  } else if (static_cast<size_t>(measure) >= out_.measureStartTimes.size()) {
    // A later track running past the first one: time the measure as the first track would.
    // n = 0 takes every record of the measure before, whatever its position.
    const TempoChange& t = out_.tempo[LookupTempo(measure - 1, 1, 0)];
    SetMeasureStart(measure, MeasureStart(t, measure, 0));
  }
  if (scope_ != kAllTracks) ++trackMeasures_;
  ++m_;
  out_.measureCount = std::max(out_.measureCount, m_);
  PlaceMeasure(measure, n);
  delayInMeasure_ = 0;
  prevDen_ = n;
  text_.clear();
  positions_ = 0;
}

size_t BodyReader::EndCursor(int track) {
  const auto& spans = out_.tracks[track].gogos;
  size_t& cursor = work_[track].gogoEndCursor;
  // An end of 2 or more is final: later markers only set ends that are still below 2.
  while (cursor < spans.size() && spans[cursor].endMs >= 2) ++cursor;
  return cursor;
}

void BodyReader::PlaceMarker(char marker, int32_t measure, int32_t p, int32_t n, int32_t v) {
  switch (marker) {
    case '#':
      if (FirstTrack() && placedTempo_ < out_.tempo.size()) {
        TempoChange& t = out_.tempo[placedTempo_];
        t.posDen = static_cast<uint16_t>(n);
        t.posNum = static_cast<uint16_t>(p);
        t.measure = static_cast<uint16_t>(measure + 1);
        t.timeMs = v;
        tempoIndex_ = placedTempo_++;
        currentBpm_ = t.bpm;
        delaySinceTempo_ = 0;
        delayInMeasure_ = 0;
      }
      break;
    case 'S':
      for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
        auto& list = out_.tracks[t].scrolls;
        size_t& cursor = work_[t].scrollCursor;
        while (cursor < list.size() && list[cursor].timeMs != kTimePending) ++cursor;
        if (cursor < list.size()) list[cursor].timeMs = v == 5 ? 0 : v;
      }
      break;
    case 'G':
      for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
        auto& spans = out_.tracks[t].gogos;
        TrackWork& w = work_[t];
        while (w.gogoStartCursor < spans.size() &&
               spans[w.gogoStartCursor].startMs != kTimePending) {
          ++w.gogoStartCursor;
        }
        const size_t k = w.gogoStartCursor;
        if (k < spans.size()) {
          spans[k].startMs = v;
          for (size_t j = EndCursor(t); j < k; ++j) {
            if (spans[j].endMs <= kTimePending) spans[j].endMs = v - 100;
          }
        }
        w.gogoOpen = true;
      }
      break;
    case 'H':
      for (int t = ScopeBegin(); t < ScopeEnd(); ++t) {
        auto& spans = out_.tracks[t].gogos;
        for (size_t k = EndCursor(t); k < spans.size(); ++k) {
          if (spans[k].endMs != kTimePending) continue;
          // A real time equal to the marker is moved off it.
          spans[k].endMs = v == kTimePending ? kTimePending + 1 : v;
          break;
        }
        work_[t].gogoOpen = false;
      }
      break;
    case 'D':
      if (FirstTrack() && delayPlaced_ < out_.delays.size()) {
        DelaySpan& delay = out_.delays[delayPlaced_++];
        const int32_t beat = TruncToI32(60000 / currentBpm_);
        const int32_t den = p > 0 ? n : std::max(1, prevDen_);
        // In floating point: a tempo slow enough to saturate the beat would overflow an int.
        delay.timeMs =
            ClampTime(int64_t{v} - TruncToI32(static_cast<double>(beat) * 4 * ratio_ / den) + 5);
        if (p > 0) {
          delayInMeasure_ += delay.durationMs;
        } else {
          SetMeasureStart(measure,
                          ClampTime(int64_t{out_.measureStartTimes[measure]} + delay.durationMs));
        }
        delaySinceTempo_ += delay.durationMs;
      }
      break;
    default:
      break;
  }
}

void BodyReader::Finish() {
  if (scope_ != kAllTracks) EndSection(false);
  for (int t = 0; t < config_.trackCount; ++t) {
    if (work_[t].rollOpen) EndRoll(t, out_.lastV, false);
  }
  out_.lastMeasureText = text_;
  const int32_t m = std::min(m_, kMeasureLimit - 1);
  out_.endOfLastMeasure = MeasureStart(out_.tempo[tempoIndex_], m, delaySinceTempo_);
  out_.measureCount =
      std::max<int32_t>(out_.measureCount, static_cast<int32_t>(out_.measureStartTimes.size()));
}

}  // namespace kb
