// The body of a course block: commands, measures, note times, branch sections, labels,
// balloon values and statistics. One BodyReader reads one player's block in a single pass into
// growing arrays; nothing is ever written past the end of an array.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart.h"

namespace kb {

// The scope of commands outside a branch's #N / #E / #M: every track.
constexpr int kAllTracks = 255;
// The time of a scroll change or gogo edge placed in a measure before the measure's timing is
// worked out; the timing pass then gives it its real time.
constexpr int32_t kTimePending = 1;

struct BodyConfig {
  uint16_t gameType = 0;  // 0 drum, 1 panel, 2 keyed
  bool kbf = false;       // fixed-grid chart: 16 digits per measure
  int trackCount = 1;     // 3 when the block holds a #BRANCHSTART
  double initialBpm = 120.0;
  bool notesStripHas13 = false;
  std::vector<uint16_t> balloonValues;  // this player's values in file order
  size_t noteBudget = kNoteTableLimit;  // notes this player may write in all tracks
  size_t noteEstimate = 0;              // room each track's notes are given at the start
};

struct TrackOutput {
  std::vector<Note> notes;
  std::vector<BarLineSwitch> barLines;  // without the track's first {0, 1}
  std::vector<ScrollChange> scrolls;    // without the track's first {0, 1.0}
  std::vector<GogoSpan> gogos;
  std::vector<LevelHold> holds;
  CourseStats stats;
  uint16_t balloonCount = 0;
  uint16_t denseCount = 0;
};

struct BodyOutput {
  std::array<TrackOutput, kMaxTracks> tracks;
  std::vector<TempoChange> tempo;  // entry 0: the header tempo
  std::vector<MeasureChange> measureChanges;
  std::vector<BranchSection> sections;
  std::vector<bool> sectionEnded;
  std::vector<DelaySpan> delays;
  std::vector<int32_t> sectionMeasures;  // one per #SECTION: its measure index
  std::vector<int32_t> measureStartTimes;
  int32_t lastV = 0;             // time of the last note position placed
  std::string lastMeasureText;   // the measure text left when the block ended
  int32_t endOfLastMeasure = 0;  // where a measure after the last one would start
  int32_t measureCount = 0;
  bool notesCut = false;  // the note budget ran out: later notes of the block were dropped
};

class BodyReader {
 public:
  BodyReader(const BodyConfig& config, BodyOutput& out);
  // One line inside the block (before clean-up).
  void Line(std::string_view line);
  // The block's #END (or the end of the file): closes an open section and open rolls.
  void Finish();

 private:
  struct TrackWork {
    bool rollOpen = false;
    size_t rollIndex = 0;
    uint8_t rollStatMask = 0;  // tracks whose statistics the open balloon joined
    bool rollGogo = false;     // its hits joined the gogo figures
    bool gogoOpen = false;
    size_t gogoIndex = 0;
    size_t scrollCursor = 0;
    // Spans before these never again have a pending start, or an end still unset or pending.
    size_t gogoStartCursor = 0;
    size_t gogoEndCursor = 0;
    uint16_t runLength = 0;
    bool quick = false;
    int32_t hitsSoFar = 0;
    bool hasLevelHold = false;
  };

  // The gaps between drum notes that decide their labels, at one tempo.
  struct LabelGaps {
    double bpm = std::numeric_limits<double>::quiet_NaN();
    int32_t runEnd[2] = {};  // by quick: a gap this long ends the run
    int32_t quick = 0;       // a shorter gap makes the run quick
    int32_t quarter = 0;     // a quick run's last gap shorter than this relabels its last note
  };

  bool FirstTrack() const { return scope_ == kAllTracks || trackCommands_ <= 1; }
  int ScopeBegin() const { return scope_ == kAllTracks ? 0 : scope_; }
  int ScopeEnd() const { return scope_ == kAllTracks ? config_.trackCount : scope_ + 1; }
  void Command(std::string_view line);
  void TempoCommand(std::string_view arg);
  void MeasureCommand(std::string_view arg);
  void ScrollCommand(std::string_view arg);
  void GogoStartCommand();
  void GogoEndCommand();
  void DelayCommand(std::string_view arg);
  void BranchStartCommand(std::string_view arg);
  void TrackCommand(int track);
  void EndSection(bool atBranchEnd);
  void NoteCharacters(std::string_view line);
  void DrumCharacters(std::string_view line);
  void AppendToMeasure(std::string_view text);
  void RecountPositions();
  void MeasureEnd();
  // The positions of a drum measure between two markers when they are timed from the
  // measure's start: the start and the kept offsets stand for the tempo lookup.
  struct PlainRun {
    bool ready = false;  // set up for the run's first position
    bool plain = false;  // first track, no tempo change earlier in the measure, offsets keyed
    int64_t start = 0;   // the measure's start plus the delay in force
  };

