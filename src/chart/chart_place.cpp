// Placing a finished measure: each position's time and the notes its digits stand for. The
// path every drum digit takes (its time, the digit, the hit note and its write) lies in this
// one file, so that it compiles into one loop without a call per note.
#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/chart_body.h"
#include "chart/chart_text.h"

// The functions on that path, each called from this file alone: the compiler would keep the
// larger ones as calls.
#define KB_NOTE_PATH [[gnu::always_inline]] inline

namespace kb {
namespace {

int32_t ClampTime(int64_t t) {
  return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}
void AddU16(uint16_t& field, int delta) {
  field = static_cast<uint16_t>(std::clamp(int{field} + delta, 0, 65535));
}

// Bit k is set when character at + k of the text (at most 64 of them) is not a rest.
uint64_t NonRestMask(const std::string& text, size_t at) {
  const char* chars = text.data() + at;
  const size_t count = std::min<size_t>(64, text.size() - at);
  uint64_t mask = 0;
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i rest = _mm_set1_epi8('0');
  for (; k + 16 <= count; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + k));
    const auto rests = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, rest)));
    mask |= uint64_t{~rests & 0xFFFFu} << k;
  }
#endif
  for (; k < count; ++k) mask |= uint64_t{chars[k] != '0'} << k;
  return mask;
}

}  // namespace

bool BodyReader::AnyTrackEmpty() const {
  for (int t = 0; t < config_.trackCount; ++t) {
    if (out_.tracks[t].notes.empty()) return true;
  }
  return false;
}

int32_t BodyReader::PositionTime(int32_t measure, int32_t p, int32_t n, bool digit) {
  if (!FirstTrack()) tempoIndex_ = LookupTempo(measure, p, n);
  const TempoChange& t = out_.tempo[tempoIndex_];
  currentBpm_ = t.bpm;
  const double ratio = config_.kbf ? 1.0 : ratio_;
  const int64_t delay = config_.kbf ? 0 : delayInMeasure_;
  int64_t v;
  if (TempoInMeasure(t, measure) && int64_t{t.posNum} * n <= int64_t{p} * t.posDen) {
    const double steps = p - static_cast<double>(n) * t.posNum / t.posDen;
    v = int64_t{t.timeMs} + TruncToI32(4 * steps / n * 60000 / t.bpm * ratio) + delay;
  } else {
    v = int64_t{out_.measureStartTimes[measure]} + PositionOffset(t.bpm, p, n, ratio) + delay;
  }
  int32_t time = ClampTime(v);
  if (time == 0 && AnyTrackEmpty()) time = 5;
  if (config_.kbf && digit) {
    if (lastCharV_ >= 0 && time <= lastCharV_) time = ClampTime(int64_t{lastCharV_} + 5);
    lastCharV_ = time;
  }
  return time;
}

void BodyReader::KeyOffsets(double bpm, int32_t n, double ratio) {
  // Measures of one tempo, length and division share their positions' offsets, so each is
  // worked out once for all of them (a NaN key matches nothing and is never kept).
  if (bpm == offsetBpm_ && n == offsetDen_ && ratio == offsetRatio_) return;
  offsetBpm_ = bpm;
  offsetDen_ = n;
  offsetRatio_ = ratio;
  offsets_.assign(static_cast<size_t>(std::clamp(n + 1, 1, kMaxCachedOffsets)), kOffsetUnknown);
}

int32_t BodyReader::PositionOffsetAnew(double bpm, int32_t p, int32_t n, double ratio) {
  const auto offset = [&] { return TruncToI32(60000 / bpm * 4 * p / n * ratio); };
  KeyOffsets(bpm, n, ratio);
  if (p < 0 || static_cast<size_t>(p) >= offsets_.size()) return offset();
  int64_t& kept = offsets_[static_cast<size_t>(p)];
  if (kept == kOffsetUnknown) kept = offset();
  return static_cast<int32_t>(kept);
}

void BodyReader::StartPlainRun(PlainRun& run, int32_t measure, int32_t n) {
  run.ready = true;
  run.plain = false;
  if (!FirstTrack()) return;
  const TempoChange& t = out_.tempo[tempoIndex_];
  currentBpm_ = t.bpm;
  if (TempoInMeasure(t, measure)) return;
  KeyOffsets(t.bpm, n, ratio_);
  run.plain = t.bpm == offsetBpm_ && n == offsetDen_ && ratio_ == offsetRatio_;
  run.start = int64_t{out_.measureStartTimes[measure]} + delayInMeasure_;
}

