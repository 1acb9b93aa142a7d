// The song select screen: browsing the song list, opening genres, sorting, choosing a course
// for each player, a few play options on the function keys, and the song demo. It runs its own
// loop on the main thread and returns what the player chose as a value; the program takes it
// over.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "chart/song_entry.h"
#include "platform/platform.h"
#include "play/player_state.h"
#include "select/song_list.h"
#include "settings/language.h"
#include "settings/options.h"

namespace kb {

enum SelectPhase : int { kPhaseBrowse = 0, kPhaseCourse = 1, kPhaseDecided = 2 };

enum LogicalKeyState : int {
  kKeyReleased = 0,
  kKeyNewlyPressed = 1,
  kKeyHandled = 2,  // handled while held
  kKeyBlocked = 3,  // blocked until released
};

// 0 and 2: double press changes the sort; 1 and 3: previous / next; 4: decide.
enum LogicalKey : int { kKeySortBack = 0, kKeyPrevious = 1, kKeySortOn = 2, kKeyNext = 3 };
constexpr int kKeyDecide = 4;
constexpr int kLogicalKeys = 5;

struct LogicalKeyRecord {
  int state = kKeyReleased;
  uint32_t pressTime = 0;
  uint32_t previousPressTime = 0;
};

// Lifetime: the run. What the screen keeps from one visit to the next.
struct SelectScreenState {
  SongEntry* current = nullptr;
  int phase = kPhaseBrowse;
  int askedPlayer = 0;
  int cursorRow = 0;
  uint16_t side = 1;  // 1 normal, 2 extra, 3 both
  bool courseFileChosen = false;
  std::array<LogicalKeyRecord, kLogicalKeys> keys{};
  std::array<bool, 12> functionLatch{};
  std::string optionMessage;  // empty: none
  uint32_t optionMessageTime = 0;
  int alternations = 0;
  int lastDirection = 0;  // -1 up, +1 down, 0 none yet
  bool demoPlaying = false;
  uint32_t cursorHeldTime = 0;
  uint32_t decisionTime = 0;
  uint32_t lastDrawTime = 0;
  bool drawnOnce = false;
};

struct SelectContext;

// What the screen needs from the rest of the program: window messages, sounds, the demo and
// the frame. Tests replace it with a recording one.
class SelectHost {
 public:
  virtual ~SelectHost() = default;
  // Handles waiting window messages (a dropped file, closing, focus) for ms milliseconds, or
  // once when ms is 0.
  virtual void PumpMessagesFor(uint32_t ms) = 0;
  virtual void Enter(SelectContext&) {}  // black window, the real drawers
  virtual void PlayDon() {}
  virtual void PlayKa() {}
  virtual void PlaySideSwitch() { PlayDon(); }
  virtual void StartDemo(const SongEntry&) {}
  // finalStop: leaving the screen, which waits for the demo thread without limit.
  virtual void StopDemo(bool /*finalStop*/) {}
  // True once after a WAV demo played to its end.
  virtual bool DemoEnded() { return false; }
  virtual void DrawFrame(const SelectContext&, uint32_t /*now*/) {}
  virtual void ClearFrame() {}
};

// How a visit of the screen ended.
enum class SelectOutcome {
  Chosen,   // an entry was decided on: path and song name it
  Dropped,  // a file was dropped on the window: path names it
  Left,     // Escape: the player leaves the game
  Assign,   // Tab: the player wants to assign keys and buttons, then come back
  Closed,   // someone else asked the program to quit
};

// What the player chose. The program hands in its current choices and takes back the whole
// record, whatever the outcome: courses, players and options chosen before leaving stay.
struct SelectChoice {
  SelectOutcome outcome = SelectOutcome::Closed;
  std::string path;
  SongEntry song;  // Chosen: the entry, with its records read again
  std::array<uint16_t, kMaxPlayers> courses{3, 3};
  int16_t playerCount = 1;
  bool stableScoreMode = false;
  std::array<int32_t, kMaxPlayers> autoplay{};
  std::array<uint16_t, kMaxPlayers> gaugeMode{};
  bool practice = false;  // chosen with P: the stage opens with practice on
};

// The screen's view of the program's state: what it reads, and the choice it works on.
struct SelectContext {
  Platform& platform;
  SelectHost& host;
  SongList& list;
  SelectScreenState& state;
  Options& options;  // KeyAction is toggled by F2
  const KeyAssignment& keys;
  const LanguageTexts& texts;
  const SongEntry& stageSong;            // the song of the stage just played, if any
  const std::string& pendingChartPath;   // set by a file dropped on the window
  const std::atomic<int>& quitRequested;
  const std::atomic<int>& windowActive;
  std::string windowTitle;  // set on entering
  SelectChoice choice;      // the program's choices on entering, the player's on leaving
  // The keyboard, read once at the start of each pass of the screen's loop.
  KeyFrame input{};
  std::string helpLineCp932{};  // the key help, with the keys and buttons assigned
};

// Runs the screen until a choice is made or the player leaves; ctx.choice as it ended.
SelectChoice SelectSong(SelectContext& ctx);

// Parts of the screen, for its drawing and its tests.
bool IsVisible(const SongEntry& entry, uint16_t side);
SongEntry* NextVisible(SongList& list, SongEntry* from, uint16_t side);
SongEntry* PreviousVisible(SongList& list, SongEntry* from, uint16_t side);
// The first index of the mask from `from` upwards (modulo 6), or `from` when the mask is empty.
int NextCourseInMask(uint16_t mask, int from);
int PreviousCourseInMask(uint16_t mask, int from);
// Whether the course can be played by this many players: a plain #START always; P1 / P2
// sections only by two, a course without any #START only by one.
bool CourseFitsPlayers(uint16_t playStyles, int playerCount);

}  // namespace kb
