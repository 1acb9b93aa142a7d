// The parsed chart: per-player Chart records, the shared note table and measure start times.
// The reader fills them; the play engine and the play screen only read them (the play engine
// also writes Note::state).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kb {

constexpr int kMaxPlayers = 2;
constexpr int kMaxTracks = 3;  // 0 Normal, 1 Expert, 2 Master
// Counts and indexes are u16: the note table never holds more entries than this.
constexpr size_t kNoteTableLimit = 65535;
// lastNote of a track that holds no real note.
constexpr uint16_t kNoLastNote = 65535;

// Drum game type: the chart digit minus one. Panel and keyed game types store a lane 0..15.
enum NoteKind : uint16_t {
  Don = 0,
  Ka = 1,
  BigDon = 2,
  BigKa = 3,
  Roll = 4,
  BigRoll = 5,
  Balloon = 6,
  RollEnd = 7,
  Potato = 8,
};

// What the play has made of a note so far.
enum NoteState : uint16_t {
  kNotePending = 0,
  kNoteSettled = 1,  // hit, burst or passed: no longer drawn (spare entries start so)
  kNoteMissed = 2,   // counted as a miss; still drawn while it scrolls past the mark
  // A big note hit by one hand, waiting a few ticks for the other: 3 + 2 x Great + hand.
  kNoteBigFirstHand = 3,
  kNoteBigGreatFirstHand = 5,
  kNoteBigLastFirstHand = 6,
};
inline bool WaitsForSecondHand(uint16_t state) {
  return state >= kNoteBigFirstHand && state <= kNoteBigLastFirstHand;
}

struct Note {
  uint16_t state = kNotePending;  // NoteState
  uint16_t kind = 0;              // NoteKind, or lane number in panel/keyed mode
  int32_t timeMs = 0;             // never 0 for a real note
  uint16_t hitCount = 0;          // Balloon and Potato: hits needed
  int32_t potatoMs = 0;           // Potato: the mid-way time
  uint16_t seLabel = 0;           // index into the skin's "senotes" strip
};

struct TempoChange {
  int32_t timeMs = 0;
  double bpm = 0.0;
  uint16_t measure = 0;  // 1-based
  uint16_t posNum = 0;
  uint16_t posDen = 0;  // 0 while not yet placed
  int32_t phase2Beat = 0;
  int32_t phaseNBeat = 0;
};

struct MeasureChange {
  uint16_t fromMeasure = 0;  // 1-based first measure it applies to
  double ratio = 1.0;
};

struct BarLineSwitch {
  uint16_t measure = 0;  // 0-based
  int32_t visible = 1;
};

struct ScrollChange {
  int32_t timeMs = 0;
  double factor = 1.0;
  int32_t measure = 0;  // 0-based
  int32_t atMeasureStart = 0;
};

// Covers startMs <= time < endMs.
struct GogoSpan {
  int32_t startMs = 0;
  int32_t endMs = 0;
  int32_t endAtMeasureStart = 0;
  int32_t endMeasure = 0;
  int32_t startAtMeasureStart = 0;
  int32_t startMeasure = 0;
};

struct BranchSection {
  uint16_t startMeasure = 0;
  uint16_t endMeasure = 0;
  int32_t startMs = 0;
  int32_t endMs = 0;
  int32_t reserved = 0;
  int32_t presetDecided = 0;  // the thresholds alone decide the track
  uint16_t presetTrack = 0;
  uint16_t conditionType = 0;  // 0 accuracy (percent), 1 roll count, 2 score
  double expertThreshold = 0.0;
  double masterThreshold = 0.0;
};

struct LevelHold {
  uint16_t measure = 0;  // 0-based
  int32_t timeMs = 0;
};

struct DelaySpan {
  int32_t durationMs = 0;
  int32_t timeMs = 0;  // when the pause begins
  double bpm = 0.0;    // tempo in effect then
};

// Per player and track; the score parameters are computed from these.
struct CourseStats {
  int32_t notesFrom100 = 0;  // hit notes from the track's 100th on; at least 1 after a read
  int32_t notesFrom100Gogo = 0;
  uint16_t hitNotes = 0;
  uint16_t hitNotesGogo = 0;
  uint16_t weightedHitNotes = 0;  // hitNotes + round(0.2 * hitNotesGogo)
  int32_t balloonHits = 0;        // less those of dense balloons
  int32_t balloonHitsGogo = 0;
  uint16_t balloonsGogo = 0;
};