KB_NOTE_PATH int32_t BodyReader::DrumPositionTime(PlainRun& run, int32_t measure, int32_t p,
                                                  int32_t n) {
  if (!run.ready) StartPlainRun(run, measure, n);
  if (!run.plain || static_cast<size_t>(p) >= offsets_.size() ||
      offsets_[static_cast<size_t>(p)] == kOffsetUnknown) {
    return PositionTime(measure, p, n, true);
  }
  const int32_t time = ClampTime(run.start + offsets_[static_cast<size_t>(p)]);
  return time == 0 && AnyTrackEmpty() ? 5 : time;
}

const BodyReader::LabelGaps& BodyReader::GapsAnew(double bpm) {
  const double h = 0.5 * 60000 / bpm;
  gaps_.bpm = bpm;
  for (int q = 0; q < 2; ++q) gaps_.runEnd[q] = TruncToI32(5 + h - 10 * q);
  gaps_.quick = TruncToI32(h - 5);
  gaps_.quarter = TruncToI32(0.25 * 60000 / bpm - 5);
  return gaps_;
}

uint8_t BodyReader::StatTracks(int track) const {
  if (scope_ == kAllTracks) return static_cast<uint8_t>(1u << track);
  uint8_t mask = 0;
  if (!decided_ || work_[track].hasLevelHold) mask |= 1u << track;
  if (decided_ && track == presetTrack_) {
    for (int u = 0; u < config_.trackCount; ++u) {
      if (!work_[u].hasLevelHold) mask |= 1u << u;
    }
  }
  return mask;
}

KB_NOTE_PATH void BodyReader::CountHit(int track) {
  CourseStats& stats = out_.tracks[track].stats;
  TrackWork& w = work_[track];
  const bool gogo = w.gogoOpen;
  w.hitsSoFar = std::min(w.hitsSoFar + 1, INT32_MAX - 1);
  if (config_.kbf || w.hitsSoFar >= 100) {
    ++stats.notesFrom100;
    if (gogo && !config_.kbf) ++stats.notesFrom100Gogo;
  }
  AddU16(stats.hitNotes, 1);
  if (gogo) AddU16(stats.hitNotesGogo, 1);
}

KB_NOTE_PATH void BodyReader::PlaceHit(int track, uint16_t kind, int32_t v) {
  auto& notes = out_.tracks[track].notes;
  TrackWork& w = work_[track];
  const size_t i = notes.size();
  uint16_t label = 0;
  if (config_.gameType == 0) {
    const LabelGaps& gaps = GapsAt(currentBpm_);
    const int32_t q = w.quick;
    ++w.runLength;
    const size_t run = w.runLength;
    if (i > 0) {
      Note& prev = notes[i - 1];
      const int64_t gap = int64_t{v} - prev.timeMs;
      if (run >= 2 && gap >= gaps.runEnd[q]) {
        // The run before this note has ended.
        if (run % 2 == 0 && (run == 4 || run >= 16) && i >= run - 1) {
          bool allDon = true;
          for (size_t k = 1; k < run; ++k) allDon = allDon && notes[i - k].kind == Don;
          if (allDon) {
            for (size_t k = 2; k + 2 <= run; k += 2) notes[i - k].seLabel = 2;
          }
        }
        if (run >= 3 && q == 1 && i >= 2 &&
            int64_t{notes[i - 1].timeMs} - notes[i - 2].timeMs < gaps.quarter) {
          if (notes[i - 1].kind == Don) notes[i - 1].seLabel = 1;
          if (notes[i - 1].kind == Ka) notes[i - 1].seLabel = 4;
        }
        w.runLength = 1;
        w.quick = false;
      } else {
        if (gap < gaps.quick && q == 0) {
          if (run < 4) {
            for (size_t k = 1; k < run && k <= i; ++k) {
              if (notes[i - k].kind == Don) notes[i - k].seLabel = 0;
              if (notes[i - k].kind == Ka) notes[i - k].seLabel = 3;
            }
          }
          w.runLength = 2;
          w.quick = true;
        }
        if (prev.kind == Don) prev.seLabel = 1;
        if (prev.kind == Ka) prev.seLabel = 4;
      }
    }
    static constexpr uint16_t kOwnLabel[4] = {0, 3, 5, 6};
    label = kOwnLabel[kind];
  }
  if (!WriteNote(track, kind, v, label)) return;
  // Outside a branch's tracks a hit counts in its own track's statistics alone.
  if (scope_ == kAllTracks) {
    CountHit(track);
    return;
  }
  const uint8_t mask = StatTracks(track);
  for (int u = 0; u < config_.trackCount; ++u) {
    if ((mask & (1u << u)) != 0) CountHit(u);
  }
}

