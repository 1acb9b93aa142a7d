// Notes of a course block: rolls and balloons, labels, balloon values and statistics.
#include <algorithm>

#include "chart/chart_body.h"
#include "chart/chart_text.h"

namespace kb {
namespace {

constexpr uint16_t kRollEndLabelKba = 255;
constexpr uint16_t kRollEndLabelKbf = 9;

bool IsBalloonKind(uint16_t kind) {
  return kind == Balloon || kind == Potato;
}
void AddU16(uint16_t& field, int delta) {
  field = static_cast<uint16_t>(std::clamp(int{field} + delta, 0, 65535));
}
// Balloon hit sums of a crafted chart could pass the i32 range; they stop at its ends.
void AddI32(int32_t& field, int64_t delta) {
  field = static_cast<int32_t>(std::clamp<int64_t>(field + delta, INT32_MIN, INT32_MAX));
}

}  // namespace

bool BodyReader::AnyTrackEmpty() const {
  for (int t = 0; t < config_.trackCount; ++t) {
    if (out_.tracks[t].notes.empty()) return true;
  }
  return false;
}

const BodyReader::LabelGaps& BodyReader::GapsAnew(double bpm) {
  const double h = 0.5 * 60000 / bpm;
  gaps_.bpm = bpm;
  for (int q = 0; q < 2; ++q) gaps_.runEnd[q] = TruncToI32(5 + h - 10 * q);
  gaps_.quick = TruncToI32(h - 5);
  gaps_.quarter = TruncToI32(0.25 * 60000 / bpm - 5);
  return gaps_;
}

uint16_t BodyReader::NextBalloonValue() {
  const size_t index = balloonNext_++;
  uint16_t value = index < config_.balloonValues.size() ? config_.balloonValues[index] : 5;
  return value == 0 ? 5 : value;
}

bool BodyReader::WriteNote(int track, uint16_t kind, int32_t timeMs, uint16_t seLabel,
                           uint16_t hitCount) {
  if (notesWritten_ >= config_.noteBudget) {
    out_.notesCut = true;
    return false;
  }
  // Filled where it stands: a note built aside and copied in costs a stall per note.
  Note& note = out_.tracks[track].notes.emplace_back();
  note.kind = kind;
  // Time 0 marks a spare entry as passed: a real note pulled back to 0 is kept at 5 ms.
  note.timeMs = timeMs == 0 ? 5 : timeMs;
  note.hitCount = hitCount;
  note.seLabel = seLabel;
  ++notesWritten_;
  return true;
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

void BodyReader::KbfDigit(char digit, int32_t v, int32_t positionBefore) {
  TrackWork& w = work_[0];
  if (digit >= '0' && digit <= '4' && w.rollOpen) {
    // One position before the digit, but never before the roll's own start.
    const int32_t start = out_.tracks[0].notes[w.rollIndex].timeMs;
    EndRoll(0, std::max(start, positionBefore), false);
  }
  if (digit >= '1' && digit <= '4') {
    HitNote(0, static_cast<uint16_t>(digit - '1'), v);
  } else if ((digit == '5' || digit == '6' || digit == '7' || digit == '9') && !w.rollOpen) {
    const bool balloon = digit == '7' || digit == '9';
    RollStart(0, static_cast<uint16_t>(digit - '1'), v, balloon ? NextBalloonValue() : 0);
  }
}

void BodyReader::PanelPosition(std::string_view bits, int32_t v) {
  for (size_t lane = 0; lane < bits.size() && lane < 16; ++lane) {
    if (bits[lane] != '1') continue;
    if (!WriteNote(0, static_cast<uint16_t>(lane), v, 0)) return;
    CourseStats& stats = out_.tracks[0].stats;
    AddU16(stats.hitNotes, 1);
    stats.notesFrom100 = std::min(stats.notesFrom100 + 1, INT32_MAX - 1);
  }
}

void BodyReader::HitNote(int track, uint16_t kind, int32_t v) {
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
  const uint8_t mask = StatTracks(track);
  for (int u = 0; u < config_.trackCount; ++u) {
    if ((mask & (1u << u)) == 0) continue;
    CourseStats& stats = out_.tracks[u].stats;
    const bool gogo = work_[u].gogoOpen;
    work_[u].hitsSoFar = std::min(work_[u].hitsSoFar + 1, INT32_MAX - 1);
    if (config_.kbf || work_[u].hitsSoFar >= 100) {
      ++stats.notesFrom100;
      if (gogo && !config_.kbf) ++stats.notesFrom100Gogo;
    }
    AddU16(stats.hitNotes, 1);
    if (gogo) AddU16(stats.hitNotesGogo, 1);
  }
}

void BodyReader::RollStart(int track, uint16_t kind, int32_t v, uint16_t hitCount) {
  auto& notes = out_.tracks[track].notes;
  TrackWork& w = work_[track];
  uint16_t label;
  switch (kind) {
    case Roll:
      label = 7;
      break;
    case BigRoll:
      label = 8;
      break;
    case Balloon:
      label = 10;
      break;
    default:
      label = config_.notesStripHas13 ? 7 : 11;
      break;
  }
  if (config_.gameType == 0 && w.runLength != 0 && !notes.empty()) {
    Note& prev = notes.back();
    if (int64_t{v} - prev.timeMs < GapsAt(currentBpm_).runEnd[w.quick]) {
      if (prev.seLabel == 0)
        prev.seLabel = 1;
      else if (prev.seLabel == 3)
        prev.seLabel = 4;
    }
  }
  if (!WriteNote(track, kind, v, label, hitCount)) return;
  w.rollOpen = true;
  w.rollIndex = notes.size() - 1;
  w.rollStatMask = 0;
  w.rollGogo = false;
  if (!IsBalloonKind(kind)) return;
  AddU16(out_.tracks[track].balloonCount, 1);
  // A .kbf balloon of more than 500 hits is dense and never joins the statistics.
  if (config_.kbf && hitCount > 500) return;
  w.rollStatMask = StatTracks(track);
  w.rollGogo = parseGogo_;
  for (int u = 0; u < config_.trackCount; ++u) {
    if ((w.rollStatMask & (1u << u)) == 0) continue;
    CourseStats& stats = out_.tracks[u].stats;
    AddI32(stats.balloonHits, hitCount);
    if (parseGogo_) {
      AddI32(stats.balloonHitsGogo, hitCount);
      AddU16(stats.balloonsGogo, 1);
    }
  }
}

void BodyReader::EndRoll(int track, int32_t v, bool byHitNote) {
  TrackWork& w = work_[track];
  w.rollOpen = false;
  auto& notes = out_.tracks[track].notes;
  Note& start = notes[w.rollIndex];
  if (start.kind == Potato && start.potatoMs == 0) {
    const int64_t midway = start.timeMs + int64_t{TruncToI32(0.6 * (int64_t{v} - start.timeMs))};
    start.potatoMs = static_cast<int32_t>(std::clamp<int64_t>(midway, 0, INT32_MAX));
  }
  int32_t endTime = v;
  if (byHitNote && (start.kind == Roll || start.kind == BigRoll)) endTime = std::max(0, v - 50);
  const uint16_t kind = start.kind;
  const uint16_t hits = start.hitCount;
  const int32_t startTime = start.timeMs;
  WriteNote(track, RollEnd, endTime, config_.kbf ? kRollEndLabelKbf : kRollEndLabelKba);
  if (!IsBalloonKind(kind)) return;
  const double seconds = (int64_t{endTime} - startTime) / 1000.0;
  const bool dense = config_.kbf ? hits > 500 : (seconds <= 0 || hits / seconds >= 120);
  if (!dense) return;
  AddU16(out_.tracks[track].denseCount, 1);
  // Take it back out of exactly the figures it was added to.
  for (int u = 0; u < config_.trackCount; ++u) {
    if ((w.rollStatMask & (1u << u)) == 0) continue;
    CourseStats& stats = out_.tracks[u].stats;
    AddI32(stats.balloonHits, -int64_t{hits});
    if (w.rollGogo) {
      AddI32(stats.balloonHitsGogo, -int64_t{hits});
      AddU16(stats.balloonsGogo, -1);
    }
  }
}

}  // namespace kb