  void PlaceMeasure(int32_t measure, int32_t n);
  void PlaceDrumMeasure(int32_t measure, int32_t n);
  int32_t PositionTime(int32_t measure, int32_t p, int32_t n, bool digit);
  // PositionTime of a digit of a drum measure, by way of the run where it is plain.
  int32_t DrumPositionTime(PlainRun& run, int32_t measure, int32_t p, int32_t n);
  void StartPlainRun(PlainRun& run, int32_t measure, int32_t n);
  // A tempo record placed inside the measure after its first position times the positions
  // after it from its own time.
  static bool TempoInMeasure(const TempoChange& t, int32_t measure) {
    return t.posDen != 0 && t.measure == measure + 1 && t.posNum > 0;
  }
  // The kept offset when there is one (the usual case, inline), else PositionOffsetAnew.
  int32_t PositionOffset(double bpm, int32_t p, int32_t n, double ratio) {
    if (bpm == offsetBpm_ && n == offsetDen_ && ratio == offsetRatio_ && p >= 0 &&
        static_cast<size_t>(p) < offsets_.size() &&
        offsets_[static_cast<size_t>(p)] != kOffsetUnknown) {
      return static_cast<int32_t>(offsets_[static_cast<size_t>(p)]);
    }
    return PositionOffsetAnew(bpm, p, n, ratio);
  }
  int32_t PositionOffsetAnew(double bpm, int32_t p, int32_t n, double ratio);
  // Keeps the offsets for this tempo, division and length, dropping those of another key.
  void KeyOffsets(double bpm, int32_t n, double ratio);
  size_t LookupTempo(int32_t measure, int32_t p, int32_t n) const;
  size_t LastPlacedTempo() const;
  double RatioOfMeasure(int32_t measure1) const;
  double RatioInForce(int32_t measure1);
  int32_t MeasureStart(const TempoChange& t, int32_t m, int64_t delay);
  void SetMeasureStart(int32_t m, int32_t time);
  size_t EndCursor(int track);
  void PlaceMarker(char marker, int32_t measure, int32_t p, int32_t n, int32_t v);
  void DrumDigit(char digit, int32_t v);
  void KbfDigit(char digit, int32_t v, int32_t positionMs);
  void PanelPosition(std::string_view bits, int32_t v);
  void HitNote(int track, uint16_t kind, int32_t v);
  void PlaceHit(int track, uint16_t kind, int32_t v);  // HitNote, for the drum digits
  void CountHit(int track);                            // a hit note in the track's statistics
  void RollStart(int track, uint16_t kind, int32_t v, uint16_t hitCount);
  void EndRoll(int track, int32_t v, bool byHitNote);
  // Inline: every note passes through it.
  bool WriteNote(int track, uint16_t kind, int32_t timeMs, uint16_t seLabel,
                 uint16_t hitCount = 0) {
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
  uint8_t StatTracks(int track) const;
  uint16_t NextBalloonValue();
  const LabelGaps& GapsAt(double bpm) { return bpm == gaps_.bpm ? gaps_ : GapsAnew(bpm); }
  const LabelGaps& GapsAnew(double bpm);
  bool AnyTrackEmpty() const;

  BodyConfig config_;
  BodyOutput& out_;
  std::array<TrackWork, kMaxTracks> work_{};
  size_t notesWritten_ = 0;
  bool stopped_ = false;  // the measure limit was reached

  std::string text_;  // the measure text: note characters and marker letters
  int32_t positions_ = 0;
  int32_t prevDen_ = 1;
  int32_t m_ = 0;
  double ratio_ = 1.0;
  size_t tempoIndex_ = 0;
  size_t placedTempo_ = 1;  // next tempo record to place
  int64_t delaySinceTempo_ = 0;
  int64_t delayInMeasure_ = 0;
  size_t delayPlaced_ = 0;
  int scope_ = kAllTracks;
  bool parseGogo_ = false;
  size_t balloonNext_ = 0;
  double currentBpm_ = 120.0;
  int32_t lastCharV_ = -1;  // .kbf: the previous position's time
  // The offsets from a measure's start of its positions (unknown until asked for), for the
  // tempo, division and length last asked about.
  static constexpr int64_t kOffsetUnknown = INT64_MIN;
  static constexpr int32_t kMaxCachedOffsets = 1024;
  double offsetBpm_ = std::numeric_limits<double>::quiet_NaN();
  int32_t offsetDen_ = 0;
  double offsetRatio_ = 0.0;
  std::vector<int64_t> offsets_;
  LabelGaps gaps_;

  // Branch section state.
  bool inSection_ = false;
  size_t sectionIndex_ = 0;
  int32_t sectionStart_ = 0;
  double sectionRatio_ = 1.0;
  int32_t firstTrackMeasures_ = 0;
  int32_t trackMeasures_ = 0;
  int trackCommands_ = 0;
  int openedWithoutHold_ = 0;
  std::string savedText_;
  bool decided_ = false;
  uint16_t presetTrack_ = 0;

  // Sum of 4 * ratio over measures [sumFrom_, sumTo_), kept between measure ends.
  int32_t sumFrom_ = -1;
  int32_t sumTo_ = 0;
  double sum_ = 0.0;
  std::vector<size_t> nonZeroRatios_;  // indexes of measure changes with a ratio other than 0
  // The ratio in force in measure xMeasure_ (1-based), from the first xSeen_ measure changes.
  int32_t xMeasure_ = -1;
  size_t xSeen_ = 0;
  double x_ = 1.0;
  // 60000 / beatBpm_, the beat length of the tempo a measure start last took.
  double beatBpm_ = std::numeric_limits<double>::quiet_NaN();
  double beat_ = 0.0;
};

}  // namespace kb
