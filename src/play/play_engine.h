// The play engine's shared records: the engine-wide state the tick keeps besides the players,
// the sounds it asks for, and the context every engine step is given (services passed in, no
// globals). The renderer reads these records; nothing here draws.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart/chart.h"
#include "platform/key_frame.h"
#include "play/high_score.h"
#include "play/play_clock.h"
#include "play/play_notice.h"
#include "play/player_state.h"
#include "play/practice.h"
#include "play/random15.h"
#include "settings/options.h"

namespace kb {

// The sounds the engine asks for; the stage plays them on the audio devices, tests record
// them. The defaults play nothing.
class PlaySounds {
 public:
  virtual ~PlaySounds() = default;
  // A drum hit on the player's next voice: colour 0 Don (centre), 1 Ka (rim).
  virtual void Hit(int /*player*/, int /*colour*/, bool /*big*/) {}
  virtual void Burst(bool /*potato*/) {}
  // The combo call for exactly this count (the voice table said there is one).
  virtual void ComboCall(int /*player*/, int /*combo*/) {}
  virtual void FullComboCall(int /*player*/) {}
};

enum class JudgementKind : uint8_t { Great, Good, Bad, Miss };

// One judgement as the simulator reports it: the note's time, what it was judged and, when a
// press made it, the press's offset (press time minus note time, chart ms).
struct JudgementRecord {
  int32_t timeMs = 0;
  JudgementKind kind = JudgementKind::Great;
  bool pressed = false;
  int32_t offsetMs = 0;
};

// One recorded press with the chart time it is judged at.
struct TimedPress {
  int32_t chartTime = 0;
  uint8_t slot = 0;
  int32_t recordIndex = -1;  // its entry in the recorded presses, -1 when not kept
};
constexpr int kMaxPressesPerTick = 32;

// A press made by hand, kept for the replay written when the stage ends.
struct RecordedPress {
  int32_t timeMs = 0;  // chart time it was judged at
  uint8_t player = 0;  // 0 or 1
  uint8_t slot = 0;
  bool judged = false;  // it judged a note (Great, Good or Bad) at offsetMs
  int32_t offsetMs = 0;
};
// Room made when play begins, so keeping presses never allocates during play.
constexpr size_t kRecordedPressLimit = 1 << 16;

// Lifetime: the run (the fields marked "per play" are reset when play begins). Main thread
// writes, the renderer reads without locks.
struct PlayEngineState {
  // Judgement.
  int32_t gJudgeMode = 0;                  // 0 off, 1 G.Judge-H, 2 G.Judge-A
  std::array<uint16_t, 3> savedWindows{};  // taken while G.Judge is off
  int32_t sharedPotatoHits = 0;            // per play: hits the current potato still needs
  int32_t lastBurstAmount = 0;             // for the renderer
  uint32_t lastBurstTime = 0;
  // Autoplay and options.
  int32_t autoplayOn = 0;
  uint16_t autoplayTarget = 0;  // two players: 0 both, 1 player 1, 2 player 2
  int32_t autoLevel = 100;      // 100, 95, ..., 5, -1
  int32_t scrollOption = 0;     // 0 normal, 1 BMScroll, 2 HBScroll
  uint16_t feedbackCode = 0;
  uint32_t feedbackTime = 0;
  // Feedback code 9: what the platform said about a controller (one disconnected), cut to fit.
  std::array<char, 64> inputNotice{};
  std::array<char, 4> typedCode{};
  std::array<uint16_t, 12> functionLatch{};
  std::array<uint16_t, 4> arrowLatch{};  // Up, Down, Left, Right
  uint16_t qLatch = 0;
  int32_t qPressed = 0;
  uint32_t timingRepeatStart = 0;
  uint32_t lastTimingStep = 0;
  int32_t manualChoice = 0;  // branches chosen by hand for autoplay players
  // Dancer (one player in the 512 x 384 window).
  int32_t dancerLevel = 0;
  int32_t dancerLevelShown = 0;
  uint32_t dancerChangeTime = 0;
  // Bigger sounds for a hand whose press hit a big note, per player and hand.
  std::array<std::array<bool, 2>, kMaxPlayers> bigSoundHand{};
  std::vector<RecordedPress> recordedPresses;  // per play: the presses made by hand
  PlayNotice notice;                           // per play: what could not be kept of it
  // When set, every Great, Good, Bad and Miss is appended (the simulator's report).
  std::array<std::vector<JudgementRecord>*, kMaxPlayers> judgementLog{};
  // When set (a practice play), player 1's Great and Good presses add their offsets to it.
  PassTally* practiceTally = nullptr;
};

// What a tick asks of the stage (the stage acts on it after the tick).
struct PlayRequests {
  bool retry = false;            // Q: reload the chart (stageMode 1, next stage pending)
  bool abandonCourse = false;    // Q in a course with the select screen: closing wipe, select
  bool togglePlayers = false;    // F5: one <-> two players (stageMode 3, next stage pending)
  bool toggleKeyAction = false;  // F2: KeyAction flips (memory only)
  int mirrorPlay = -1;           // 0 / 1: the field's mirroring changes (skin loaded again)
};

// A player's scroll field as the renderer lays it out, unmirrored.
struct FieldGeometry {
  int32_t judgeX = 0;     // the judgement mark's x on the frame
  int32_t laneWidth = 0;  // the pixels one measure of four beats spans
};

// What the engine reads of the settings and the stage.
struct PlaySettings {
  uint32_t framerate = 120;
  double factor = 1.0;  // play-speed factor
  bool keyAction = false;
  uint16_t windowmode = 0;
  int judgeLevel = 0;  // as re-derived from the windows
  int playerCount = 1;
  bool courseMode = false;
  int16_t courseSongIndex = 0;
  int songSelect = 0;
  bool chartPathPending = false;  // a dropped file waits: Q does nothing
  int mirrorPlay = 0;
  // latency.ini's AudioOffset: the player hears, and hits, this many ms late, so a press is
  // judged this much earlier. Autoplay's presses are not moved.
  int32_t audioOffsetMs = 0;
  int32_t videoOffsetMs = 0;  // latency.ini's VideoOffset: notes are drawn this much ahead
  // Each player's lane as the frame draws it, where the failure clean-up finds a note's drawn
  // position. A lane of width 0 (no window) places every note on the mark.
  std::array<FieldGeometry, kMaxPlayers> fields{};
};

// Everything one engine step works on. Built by the stage (and the simulator) per tick.
struct PlayContext {
  Random15Generator& random;  // the run's one generator: autoplay misses, the shuffle
  PlaySounds& sounds;
  PlayEngineState& engine;
  PlayClock& clock;
  ChartSet& charts;
  std::array<PlayerState, kMaxPlayers>& players;
  const KeyAssignment& keys;
  const KeyFrame& input;  // the tick's keyboard, read once by the loop that owns the tick
  PlaySettings settings;
  bool& stableScoreMode;
  bool windowActive = true;
  uint32_t now = 0;  // the tick's "now", read by the tick's owner before it runs
  // Presses gathered for this tick per player (key reading or autoplay).
  std::array<std::array<TimedPress, kMaxPressesPerTick>, kMaxPlayers> presses{};
  std::array<int, kMaxPlayers> pressCount{};
  // The frame's key-down moments are from before play (the first tick): the drum keys go by
  // their held state alone.
  bool downTimesDropped = false;
  PlayRequests requests{};

  // The stage's song record and how a play may change it; records are not kept without one.
  SongEntry* stageSong = nullptr;
  RecordedPlay recordedPlay{};

  bool KeysAct() const { return windowActive || settings.keyAction; }
  bool Playing() const { return clock.stageBaseTime != 0; }
};

// Slot colour: 0 Don for slots 0 and 1, 1 Ka for 2 and 3; hand = slot % 2.
inline int SlotColour(int slot) {
  return slot >= 2 ? 1 : 0;
}

}  // namespace kb
