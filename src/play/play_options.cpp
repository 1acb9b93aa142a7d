/*
 * Turns the tick's keyboard into changed options and stage requests, and reworks a player's notes,
 * scrolling and score values for the option chosen. On the ready screen drum presses and typed
 * letters set each player's playOption, which ApplyPlayOptions reads. Function, arrow and drum
 * keys go through latches, so holding one acts once; F11 and F12 repeat instead. Retrying,
 * switching the player count and mirroring are only flagged in c.requests, for the stage to act on
 * after the tick.
 */
#include "play/play_options.h"

#include <algorithm>
#include <cstring>

#include "play/score_parameters.h"

namespace kb {
namespace {

// kRedOnly and kBlueOnly lie above the 1 to 128 cycle that NextPlayOption walks; the letter code
// sets them.
constexpr uint16_t kRegSpeed = 128, kRedOnly = 256, kBlueOnly = 512;

bool Down(PlayContext& c, int key) {
  return c.input.Down(key);
}

void Feedback(PlayContext& c, uint16_t code, uint32_t time) {
  c.engine.feedbackCode = code;
  c.engine.feedbackTime = time;
}

// Once per press: true when the key went down since its latch was last cleared.
bool Pressed(PlayContext& c, int key, uint16_t& latch) {
  if (!Down(c, key)) {
    latch = 0;
    return false;
  }
  if (latch) return false;
  latch = 1;
  return true;
}

// Decides whether switching autoplay off may make the play count for records again: the cursor
// must still be on the first note of the current track, with nothing added to the accuracy. The
// track is clamped because it indexes arrays.
bool NothingOfPlayer1Judged(const PlayContext& c) {
  const PlayerState& p1 = c.players[0];
  const int t = std::clamp(p1.currentTrack, 0, kMaxTracks - 1);
  return p1.noteCursor[t] == c.charts.charts[0].firstNote[t] && p1.accuracyMax == 0 &&
         p1.resetIndex == 0;
}

// One player goes off, on, off. Two players go off, both, player 1, player 2, off. Any press takes
// player 1 out of the records, and only the one-player way back to off can undo that, if nothing
// was judged and the play is not past a course's first song.
void AutoplayCycle(PlayContext& c) {
  PlayEngineState& e = c.engine;
  PlayerState& p1 = c.players[0];
  PlayerState& p2 = c.players[1];
  p1.countsForRecords = 0;
  if (e.autoplayOn == 0) {
    p1.autoplay = p2.autoplay = 1;
    e.autoplayTarget = 0;
    e.autoplayOn = 1;
  } else if (c.settings.playerCount < 2) {
    e.autoplayOn = p1.autoplay = p2.autoplay = 0;
    if (NothingOfPlayer1Judged(c) && (!c.settings.courseMode || c.settings.courseSongIndex == 0))
      p1.countsForRecords = 1;
  } else {
    e.autoplayTarget = static_cast<uint16_t>((e.autoplayTarget + 1) % 3);
    p1.autoplay = e.autoplayTarget == 1;
    p2.autoplay = e.autoplayTarget == 2;
    // Target 0 has come round again, so both flags were just cleared and autoplay is off; the next
    // press starts with both players.
    if (e.autoplayTarget == 0) e.autoplayOn = 0;
  }
  // Presses of a player handed to autoplay or back start from released keys.
  for (PlayerState& p : c.players) p.keyHeld = {};
}

// Steps 0, 1, 2, 0, but a chart with its own scroll mode pins the option to that mode. With two
// players both charts must agree for this to happen.
void ScrollOptionCycle(PlayContext& c) {
  int32_t& o = c.engine.scrollOption;
  o = (o + 1) % 3;
  const uint16_t m1 = c.charts.charts[0].scrollMode, m2 = c.charts.charts[1].scrollMode;
  const bool one = c.settings.playerCount < 2;
  if (m1 == 1 && (m2 == 1 || one)) {
    o = 1;
  } else if (m1 == 2 && (m2 == 2 || one)) {
    o = 2;
  }
}

void SwitchScoreStyle(PlayContext& c) {
  // The style flips before the loop because the score parameters are computed from it.
  c.stableScoreMode = !c.stableScoreMode;
  const bool continues = c.settings.courseMode && c.settings.courseSongIndex > 0;
  for (int p = 0; p < c.settings.playerCount; ++p)
    ComputeScoreParameters(c.charts, p, c.players[p], c.stableScoreMode, continues);
  Feedback(c, 7, c.now);
}

// Moves timingAdjust by 20 ms, at once on the press and then repeatedly while the key is held. F11
// wins when both are down. The feedback is renewed on every tick of the hold, not just on a step.
void TimingKeys(PlayContext& c) {
  PlayEngineState& e = c.engine;
  const bool f11 = Down(c, vk::F11), f12 = Down(c, vk::F12);
  e.functionLatch[10] = f11;
  e.functionLatch[11] = f12;
  if (!f11 && !f12) {
    e.timingRepeatStart = 0;
    return;
  }
  if (!c.Playing()) return;
  bool step = false;
  if (e.timingRepeatStart == 0) {
    step = true;
    // A timingRepeatStart of 0 means no key is held, so a timer reading of 0 is stored as 1.
    e.timingRepeatStart = e.lastTimingStep = c.now != 0 ? c.now : 1;
  } else if (c.now - e.lastTimingStep >= 501) {
    step = true;
    // Backdating by 400 shortens later waits to 101 ms: pressed at 10000, the steps come at 10000,
    // 10501 and 10602.
    e.lastTimingStep = c.now - 400;
  }
  if (step) c.clock.timingAdjust += f11 ? -20 : 20;
  Feedback(c, 8, c.now - 50);
}

}  // namespace

void AutoLevelKeys(PlayContext& c) {
  PlayEngineState& e = c.engine;
  const bool left = Down(c, vk::Left), right = Down(c, vk::Right);
  if (!left) e.arrowLatch[2] = 0;
  if (!right) e.arrowLatch[3] = 0;
  if (!e.autoplayOn) return;
  if (left && !e.arrowLatch[2]) {
    e.arrowLatch[2] = 1;
    if (e.autoLevel > 0) {
      e.autoLevel -= 5;
      // The lowest level is -1, not 0: left from 5 gives -1, and right from -1 counts from 0 and
      // returns to 5.
      if (e.autoLevel == 0) e.autoLevel = -1;
      Feedback(c, 0, c.now);
    }
  }
  if (right && !e.arrowLatch[3]) {
    e.arrowLatch[3] = 1;
    if (e.autoLevel < 100) {
      e.autoLevel = std::max(e.autoLevel, 0) + 5;
      Feedback(c, 0, c.now);
    }
  }
}

void QKey(PlayContext& c) {
  // Pressed comes first so that the latch is taken even while a dropped file waits; Q must then be
  // released before it can act.
  if (!Pressed(c, 'Q', c.engine.qLatch) || c.settings.chartPathPending) return;
  if (c.settings.mirrorPlay == 1) c.requests.mirrorPlay = 0;
  c.engine.qPressed = 1;
  if (c.settings.courseMode && c.settings.songSelect == 1) {
    c.requests.abandonCourse = true;
  } else {
    c.requests.retry = true;
  }
}

void FunctionKeys(PlayContext& c) {
  PlayEngineState& e = c.engine;
  const bool beforePlay = !c.Playing();
  const int keys[] = {vk::F1, vk::F2, vk::F3, vk::F4, vk::F5,
                      vk::F6, vk::F7, vk::F8, vk::F9, vk::F10};
  for (int i = 0; i < 10; ++i) {
    // The latch is taken even when the case below refuses the key: F4 held from play into the
    // ready screen does nothing until it is released and pressed again.
    if (!Pressed(c, keys[i], e.functionLatch[i])) continue;
    switch (i) {
      case 0:
        // From phase 2 on the song is over, and autoplay and countsForRecords must stay as they
        // are for settling the records.
        if (c.clock.playPhase >= 2) break;
        AutoplayCycle(c);
        Feedback(c, 1, c.now);
        break;
      case 1:
        c.requests.toggleKeyAction = true;
        Feedback(c, 2, c.now);
        break;
      case 2:
        ScrollOptionCycle(c);
        Feedback(c, 3, c.now);
        break;
      case 3:
        if (!beforePlay || c.settings.courseMode) break;
        // Both players get the flip of player 1's low bit, so their gauges agree afterwards
        // whatever player 2 had.
        c.players[0].gaugeMode = c.players[1].gaugeMode =
            static_cast<uint16_t>(1 - (c.players[0].gaugeMode & 1));
        Feedback(c, 4, c.now);
        break;
      case 4:
        if (!beforePlay || c.settings.windowmode != 2) break;
        c.requests.togglePlayers = true;
        Feedback(c, 5, c.now);
        break;
      case 5:
        if (!beforePlay || c.settings.courseMode) break;
        SwitchScoreStyle(c);
        break;
      default:
        break;  // F7 to F10 do nothing
    }
  }
  TimingKeys(c);
}

void FirstTickOptions(PlayContext& c) {
  if (c.KeysAct() && Down(c, vk::Shift)) c.requests.mirrorPlay = 1;
  // Arrows already held when play begins count as used, so they cannot change the autoplay level
  // until released.
  c.engine.arrowLatch = {1, 1, 1, 1};
  for (PlayerState& p : c.players) p.optionPressCount = 0;
}

// Walks 0, 1, 2, 4 and so on to 128, then back to 0, since 256 % 256 is 0. A one-colour option
// also goes to 0.
uint16_t NextPlayOption(uint16_t v) {
  return v == 0 ? 1 : static_cast<uint16_t>((2 * v) % 256);
}
// The same walk backwards: 0 gives 128, and 1 / 2 gives 0.
uint16_t PreviousPlayOption(uint16_t v) {
  return v == 0 ? kRegSpeed : static_cast<uint16_t>(v / 2);
}

namespace {

// Five presses of slot 3 step the option forward, five of slot 2 step it back. One counter serves
// both: 1 to 10 counts slot 3 and 11 to 20 slot 2, so changing between them starts again at 1 or
// 11. Don presses leave the counter alone and adjust the regular speed when that option is chosen.
void OptionPress(PlayContext& c, int p, int slot) {
  PlayerState& pl = c.players[p];
  if (slot < 2) {
    if (pl.playOption == kRegSpeed) {
      // Slot 0 takes 20 off and slot 1 adds 20, wrapping between 40 and 300: 100 becomes 80 or
      // 120, 40 goes down to 300, and 300 goes up to 40. Both players share the speed.
      for (PlayerState& q : c.players)
        q.regularSpeed = (slot == 0 ? (q.regularSpeed + 220) : (q.regularSpeed + 260)) % 280 + 40;
    }
  } else {
    int32_t& n = pl.optionPressCount;
    if (slot == 3) {
      n = n >= 10 ? 1 : n + 1;
    } else {
      n = n >= 1 && n <= 10 ? 11 : n % 10 + 11;
    }
    if (n == 5) {
      pl.playOption = NextPlayOption(pl.playOption);
      n = 0;
    } else if (n == 15) {
      pl.playOption = PreviousPlayOption(pl.playOption);
      n = 0;
    }
  }
  const int colour = slot < 2 ? 0 : 1;
  c.sounds.Hit(p, colour, false);
  pl.drumFlashIndex = static_cast<uint16_t>((pl.drumFlashIndex + 1) % pl.drumFlashes.size());
  pl.lastDrumHitKind = static_cast<uint16_t>(colour);
  pl.lastDrumHitTime[slot] = c.now != 0 ? c.now : 1;
}

void RestoreSavedWindows(PlayContext& c, int p) {
  const auto& w = c.engine.savedWindows;
  // Windows summing to 0 mean none were saved, and the player's present ones are kept.
  if (w[0] + w[1] + w[2] != 0) c.players[p].judgeWindows = w;
}

// Letters held with Shift: "WYX" G.Judge-A, "WYZ" G.Judge-H, "PLUT" one colour only.
void LetterCodes(PlayContext& c, int p) {
  std::array<char, 4>& code = c.engine.typedCode;
  bool matched = false;
  if (code[0] == 0) {
    if (Down(c, 'W')) {
      code = {'W', 0, 0, 0};
    } else if (Down(c, 'P')) {
      code = {'P', 0, 0, 0};
    }
  }
  if (code[0] == 'W') {
    if (Down(c, 'Y')) code[1] = 'Y';
    if (code[1] == 'Y') {
      if (Down(c, 'X')) code[2] = 'X';
      if (Down(c, 'Z')) code[2] = 'Z';
    }
    if (code[1] == 'Y' && (code[2] == 'X' || code[2] == 'Z')) {
      const int mode = code[2] == 'X' ? 2 : 1;
      // The code of the mode already on turns it off and restores the saved windows; the other
      // code switches straight across without restoring.
      c.engine.gJudgeMode = c.engine.gJudgeMode == mode ? 0 : mode;
      code = {};
      matched = true;
      if (c.engine.gJudgeMode == 0) RestoreSavedWindows(c, p);
    }
  } else if (code[0] == 'P') {
    if (Down(c, 'L')) code[1] = 'L';
    if (code[1] == 'L' && Down(c, 'U')) code[2] = 'U';
    if (code[2] == 'U' && Down(c, 'T')) code[3] = 'T';
    if (code[3] == 'T') {
      const uint16_t o = c.players[0].playOption;
      // Cycles red only, blue only, none, starting from player 1's option. Any other option either
      // player had is replaced.
      const uint16_t next = o == kRedOnly ? kBlueOnly : o == kBlueOnly ? 0 : kRedOnly;
      c.players[0].playOption = c.players[1].playOption = next;
      code = {};
      matched = true;
    }
  }
  if (matched) c.sounds.Hit(p, 0, false);
}

}  // namespace

void ReadyScreenInput(PlayContext& c, int p) {
  if (!c.KeysAct()) return;
  PlayerState& pl = c.players[p];
  if (Down(c, vk::Shift)) {
    LetterCodes(c, p);
    return;
  }
  // Letting go of Shift drops a half-typed code. Clearing the first letter is enough, as a new
  // code writes all four.
  c.engine.typedCode[0] = 0;
  const KeyAssignment& k = c.keys;
  const std::array<int, 4> keys =
      p == 0 ? std::array<int, 4>{k.L_DongP1, k.R_DongP1, k.L_KaP1, k.R_KaP1}
             : std::array<int, 4>{k.L_DongP2, k.R_DongP2, k.L_KaP2, k.R_KaP2};
  for (int slot = 0; slot < 4; ++slot) {
    pl.keyHeld[slot] = Down(c, keys[slot]);
    if (!pl.keyHeld[slot]) {
      pl.keyLatch[slot] = false;
      continue;
    }
    // One press gives one OptionPress however many ticks the key stays down; the latch opens again
    // on release.
    if (pl.keyLatch[slot]) continue;
    pl.keyLatch[slot] = true;
    OptionPress(c, p, slot);
  }
}

namespace {

// The player's notes, track by track.
template <typename F>
void ForEachNote(ChartSet& set, int p, F f) {
  const Chart& chart = set.charts[p];
  for (int t = 0; t < chart.trackCount && t < kMaxTracks; ++t) {
    const size_t first = chart.firstNote[t];
    // Held to the table's size, so a note count reaching past its end cannot index outside it.
    const size_t end = std::min(set.noteTable.size(), first + chart.noteCount[t]);
    for (size_t i = first; i < end; ++i) f(set.noteTable[i], t);
  }
}

// Swaps the colour and keeps the label's variant: labels 0 and 3 are partners, as are 1 and 4. Big
// notes have one label per colour, 5 and 6. Other kinds are left alone.
void Turn(Note& n) {
  switch (n.kind) {
    case Don:
      n.kind = Ka;
      n.seLabel = n.seLabel != 0 ? 4 : 3;
      break;
    case Ka:
      n.kind = Don;
      n.seLabel = n.seLabel == 3 ? 0 : 1;
      break;
    case BigDon:
      n.kind = BigKa;
      n.seLabel = 6;
      break;
    case BigKa:
      n.kind = BigDon;
      n.seLabel = 5;
      break;
    default:
      break;
  }
}

// Here r is itself the kind, 0 for Don and 1 for Ka, with the big kinds 2 higher. The remainder by
// 3 keeps the label's variant: label 4 recoloured to Don becomes 1.
void Recolour(Note& n, uint16_t r) {
  if (n.kind == Don || n.kind == Ka) {
    n.kind = r;
    n.seLabel = static_cast<uint16_t>(r == Don ? (n.seLabel % 3 == 0 ? 0 : 1)
                                               : (n.seLabel % 3 == 0 ? 3 : 4));
  } else if (n.kind == BigDon || n.kind == BigKa) {
    n.kind = static_cast<uint16_t>(r + 2);
    n.seLabel = r == 0 ? 5 : 6;
  }
}

// Colours drawn per time, the same on every track that has a note then.
void Shuffle(ChartSet& set, int p, Random15Generator& random, uint32_t now) {
  random.state = now;  // a new draw every play
  const Chart& chart = set.charts[p];
  const int tracks = std::clamp(chart.trackCount, 1, kMaxTracks);
  std::array<size_t, kMaxTracks> cursor{}, end{};
  for (int t = 0; t < tracks; ++t) {
    cursor[t] = chart.firstNote[t];
    end[t] = std::min(set.noteTable.size(), cursor[t] + chart.noteCount[t]);
  }
  // Each pass takes the earliest non-zero time under the cursors, makes one draw for it and moves
  // every track standing there. Time 0 is taken only when no cursor has another time. At least one
  // cursor moves per pass, so the loop ends.
  for (;;) {
    bool any = false, nonZero = false;
    int32_t at = 0;
    for (int t = 0; t < tracks; ++t) {
      if (cursor[t] >= end[t]) continue;
      const int32_t time = set.noteTable[cursor[t]].timeMs;
      if (time != 0 && (!nonZero || time < at)) {
        at = time;
        nonZero = true;
      }
      any = true;
    }
    if (!any) return;
    // A draw below 16384 gives 0 (Don), one from 16384 to 32767 gives 1 (Ka).
    const auto r = static_cast<uint16_t>(random.Next() / 16384);
    bool found = false;
    for (int t = 0; t < tracks; ++t) {
      if (cursor[t] >= end[t] || set.noteTable[cursor[t]].timeMs != at) continue;
      found = true;
      Recolour(set.noteTable[cursor[t]], r);
      ++cursor[t];
      while (cursor[t] < end[t] && set.noteTable[cursor[t]].kind >= Roll) ++cursor[t];
    }
    if (!found) return;
  }
}

// Takes the kinds small and big out of play by settling them in advance. Their weight, 1 or 2,
// leaves the track's total too, which is held at 0 because the unsigned field would wrap.
void LeaveOneColour(ChartSet& set, int p, PlayerState& player, uint16_t small, uint16_t big) {
  ForEachNote(set, p, [&](Note& n, int t) {
    if (n.state != kNotePending || (n.kind != small && n.kind != big)) return;
    const int less = n.kind == big ? 2 : 1;
    uint16_t& w = player.stats[t].weightedHitNotes;
    w = static_cast<uint16_t>(std::max(0, w - less));
    n.state = kNoteSettled;
  });
}

}  // namespace

// Changes the chart and score values in place, so it must run once on a freshly loaded chart:
// option 1 applied twice would scale the scrolling by 4 instead of 2.
void ApplyPlayOptions(ChartSet& set, int p, PlayerState& player, int32_t scrollOption,
                      Random15Generator& random, uint32_t now) {
  Chart& chart = set.charts[p];
  const int last = std::clamp(chart.trackCount - 1, 0, kMaxTracks - 1);
  // The last track's range ends the part in use, which is also held to the vector's size.
  const size_t scrollEnd =
      std::min(chart.scrollChanges.size(),
               size_t{chart.scrollChangeFirst[last]} + chart.scrollChangeCount[last]);
  auto scale = [&](double f, bool reset) {
    for (size_t i = 0; i < scrollEnd; ++i)
      chart.scrollChanges[i].factor = reset ? 1.0 : chart.scrollChanges[i].factor * f;
  };
  // Flattening comes before the option's own factor, so a speed option still works on a flattened
  // chart. A chart of mode 2 keeps its factors even when scroll option 1 is chosen.
  if (chart.scrollMode == 1 || (scrollOption == 1 && chart.scrollMode != 2)) scale(1, true);
  switch (player.playOption) {
    case 1:
    case 2:
      // Option 1 doubles and option 2 triples the scroll factors.
      scale(player.playOption + 1, false);
      break;
    case 4:
      scale(4, false);
      break;
    case 32:
      ForEachNote(set, p, [](Note& n, int) { Turn(n); });
      break;
    case 64:
      Shuffle(set, p, random, now);
      break;
    case kRegSpeed:
      for (TempoChange& t : chart.tempoChanges) t.bpm = player.regularSpeed;
      scale(1, true);
      // In whole numbers the division drops the remainder first: 450 becomes 22 * 10 = 220, and a
      // scoreDiff of 100 becomes 3 * 20 = 60.
      player.scoreInit = player.scoreInit / 20 * 10;
      player.scoreDiff = player.scoreDiff / 30 * 20;
      break;
    case kRedOnly:
      LeaveOneColour(set, p, player, Ka, BigKa);
      break;
    case kBlueOnly:
      LeaveOneColour(set, p, player, Don, BigDon);
      break;
    default:
      break;  // none, Doron and Stealth change only the drawing
  }
}

}  // namespace kb
