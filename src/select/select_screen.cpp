/*
 * Runs the song select screen as a loop that reads keys, advances a small state machine and draws,
 * until the visit ends with an outcome and a path in the context's choice. SelectSong calls Enter
 * once and then repeats Step and Pace. Step samples raw keys into logical key records, and the
 * handlers for browsing and course choice consume a press by marking it handled, so sampling has
 * to come before them. The phase goes from browsing to course choice to decided, and a short delay
 * after the decision ends the screen. The cursor, phase, key records and demo flag live in the
 * context's state, which the handlers change in place.
 */
#include "select/select_screen.h"

#include <bit>

#include "platform/files.h"
#include "play/high_score.h"

namespace kb {
namespace {

constexpr uint32_t kRepeatAfterMs = 400;
constexpr uint32_t kRepeatBackMs = 300;  // the next repeat comes a little over 100 ms later
// Two presses of a sort key less than this apart change the sort order.
constexpr uint32_t kDoublePressMs = 500;
constexpr int kSideSwitchAlternations = 20;
constexpr double kDemoRestMs = 200;
constexpr double kDecisionDelayMs = 150;
constexpr uint32_t kDrawIntervalMs = 8;

// With the window in the background keys count only when KeyAction is 1, the setting FunctionKey
// switches. Key tests that go through here follow that rule.
bool Down(SelectContext& ctx, int vk) {
  if (!ctx.windowActive && ctx.options.KeyAction != 1) return false;
  return ctx.input.Down(vk);
}

void ReadKeys(SelectContext& ctx) {
  ctx.platform.ReadKeyFrame(ctx.input);
}

// Arrow keys of the two layouts: horizontal rows and vertical columns.
int ArrowOf(int key, bool vertical) {
  // Both tables are indexed by the logical key, so their order must follow those constants. The
  // columns table swaps Left with Up and Right with Down, which keeps stepping through the list on
  // the axis across the entries.
  static constexpr int kRows[4] = {vk::Left, vk::Up, vk::Right, vk::Down};
  static constexpr int kColumns[4] = {vk::Up, vk::Left, vk::Down, vk::Right};
  return vertical ? kColumns[key] : kRows[key];
}

// Deciding and stepping also accept player 1's drum keys; the two sort keys have just their arrow.
// A SongSelect of 1 means rows, anything else columns.
bool LogicalDown(SelectContext& ctx, int key) {
  const KeyAssignment& k = ctx.keys;
  if (key == kKeyDecide)
    return Down(ctx, vk::Space) || Down(ctx, k.L_DongP1) || Down(ctx, k.R_DongP1);
  const bool arrow = Down(ctx, ArrowOf(key, ctx.options.SongSelect != 1));
  if (key == kKeyPrevious) return arrow || Down(ctx, k.L_KaP1);
  if (key == kKeyNext) return arrow || Down(ctx, k.R_KaP1);
  return arrow;
}

// Turns held keys into events. A key becomes newly pressed once, stays so until a handler marks it
// handled, and needs a release before it counts as a fresh press. A blocked key matches neither
// branch below, so it stays silent until it is let go.
void SampleKeys(SelectContext& ctx, uint32_t now) {
  for (int key = 0; key < kLogicalKeys; ++key) {
    LogicalKeyRecord& r = ctx.state.keys[key];
    if (!LogicalDown(ctx, key)) {
      r.state = kKeyReleased;
      continue;
    }
    if (r.state == kKeyReleased) {
      r.state = kKeyNewlyPressed;
      // Only a real press shifts the times along; a repeat changes pressTime alone.
      r.previousPressTime = r.pressTime;
      r.pressTime = now;
    } else if ((key == kKeyPrevious || key == kKeyNext) && r.state == kKeyHandled &&
               now - r.pressTime > kRepeatAfterMs) {
      r.state = kKeyNewlyPressed;
      // Backdating shortens the later waits: a press at 1000 repeats at 1401, pressTime becomes
      // 1101, and the next repeat is due after 1501.
      r.pressTime = now - kRepeatBackMs;
    }
  }
}

int& KeyState(SelectContext& ctx, int key) {
  return ctx.state.keys[key].state;
}
// A blocked key does not count as held. That keeps the two keys that left the course choice from
// closing a folder in Browse on the next pass.
bool Held(SelectContext& ctx, int key) {
  const int s = KeyState(ctx, key);
  return s == kKeyNewlyPressed || s == kKeyHandled;
}

void SetMessage(SelectContext& ctx, std::string text, uint32_t now) {
  ctx.state.optionMessage = std::move(text);
  ctx.state.optionMessageTime = now;
}

uint16_t MaskOf(const SongEntry& e) {
  return e.courseMask;
}

// --- demo ---

bool HasDemo(const SongEntry& e) {
  return (e.kind == kEntryChart || e.kind == kEntryCourseFile) &&
         (e.musicKind == kSongMusicWav || e.musicKind == kSongMusicOgg);
}

// The flag makes repeated calls harmless: the host is told to stop only when a demo was started
// from here.
void StopDemo(SelectContext& ctx, bool finalStop) {
  if (!ctx.state.demoPlaying) return;
  ctx.host.StopDemo(finalStop);
  ctx.state.demoPlaying = false;
}

void DemoTick(SelectContext& ctx, uint32_t now) {
  SelectScreenState& st = ctx.state;
  if (!ctx.options.PlaySongDemo || !st.current) return;
  // Holding a step key keeps moving this time forward, so no demo starts while the list scrolls
  // past; the rest period begins at the release.
  if (Held(ctx, kKeyPrevious) || Held(ctx, kKeyNext)) st.cursorHeldTime = now;
  if (st.demoPlaying) {
    // A WAV demo plays again from its start each time it ends.
    if (ctx.host.DemoEnded()) ctx.host.StartDemo(*st.current);
    return;
  }
  // With a speed factor of 1.5 the wait becomes 300 ms.
  const double rest = kDemoRestMs * ctx.options.playSpeedFactor;
  if (HasDemo(*st.current) && now - st.cursorHeldTime >= rest) {
    ctx.host.StartDemo(*st.current);
    st.demoPlaying = true;
  }
}

// --- browsing ---

void CountAlternation(SelectContext& ctx, int direction, uint32_t now) {
  SelectScreenState& st = ctx.state;
  // Only a move opposite to the last one counts; two moves the same way start again from 0. From a
  // fresh start the first move scores nothing, so the side switches on the 21st alternating move.
  st.alternations = (st.lastDirection == -direction) ? st.alternations + 1 : 0;
  st.lastDirection = direction;
  if (st.alternations < kSideSwitchAlternations) return;
  st.alternations = 0;
  st.side = st.side == 2 ? 1 : 2;
  if (ctx.options.PlaySongDemo) ctx.host.PlaySideSwitch();
  SetMessage(ctx, st.side == 2 ? "SIDE : Ex" : "SIDE : Normal", now);
  // The new side may hide the entry under the cursor, so the cursor goes on to the next one that
  // shows.
  if (st.current && !IsVisible(*st.current, st.side))
    st.current = NextVisible(ctx.list, st.current, st.side);
}

void MoveCursor(SelectContext& ctx, int direction, uint32_t now) {
  SelectScreenState& st = ctx.state;
  st.current = direction < 0 ? PreviousVisible(ctx.list, st.current, st.side)
                             : NextVisible(ctx.list, st.current, st.side);
  if (ctx.options.PlaySongDemo) ctx.host.PlayKa();
  StopDemo(ctx, false);
  // Comes last because a side switch can move the cursor again, starting from the entry just
  // reached.
  CountAlternation(ctx, direction, now);
}

// Walks up the parents, beginning above the entry itself, so a genre is not inside itself. The
// root ends the walk and never matches.
bool IsInside(const SongEntry& e, const SongEntry& genre) {
  for (const SongEntry* p = e.parent; p && p->kind != kEntryRoot; p = p->parent)
    if (p == &genre) return true;
  return false;
}

// The genre folder and every genre folder inside it get closed.
void CloseGenre(SongList& list, SongEntry& genre) {
  genre.open = 0;
  // Folders within are closed too, so that opening this one again shows them folded.
  for (const auto& e : list.entries)
    if (e->kind == kEntryGenre && IsInside(*e, genre)) e->open = 0;
}

SongEntry* EnclosingGenre(const SongEntry& e) {
  // A genre asks its parent for the head, so the answer is the folder around it and not the genre
  // itself. Null means that no genre encloses the entry.
  const SongEntry* head =
      e.kind == kEntryGenre ? (e.parent ? e.parent->genreHead : nullptr) : e.genreHead;
  return head && head->kind == kEntryGenre ? const_cast<SongEntry*>(head) : nullptr;
}

void ChangeSort(SelectContext& ctx, int step, uint32_t now) {
  static constexpr const char* kNames[3] = {"FileName", "Level", "SongTitle"};
  SongList& list = ctx.list;
  // Going back is a step of 2, which equals -1 modulo 3 without a negative value: from 0 it gives
  // 2. The names above must stay in the order of the sort modes.
  list.sortMode = static_cast<uint16_t>((list.sortMode + step) % 3);
  SortSongList(list, ctx.choice.courses[0]);
  SetMessage(ctx, std::string("Sort : ") + kNames[list.sortMode], now);
}

void StartCourseChoice(SelectContext& ctx, uint32_t now);

void Browse(SelectContext& ctx, uint32_t now) {
  SelectScreenState& st = ctx.state;
  // Has to run before the single-key loop: both keys end up handled, so neither moves the cursor.
  // While both stay down the test is repeated on each pass from the folder now current, and can go
  // on to close the one around it.
  if (Held(ctx, kKeyPrevious) && Held(ctx, kKeyNext)) {
    if (st.current) {
      if (SongEntry* genre = EnclosingGenre(*st.current); genre && genre->open) {
        CloseGenre(ctx.list, *genre);
        st.current = genre;
      }
    }
    KeyState(ctx, kKeyPrevious) = KeyState(ctx, kKeyNext) = kKeyHandled;
  }
  for (const int key : {kKeyPrevious, kKeyNext}) {
    if (KeyState(ctx, key) != kKeyNewlyPressed) continue;
    MoveCursor(ctx, key == kKeyPrevious ? -1 : 1, now);
    KeyState(ctx, key) = kKeyHandled;
  }
  for (const int key : {kKeySortBack, kKeySortOn}) {
    LogicalKeyRecord& r = st.keys[key];
    if (r.state != kKeyNewlyPressed) continue;
    // Each press is compared with the one before it, so a third quick press changes the order once
    // more.
    if (r.pressTime - r.previousPressTime < kDoublePressMs)
      ChangeSort(ctx, key == kKeySortBack ? 2 : 1, now);
    r.state = kKeyHandled;
  }
  if (KeyState(ctx, kKeyDecide) == kKeyNewlyPressed && st.current) {
    if (ctx.options.PlaySongDemo) ctx.host.PlayDon();
    SongEntry& e = *st.current;
    if (e.kind == kEntryGenre) {
      // Read before CloseGenre, which clears the flag. Folders inside end up closed whether this
      // one is being opened or shut.
      const bool open = e.open == 0;
      CloseGenre(ctx.list, e);
      e.open = open ? 1 : 0;
    } else {
      StartCourseChoice(ctx, now);
    }
    KeyState(ctx, kKeyDecide) = kKeyHandled;
  }
}

// --- course choice ---

void Decide(SelectContext& ctx, uint32_t now) {
  ctx.state.phase = kPhaseDecided;
  ctx.state.decisionTime = now;
}

void AfterDecideStep(SelectContext& ctx, uint32_t now) {
  SelectScreenState& st = ctx.state;
  // With a single course there is nothing to ask: the phase goes straight to decided and player 2
  // gets the same course. Otherwise the row cursor returns to the top for the player asked next.
  if (std::popcount(MaskOf(*st.current)) == 1) {
    if (st.phase != kPhaseDecided) Decide(ctx, now);
    ctx.choice.courses[1] = ctx.choice.courses[0];
  }
  if (st.phase != kPhaseDecided) st.cursorRow = 0;
}

void StartCourseChoice(SelectContext& ctx, uint32_t now) {
  SelectScreenState& st = ctx.state;
  ctx.choice.courses[0] = static_cast<uint16_t>(NextCourseInMask(MaskOf(*st.current), 0));
  st.courseFileChosen = st.current->kind == kEntryCourseFile;
  // Set before AfterDecideStep, which may replace it at once with the decided phase.
  st.phase = kPhaseCourse;
  st.askedPlayer = 0;
  AfterDecideStep(ctx, now);
}

void ChooseCourse(SelectContext& ctx, uint32_t now) {
  SelectScreenState& st = ctx.state;
  SongEntry& e = *st.current;
  const uint16_t mask = MaskOf(e);
  if (Held(ctx, kKeyPrevious) && Held(ctx, kKeyNext)) {
    st.phase = kPhaseBrowse;
    st.cursorRow = 0;
    // Blocked rather than handled, so the same grip on the keys does not act in the list after the
    // return.
    KeyState(ctx, kKeyPrevious) = KeyState(ctx, kKeyNext) = kKeyBlocked;
    return;
  }
  // At least 1, because an empty mask would make the remainder below divide by zero.
  const int rows = std::max(1, std::popcount(mask));
  const bool vertical = ctx.options.SongSelect != 1;
  for (const int key : {kKeyPrevious, kKeyNext}) {
    if (KeyState(ctx, key) != kKeyNewlyPressed) continue;
    // In columns the direction is reversed: the next key steps back through the courses and the
    // previous key steps forward.
    const bool back = (key == kKeyPrevious) != vertical;
    uint16_t& course = ctx.choice.courses[st.askedPlayer];
    course = static_cast<uint16_t>(back ? PreviousCourseInMask(mask, course - 1)
                                        : NextCourseInMask(mask, course + 1));
    // The row moves in step with the course and wraps round: with 4 rows, going back from row 0
    // gives (0 + 3) % 4 = 3.
    st.cursorRow = (st.cursorRow + (back ? rows - 1 : 1)) % rows;
    KeyState(ctx, key) = kKeyHandled;
  }
  // P decides as Space does, for a practice play of the chosen course (not of a course file).
  const bool practice = ctx.input.WentDown('P') && e.kind != kEntryCourseFile;
  if (practice) KeyState(ctx, kKeyDecide) = kKeyNewlyPressed;
  if (KeyState(ctx, kKeyDecide) == kKeyNewlyPressed) {
    // Written at every decision, so with two players the last one to decide settles whether it is
    // a practice play.
    ctx.choice.practice = practice;
    if (ctx.options.PlaySongDemo) ctx.host.PlayDon();
    // With two players the first decision passes the question on and the second one ends it. A
    // course file is asked about only once.
    if (st.askedPlayer < ctx.choice.playerCount - 1 && e.kind != kEntryCourseFile) {
      ++st.askedPlayer;
      ctx.choice.courses[st.askedPlayer] = static_cast<uint16_t>(NextCourseInMask(mask, 0));
    } else {
      Decide(ctx, now);
    }
    AfterDecideStep(ctx, now);
    KeyState(ctx, kKeyDecide) = kKeyHandled;
  }
}

// --- function keys ---

bool CourseFileGivesLife(const std::string& path) {
  const auto bytes = ReadWholeFile(path, 1 << 20);
  if (!bytes) return false;
  size_t at = 0;
  // The position is always the start of a line, so the tag counts only in the first column. A file
  // that cannot be read gives no life.
  while (at < bytes->size()) {
    if (bytes->compare(at, 5, "LIFE:") == 0) return true;
    const size_t end = bytes->find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

void ToggleAutoplay(SelectContext& ctx, uint32_t now) {
  int32_t& p1 = ctx.choice.autoplay[0];
  int32_t& p2 = ctx.choice.autoplay[1];
  const char* shown = "OFF";
  // Two players cycle through off, both, player 1, player 2 and off again; one player switches
  // between off and both. Any combination not covered by the branches falls back to off.
  if (!p1 && !p2) {
    p1 = p2 = 1;
    shown = "ON";
  } else if (ctx.choice.playerCount == 2 && p1 && p2) {
    p2 = 0;
    shown = "1P Auto";
  } else if (ctx.choice.playerCount == 2 && p1) {
    p1 = 0;
    p2 = 1;
    shown = "2P Auto";
  } else {
    p1 = p2 = 0;
  }
  SetMessage(ctx, std::string("AutoPlay : ") + shown, now);
}

void ToggleGauge(SelectContext& ctx, uint32_t now) {
  const bool hard = ctx.choice.gaugeMode[0] != 1;
  uint16_t mode = hard ? 1 : 0;
  // Leaving hard normally gives mode 0, but a chosen course file without a LIFE line gets mode 2.
  // Its low bit is clear, so it is still announced as normal.
  if (!hard && ctx.state.courseFileChosen && ctx.state.current &&
      !CourseFileGivesLife(ctx.state.current->path))
    mode = 2;
  ctx.choice.gaugeMode.fill(mode);
  SetMessage(ctx, (mode & 1) ? "NormaGauge : Hard" : "NormaGauge : Normal", now);
}

void FunctionKey(SelectContext& ctx, int index, uint32_t now) {
  switch (index) {
    case 0:
      ToggleAutoplay(ctx, now);
      break;
    case 1:
      ctx.options.KeyAction = ctx.options.KeyAction ? 0 : 1;
      SetMessage(ctx, ctx.options.KeyAction ? "KeyAction : Anytime" : "KeyAction : Active", now);
      break;
    case 3:
      ToggleGauge(ctx, now);
      break;
    case 4:
      // The player count stays fixed outside browsing, since ChooseCourse compares the asked
      // player with it.
      if (ctx.state.phase != kPhaseBrowse || ctx.options.Windowmode != 2) break;
      ctx.choice.playerCount = ctx.choice.playerCount == 2 ? 1 : 2;
      SetMessage(ctx, ctx.choice.playerCount == 2 ? "PlayStyle : Double" : "PlayStyle : Single", now);
      break;
    case 5:
      ctx.choice.stableScoreMode = !ctx.choice.stableScoreMode;
      SetMessage(ctx, ctx.choice.stableScoreMode ? "SCORE : Stable" : "SCORE : Stepwise", now);
      break;
    default:
      break;
  }
}

void FunctionKeys(SelectContext& ctx, uint32_t now) {
  for (int i = 0; i < 12; ++i) {
    const bool down = Down(ctx, vk::F1 + i);
    if (down && !ctx.state.functionLatch[i]) FunctionKey(ctx, i, now);
    // The latch follows the key on every pass, so holding it acts once. Enter sets all latches,
    // and a key already down at that moment has to be released first.
    ctx.state.functionLatch[i] = down;
  }
}

// --- entering and leaving ---

SongEntry* FirstSong(SongList& list) {
  // Relies on the order of the kinds: charts and whatever kinds come after them count. A list
  // without any gives null, which the callers of the cursor check for.
  for (const auto& e : list.entries)
    if (e->kind >= kEntryChart) return e.get();
  return nullptr;
}

void Enter(SelectContext& ctx, uint32_t now) {
  SelectScreenState& st = ctx.state;
  ctx.platform.SetWindowTitle(ctx.windowTitle);
  if (ctx.choice.playerCount == 0) ctx.choice.playerCount = 1;
  st.decisionTime = now;
  // Back from a stage, which may have written a new high score, or from the assignment screen:
  // the cursor stays where it was.
  const bool back = !ctx.stageSong.path.empty() || ctx.choice.outcome == SelectOutcome::Assign;
  if (st.current && back) {
    ReadHighScore(*st.current);
  } else {
    st.current = FirstSong(ctx.list);
  }
  if (st.current && !IsVisible(*st.current, st.side))
    st.current = NextVisible(ctx.list, st.current, st.side);
  st.phase = kPhaseBrowse;
  st.cursorHeldTime = now;
  st.demoPlaying = false;
  st.drawnOnce = false;
  ctx.host.Enter(ctx);
  // The key that started the screen must not act in it.
  for (ReadKeys(ctx); !ctx.quitRequested && (Down(ctx, ctx.keys.L_DongP1) ||
                                             Down(ctx, ctx.keys.R_DongP1) || Down(ctx, vk::Escape));
       ReadKeys(ctx))
    ctx.host.PumpMessagesFor(1);
  // No press from before counts as the first half of a double press.
  const uint32_t entered = ctx.platform.TimeGetTime();
  // Puts the last press a full double-press span back: a first press right at entry is then 500 ms
  // after it, which is not less than the limit.
  for (LogicalKeyRecord& r : st.keys) {
    r.state = kKeyReleased;
    r.pressTime = entered - kDoublePressMs;
  }
  st.functionLatch.fill(true);
}

// Player 1's course must be one the chart has while browsing.
void KeepCourseInMask(SelectContext& ctx) {
  const SongEntry* e = ctx.state.current;
  if (!e || e->kind != kEntryChart || ctx.state.phase != kPhaseBrowse) return;
  // The remainder keeps the shift within the 16 bits of the mask.
  if (e->courseMask & (1u << (ctx.choice.courses[0] % 16))) return;
  ctx.choice.courses[0] = ctx.choice.courses[1] = static_cast<uint16_t>(e->firstCourse);
}

void Pace(SelectContext& ctx, uint32_t loopStart) {
  // A rate of 60 gives 16 ms; a rate of 0 is taken as 1, which avoids a division by zero.
  const uint32_t frameMs = 1000 / std::max<uint32_t>(1, ctx.options.Framerate);
  const uint32_t took = ctx.platform.TimeGetTime() - loopStart;
  // The comparison prevents the unsigned subtraction from wrapping to a huge wait after a slow
  // pass. Messages are pumped even when no time is left.
  ctx.host.PumpMessagesFor(took >= frameMs ? 0 : frameMs - took);
}

// Ends the visit with this outcome.
bool End(SelectContext& ctx, SelectOutcome outcome, std::string path = {}) {
  ctx.choice.outcome = outcome;
  ctx.choice.path = std::move(path);
  return true;
}

// One pass of the loop; true when the screen ends.
bool Step(SelectContext& ctx) {
  SelectScreenState& st = ctx.state;
  const uint32_t now = ctx.platform.TimeGetTime();
  // The ways out are tested before the keys are sampled, so a pass that ends the screen changes no
  // selection. Closing comes before a dropped chart, and that before Escape and Tab.
  if (ctx.quitRequested) return End(ctx, SelectOutcome::Closed);
  ReadKeys(ctx);
  if (!ctx.pendingChartPath.empty()) return End(ctx, SelectOutcome::Dropped, ctx.pendingChartPath);
  if (Down(ctx, vk::Escape)) return End(ctx, SelectOutcome::Left);
  if (Down(ctx, vk::Tab)) return End(ctx, SelectOutcome::Assign);
  SampleKeys(ctx, now);
  FunctionKeys(ctx, now);
  if (st.phase == kPhaseBrowse) {
    Browse(ctx, now);
  } else if (st.phase == kPhaseCourse) {
    ChooseCourse(ctx, now);
  } else if (now - st.decisionTime >= kDecisionDelayMs * ctx.options.playSpeedFactor) {
    ctx.host.ClearFrame();
    // The score is read into the choice's song, after the assignment that would otherwise
    // overwrite it.
    ctx.choice.song = *st.current;
    ReadHighScore(ctx.choice.song);
    return End(ctx, SelectOutcome::Chosen, st.current->path);
  }
  DemoTick(ctx, now);
  KeepCourseInMask(ctx);
  // Drawing follows the state changes and the course correction, so the frame shows their result.
  // The flag forces the first frame of a visit, when the last draw time is still from before.
  if (!st.drawnOnce || now - st.lastDrawTime >= kDrawIntervalMs) {
    ctx.host.DrawFrame(ctx, now);
    st.lastDrawTime = now;
    st.drawnOnce = true;
  }
  return false;
}

}  // namespace

SelectChoice SelectSong(SelectContext& ctx) {
  Enter(ctx, ctx.platform.TimeGetTime());
  for (;;) {
    const uint32_t loopStart = ctx.platform.TimeGetTime();
    if (Step(ctx)) break;
    Pace(ctx, loopStart);
  }
  // Reached by every outcome, so no demo goes on after the screen. The context keeps its choice as
  // well, and the next Enter looks at the outcome there to decide whether the cursor stays.
  StopDemo(ctx, true);
  return ctx.choice;
}

}  // namespace kb