// One player's course. Arrays marked "per track" hold track 0's records, then track 1's,
// then track 2's; track t owns [xFirst[t], xFirst[t] + xCount[t]).
struct Chart {
  uint16_t gameType = 0;                       // 0 drum, 1 panel, 2 keyed
  std::vector<TempoChange> tempoChanges;       // entry 0: the header tempo
  std::vector<MeasureChange> measureChanges;   // entry 0: ratio 1.0 from measure 1
  std::vector<BarLineSwitch> barLineSwitches;  // per track
  std::vector<ScrollChange> scrollChanges;     // per track
  std::vector<GogoSpan> gogoSpans;             // per track
  std::vector<BranchSection> branchSections;
  std::vector<LevelHold> levelHolds;  // per track
  std::vector<DelaySpan> delays;
  std::vector<int32_t> sectionTimes;  // entry 0 is 0, then one per #SECTION
  std::vector<int32_t> beatLengths;   // per tempo change: max(1, trunc(60000 / bpm))
  uint16_t songVolume = 100;
  uint16_t seVolume = 100;
  std::array<uint16_t, kMaxTracks> noteCount{};  // entries in the note table, at least 3
  std::array<uint16_t, kMaxTracks> firstNote{};
  std::array<uint16_t, kMaxTracks> lastNote{};  // real entries - 1; kNoLastNote when none
  uint16_t tempoCount = 0;
  uint16_t measureCount = 0;
  uint16_t measureChangeCount = 0;
  std::array<uint16_t, kMaxTracks> barLineSwitchCount{};
  std::array<uint16_t, kMaxTracks> barLineSwitchFirst{};
  uint16_t branchCount = 0;
  uint16_t sectionCount = 0;
  std::array<uint16_t, kMaxTracks> scrollChangeCount{};
  std::array<uint16_t, kMaxTracks> scrollChangeFirst{};
  std::array<uint16_t, kMaxTracks> gogoCount{};
  std::array<uint16_t, kMaxTracks> gogoFirst{};
  std::array<uint16_t, kMaxTracks> levelHoldCount{};
  std::array<uint16_t, kMaxTracks> levelHoldFirst{};
  uint16_t delayCount = 0;
  uint16_t level = 0;     // 1..999
  uint16_t course = 255;  // 0..5; above 200 while no course is chosen
  int32_t offsetMs = 0;
  uint16_t scrollMode = 0;  // 0 normal, 1 #BMSCROLL, 2 #HBSCROLL
  int32_t trackCount = 1;   // 3 when branchCount > 0
  std::string title;        // CP932, at most 255 bytes (player 1 only)
  std::string subtitle;     // CP932, at most 255 bytes (player 1 only)

  // Beside the record proper.
  bool subtitleShown = true;  // false when SUBTITLE: began with "--"
  std::string musicPath;      // chart folder + WAVE: (filesystem bytes); player 1 only
};

// Lifetime: one stage. Everything the reader produces for both players; freeChart empties it.
struct ChartSet {
  std::array<Chart, kMaxPlayers> charts;
  // Player 1 tracks 0..2, then player 2 tracks 0..2, then one all-zero entry.
  std::vector<Note> noteTable;
  std::vector<int32_t> measureStartTimes;  // one per measure, shared by both players
  std::array<std::array<uint16_t, kMaxTracks>, kMaxPlayers> balloonCounts{};
  std::array<uint16_t, kMaxTracks> denseBalloonCounts{};  // both players together
  std::array<std::array<int32_t, kMaxTracks>, kMaxPlayers> barLineCursor{};
  int playerCount = 1;
  double initialBpm = 120.0;       // BPM: of the last player read
  double musicVolumeFactor = 1.0;  // SONGVOL: / 100, not limited
  std::string chartFolder;         // the chart path up to and including its last '/'
  std::string currentChartPath;    // the chart being played
  bool towerCourse = false;        // the course read is Tower (5)
  bool kbfChart = false;           // the file is the fixed-grid .kbf variant
  std::string windowTitle;         // CP932, as set on the window
};

// Empties every array and zeroes every per-track count and index of both charts; the players'
// courses stay.
void freeChart(ChartSet& set);

// Start of the measure before a branch section (measureStartTimes[0] for a section at
// measure 0); 0 when the table is empty.
int32_t SectionLeadInStart(const ChartSet& set, const BranchSection& section);

}  // namespace kb
