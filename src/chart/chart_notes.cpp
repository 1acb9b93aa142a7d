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
  // Stops at both ends instead of wrapping: 0 with a delta of -1 stays 0.
  field = static_cast<uint16_t>(std::clamp(int{field} + delta, 0, 65535));
}
// Balloon hit sums of a crafted chart could pass the i32 range; they stop at its ends.
void AddI32(int32_t& field, int64_t delta) {
  field = static_cast<int32_t>(std::clamp<int64_t>(field + delta, INT32_MIN, INT32_MAX));
}

}  // namespace

// Every call uses up one place in the list, and a zero or a place past its end gives 5: the list
// 10, 0 yields 10, 5, 5.
uint16_t BodyReader::NextBalloonValue() {
  const size_t index = balloonNext_++;
  uint16_t value = index < config_.balloonValues.size() ? config_.balloonValues[index] : 5;
  return value == 0 ? 5 : value;
}

void BodyReader::KbfDigit(char digit, int32_t v, int32_t positionBefore) {
  TrackWork& w = work_[0];
  // A rest ends a roll here too, while a repeated roll digit just lets it run on. For a roll from
  // 1000 and a previous position at 1050, the end is 1050.
  if (digit >= '0' && digit <= '4' && w.rollOpen) {
    // One position before the digit, but never before the roll's own start.
    const int32_t start = out_.tracks[0].notes[w.rollIndex].timeMs;
    EndRoll(0, std::max(start, positionBefore), false);
  }
  if (digit >= '1' && digit <= '4') {
    HitNote(0, static_cast<uint16_t>(digit - '1'), v);
  } else if ((digit == '5' || digit == '6' || digit == '7' || digit == '9') && !w.rollOpen) {
    const bool balloon = digit == '7' || digit == '9';
    // Reached only with no roll open, so digits that continue a balloon take no value from the
    // list.
    RollStart(0, static_cast<uint16_t>(digit - '1'), v, balloon ? NextBalloonValue() : 0);
  }
}

void BodyReader::PanelPosition(std::string_view bits, int32_t v) {
  for (size_t lane = 0; lane < bits.size() && lane < 16; ++lane) {
    if (bits[lane] != '1') continue;
    // The lane number is the note's kind, and all lanes of a position share one time. A refused
    // write ends the position uncounted.
    if (!WriteNote(0, static_cast<uint16_t>(lane), v, 0)) return;
    CourseStats& stats = out_.tracks[0].stats;
    AddU16(stats.hitNotes, 1);
    // The cap lies one below the maximum so that the next + 1 cannot overflow.
    stats.notesFrom100 = std::min(stats.notesFrom100 + 1, INT32_MAX - 1);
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
  // A roll close behind a run relabels the last hit as PlaceHit would for a following hit. At 120
  // BPM and not quick, close means under 255 ms. This must precede the write, after which back()
  // is the roll itself.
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
  // An index, not a pointer, because the array may move as it grows.
  w.rollIndex = notes.size() - 1;
  // Cleared for every roll, so that one which never joins the statistics has nothing for EndRoll
  // to take out.
  w.rollStatMask = 0;
  w.rollGogo = false;
  if (!IsBalloonKind(kind)) return;
  AddU16(out_.tracks[track].balloonCount, 1);
  // A .kbf balloon of more than 500 hits is dense and never joins the statistics.
  if (config_.kbf && hitCount > 500) return;
  // The answer of StatTracks can change before the roll ends, so the tracks and the gogo state are
  // kept for the removal.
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

// Needs an open roll on the track, since rollIndex is used unchecked.
void BodyReader::EndRoll(int track, int32_t v, bool byHitNote) {
  TrackWork& w = work_[track];
  w.rollOpen = false;
  auto& notes = out_.tracks[track].notes;
  Note& start = notes[w.rollIndex];
  if (start.kind == Potato && start.potatoMs == 0) {
    // With no time set by a second '9', the point lies at 60% of the length: 1000 to 2000 gives
    // 1600.
    const int64_t midway = start.timeMs + int64_t{TruncToI32(0.6 * (int64_t{v} - start.timeMs))};
    start.potatoMs = static_cast<int32_t>(std::clamp<int64_t>(midway, 0, INT32_MAX));
  }
  int32_t endTime = v;
  // A hit cuts a drum roll 50 ms short of itself; balloons keep the full time.
  if (byHitNote && (start.kind == Roll || start.kind == BigRoll)) endTime = std::max(0, v - 50);
  // Copied first, because the write below may move the array and leave start dangling.
  const uint16_t kind = start.kind;
  const uint16_t hits = start.hitCount;
  const int32_t startTime = start.timeMs;
  WriteNote(track, RollEnd, endTime, config_.kbf ? kRollEndLabelKbf : kRollEndLabelKba);
  if (!IsBalloonKind(kind)) return;
  const double seconds = (int64_t{endTime} - startTime) / 1000.0;
  // Outside .kbf, 60 hits in 0.5 s reach the limit of 120 per second. Testing for no length first
  // avoids a division by zero.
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