void BodyReader::HitNote(int track, uint16_t kind, int32_t v) {
  PlaceHit(track, kind, v);
}

KB_NOTE_PATH void BodyReader::DrumDigit(char digit, int32_t v) {
  const int begin = ScopeBegin(), end = ScopeEnd();
  const bool hit = digit >= '1' && digit <= '4';
  // The usual digit: a hit note in a single track, with no roll to end.
  if (hit && end - begin == 1 && !work_[begin].rollOpen) {
    PlaceHit(begin, static_cast<uint16_t>(digit - '1'), v);
    return;
  }
  bool haveBalloonValue = false;
  uint16_t balloonValue = 0;
  for (int t = begin; t < end; ++t) {
    TrackWork& w = work_[t];
    if (w.rollOpen && (digit == '8' || hit)) EndRoll(t, v, hit);
    if (hit) {
      HitNote(t, static_cast<uint16_t>(digit - '1'), v);
    } else if (digit == '5' || digit == '6' || digit == '7' || digit == '9') {
      auto& notes = out_.tracks[t].notes;
      if (!w.rollOpen) {
        uint16_t hits = 0;
        if (digit == '7' || digit == '9') {
          // The common part takes one value for the copies in all tracks.
          if (!haveBalloonValue || scope_ != kAllTracks) balloonValue = NextBalloonValue();
          haveBalloonValue = true;
          hits = balloonValue;
        }
        RollStart(t, static_cast<uint16_t>(digit - '1'), v, hits);
      } else if (digit == '9' && notes[w.rollIndex].kind == Potato) {
        notes[w.rollIndex].potatoMs = v;
      }
    }
  }
}

void BodyReader::PlaceDrumMeasure(int32_t measure, int32_t n) {
  // A drum rest places nothing and leaves no state behind that the next position does not set
  // again, so only the other characters and the measure's last one (the block's last time)
  // are visited. A position is its character's index less the markers before it. Placing a
  // note never changes the measure text: it is read in place.
  const std::string& text = text_;
  int32_t markers = 0;
  PlainRun run;
  for (size_t at = 0; at < text.size(); at += 64) {
    uint64_t visit = NonRestMask(text, at);
    if (text.size() - at <= 64) visit |= uint64_t{1} << (text.size() - 1 - at);
    for (; visit != 0; visit &= visit - 1) {
      const size_t i = at + static_cast<size_t>(std::countr_zero(visit));
      const char c = text[i];
      const int32_t p = static_cast<int32_t>(i) - markers;
      if (IsAsciiDigit(c)) {
        const int32_t v = DrumPositionTime(run, measure, p, n);
        out_.lastV = v;
        if (c != '0') DrumDigit(c, v);
      } else {
        const int32_t v = PositionTime(measure, p, n, false);
        out_.lastV = v;
        PlaceMarker(c, measure, p, n, v);
        ++markers;
        run.ready = false;  // a marker may change the tempo, the delay and the measure start
      }
    }
  }
}

void BodyReader::PlaceMeasure(int32_t measure, int32_t n) {
  const bool hex = config_.gameType == 1 || config_.gameType == 2;
  if (!hex && !config_.kbf) {
    PlaceDrumMeasure(measure, n);
    return;
  }
  int32_t p = 0;
  const std::string& text = text_;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const int32_t v = PositionTime(measure, p, n, IsAsciiDigit(c));
    out_.lastV = v;
    if (hex && (c == '0' || c == '1')) {
      PanelPosition(std::string_view(text).substr(i, 16), v);
      ++p;
      i += 15;
    } else if (IsAsciiDigit(c)) {
      if (config_.kbf) {
        const int32_t step = TruncToI32(60000 / currentBpm_ * 4 / 16);
        KbfDigit(c, v, std::max(0, v - step));
      } else {
        DrumDigit(c, v);
      }
      ++p;
    } else {
      PlaceMarker(c, measure, p, n, v);
    }
  }
}

}  // namespace kb
