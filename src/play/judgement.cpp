#include "play/judgement.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "chart/scroll_math.h"
#include "play/scoring.h"

namespace kb {
namespace {

constexpr int kBigCountdownMs = 50;

bool IsHitKind(uint16_t kind) {
  return kind < Roll;
}
bool IsBig(uint16_t kind) {
  return kind == BigDon || kind == BigKa;
}
bool IsRollStart(uint16_t kind) {
  return kind == Roll || kind == BigRoll || kind == Balloon || kind == Potato;
}
int KindColour(uint16_t kind) {
  return kind % 2;
}

struct Windows {
  int32_t great, good, bad;  // full widths
};
Windows WindowsOf(const PlayerState& pl) {
  return {pl.judgeWindows[0], pl.judgeWindows[1], pl.judgeWindows[2]};
}

int CurrentTrack(const PlayerState& pl) {
  return std::clamp(pl.currentTrack, 0, kMaxTracks - 1);
}

// The autoplay level turns a press into nothing, or a Great into a Good, this often.
bool AutoplayMisses(PlayContext& c) {
  const int32_t draw = static_cast<int32_t>(c.random.Next()) * 100 / 32768;
  return c.engine.autoLevel < draw;
}

double GoodFactor(const PlayContext& c, bool autoplay) {
  if (!c.stableScoreMode) return 0.5;
  return autoplay ? 0.333 : 0.33;
}

void PushHitEffect(PlayerState& pl, uint32_t now, uint16_t kind) {
  pl.hitEffectIndex = static_cast<uint16_t>((pl.hitEffectIndex + 1) % pl.hitEffects.size());
  pl.hitEffects[pl.hitEffectIndex] = {now, kind};
}

// A hit note settled with a Great or Good; the caller has set the note's state. A press that
// made it gives its offset.
void CreditNote(PlayContext& c, int p, const Note& n, double factor, bool great, int big,
                bool autoplay, bool atOnce, std::optional<int32_t> offset = std::nullopt) {
  NoteHit hit;
  hit.pressed = offset.has_value();
  hit.offsetMs = offset.value_or(0);
  hit.factor = factor;
  hit.great = great;
  hit.big = big;
  hit.autoplay = autoplay;
  hit.addAtOnce = atOnce;
  hit.noteTime = n.timeMs;
  ScoreHit(c, p, hit);
  PushHitEffect(c.players[p], c.now, n.kind);
}

// Autoplay credits a note as it passes: a Great, or a Good by the autoplay level.
void AutoplayCredit(PlayContext& c, int p, Note& n) {
  const bool good = AutoplayMisses(c);
  n.state = kNoteSettled;
  n.hitCount = 0;
  CreditNote(c, p, n, good ? GoodFactor(c, true) : 1.0, !good, IsBig(n.kind) ? 2 : 1, true, true);
}

// A big note whose second hand did not come in time counts as one hand.
void SettleSingleHand(PlayContext& c, int p, Note& n) {
  PlayerState& pl = c.players[p];
  const double q = (n.state - 1) / 2 * 0.5;
  const bool great = q >= 1.0;
  const double factor = c.stableScoreMode ? 0.333 : q;
  n.state = kNoteSettled;
  n.hitCount = 0;
  pl.judgementShown = static_cast<int16_t>(great ? 2 : 1);
  pl.lastJudgeTime = c.now;
  CreditNote(c, p, n, factor, great, 1, pl.autoplay != 0, false, pl.bigFirstHandOffset);
}

void EnterPotato(PlayContext& c, int p, const Note& potato) {
  PlayerState& pl = c.players[p];
  if (pl.inPotato) return;
  const int other = 1 - p;
  if (c.settings.playerCount < 2 || !c.players[other].inPotato) c.engine.sharedPotatoHits = 0;
  c.engine.sharedPotatoHits += potato.hitCount;
  pl.inPotato = 1;
}

// After settling: is a roll, balloon or potato under way at the cursor?
void FollowRoll(PlayContext& c, int p, const TrackRange& r, int32_t& cursor, int64_t now) {
  PlayerState& pl = c.players[p];
  std::vector<Note>& notes = c.charts.noteTable;
  const Windows w = WindowsOf(pl);
  pl.inRoll = 0;
  if (static_cast<size_t>(cursor) >= r.end) return;
  Note& n = notes[cursor];
  if (IsRollStart(n.kind) && n.state == kNotePending && int64_t{n.timeMs} - now <= w.great / 2) {
    pl.inRoll = 1;
    pl.rollHitsShown = 0;
    if (n.kind == Potato) EnterPotato(c, p, n);
    ++cursor;  // the roll is reached: the cursor waits on its end
    return;
  }
  if (n.kind == RollEnd && n.state == kNotePending && now <= n.timeMs &&
      static_cast<size_t>(cursor) > r.first) {
    const Note& roll = notes[cursor - 1];
    if (roll.kind >= Roll && roll.state != kNoteSettled) {
      pl.inRoll = 1;
      if (roll.kind == Potato) EnterPotato(c, p, roll);
    }
  }
}

// The end of a roll passes: a balloon autoplay did not burst ends late, and a hit note placed
// on the roll's end by a non-autoplay player is lost with it.
void PassRollEnd(PlayContext& c, int p, const TrackRange& r, size_t i) {
  std::vector<Note>& notes = c.charts.noteTable;
  if (i <= r.first) return;
  Note& roll = notes[i - 1];
  if (roll.hitCount == 0 || roll.state == kNoteSettled) return;
  PlayerState& pl = c.players[p];
  if (pl.autoplay) {
    if (roll.kind == Balloon || roll.kind == Potato) {
      const int32_t left = roll.kind == Potato ? c.engine.sharedPotatoHits : roll.hitCount;
      roll.state = kNoteSettled;
      roll.hitCount = 0;
      ScoreLateBurst(c, p, left);
    }
    return;
  }
  if (i + 1 < r.end && notes[i + 1].timeMs == notes[i].timeMs && IsHitKind(notes[i + 1].kind) &&
      notes[i + 1].state == kNotePending) {
    notes[i + 1].state = kNoteMissed;
    ScoreBadOrMiss(c, p, true, notes[i + 1].timeMs);
  }
}

}  // namespace

TrackRange TrackNotes(const ChartSet& set, int p, int track) {
  const Chart& chart = set.charts[p];
  if (track < 0 || track >= chart.trackCount || track >= kMaxTracks ||
      chart.lastNote[track] == 65535)
    return {};
  const size_t first = chart.firstNote[track];
  const size_t end = std::min(set.noteTable.size(), first + chart.lastNote[track] + 1);
  return {first, std::max(first, end)};
}

JudgeWindowResult ComputeJudgeWindows(int level, uint16_t great, uint16_t good, uint16_t bad) {
  const double scale = 1 + 0.2 * level;
  JudgeWindowResult out;
  auto pick = [&](uint16_t set, double base) {
    return set >= 5000 ? static_cast<uint16_t>(base * scale) : set;
  };
  uint16_t g = pick(great, 50), o = pick(good, 100), b = pick(bad, 200);
  o = std::max(o, g);
  b = std::max(b, o);
  out.windows = {g, o, b};
  for (int lv = 9; lv >= 0; --lv) {
    if (50 * (1 + 0.2 * lv) <= g || 100 * (1 + 0.2 * lv) <= o) {
      out.judgeLevel = lv;
      break;
    }
  }
  return out;
}

void ApplyGJudgeAtFirstTick(PlayContext& c) {
  for (int p = 0; p < c.settings.playerCount; ++p) {
    PlayerState& pl = c.players[p];
    if (c.engine.gJudgeMode == 0) c.engine.savedWindows = pl.judgeWindows;
    if (c.charts.charts[p].gameType != 0) continue;
    const auto& saved = c.engine.savedWindows;
    if (c.engine.gJudgeMode == 2) {
      pl.judgeWindows = {20, 22, 200};
    } else if (c.engine.gJudgeMode == 1) {
      pl.judgeWindows = {20, 75, 200};
    } else if (saved[0] + saved[1] + saved[2] != 0) {
      pl.judgeWindows = saved;
    }
  }
}

void SettleNotes(PlayContext& c, int p) {
  SettleNotesAt(c, p, c.clock.chartTime);
}

void SettleNotesAt(PlayContext& c, int p, int32_t at) {
  PlayerState& pl = c.players[p];
  const int t = CurrentTrack(pl);
  const TrackRange r = TrackNotes(c.charts, p, t);
  int32_t& cursor = pl.noteCursor[t];
  if (r.first == r.end) return;
  cursor = std::max<int32_t>(cursor, static_cast<int32_t>(r.first));
  std::vector<Note>& notes = c.charts.noteTable;
  const int64_t now = at;
  const Windows w = WindowsOf(pl);
  const int64_t catchUp = now + 1000 / std::max<uint32_t>(c.settings.framerate, 1) - w.good + 50;
  while (static_cast<size_t>(cursor) < r.end) {
    Note& n = notes[cursor];
    if (WaitsForSecondHand(n.state)) {
      // A big note after its first hand: the second hand has a few ticks.
      if (n.hitCount > 0) --n.hitCount;
      if (n.hitCount != 0 && std::llabs(now - n.timeMs) < w.good / 2) break;
      SettleSingleHand(c, p, n);
      ++cursor;
      continue;
    }
    const bool hasNext = static_cast<size_t>(cursor) + 1 < r.end;
    const bool movedOn = hasNext && now >= int64_t{n.timeMs} + w.good / 2 &&
                         now > int64_t{notes[cursor + 1].timeMs} - w.good / 2;
    if (!(now > int64_t{n.timeMs} + w.bad / 2 || movedOn || n.state == kNoteSettled ||
          n.state == kNoteMissed))
      break;
    if (n.state == kNotePending && IsHitKind(n.kind)) {
      if (pl.autoplay) {
        AutoplayCredit(c, p, n);
      } else {
        n.state = kNoteMissed;
        pl.judgementShown = 0;
        ScoreBadOrMiss(c, p, true, n.timeMs);
      }
    } else if (n.kind == RollEnd) {
      PassRollEnd(c, p, r, static_cast<size_t>(cursor));
    }
    ++cursor;
    if (pl.autoplay && static_cast<size_t>(cursor) < r.end && notes[cursor].timeMs > catchUp) break;
  }
  FollowRoll(c, p, r, cursor, now);
}

void SynthesizeAutoplay(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  if (!pl.autoplay || c.charts.charts[p].gameType != 0) return;
  pl.keyHeld = {};
  const int t = CurrentTrack(pl);
  const TrackRange r = TrackNotes(c.charts, p, t);
  if (r.first == r.end) return;
  std::vector<Note>& notes = c.charts.noteTable;
  const size_t cursor = static_cast<size_t>(pl.noteCursor[t]);
  const int64_t now = c.clock.chartTime;
  const Windows w = WindowsOf(pl);
  const int64_t early = std::max<int64_t>(1000 / std::max<uint32_t>(c.settings.framerate, 1), 17);
  std::array<bool, 4> want{};
  if (cursor < r.end) {
    const Note& n = notes[cursor];
    if (n.state == kNotePending && n.kind < BigRoll && n.timeMs - now < early &&
        now - n.timeMs < w.good) {
      const int colour = KindColour(n.kind);
      want[2 * colour + pl.handToggle] = true;
      if (IsBig(n.kind)) want[2 * colour + 1 - pl.handToggle] = true;
      if (n.kind == Roll) pl.inRoll = 1;
    }
  }
  if (pl.inRoll && cursor > r.first && cursor <= r.end) {
    Note& roll = notes[cursor - 1];
    const double f = c.settings.factor;
    const int32_t frame = static_cast<int32_t>(1000 / std::max<uint32_t>(c.settings.framerate, 1));
    auto paced = [&](int32_t left, int32_t end) {
      if (left <= 0 || static_cast<int32_t>(c.now - pl.autoRollNextHit) < 0) return;
      want[pl.handToggle] = true;
      const auto spread = static_cast<int32_t>(f * std::max<int64_t>(0, end - now) / left);
      pl.autoRollNextHit = c.now + std::max(4, spread) - frame - 5;
    };
    if (now >= roll.timeMs) {
      if (roll.kind == Roll || roll.kind == BigRoll) {
        if (c.now - pl.autoRollNextHit > 60 * f) {
          want[pl.handToggle] = true;
          pl.autoRollNextHit = c.now;
        }
      } else if (roll.kind == Balloon && cursor < r.end) {
        paced(roll.hitCount, notes[cursor].timeMs);
      } else if (roll.kind == Potato) {
        paced(c.engine.sharedPotatoHits, roll.potatoMs);
      }
    }
  }
  if (AutoplayMisses(c)) want = {};
  for (int slot = 0; slot < 4; ++slot) {
    if (!want[slot] || c.pressCount[p] >= kMaxPressesPerTick) continue;
    c.presses[p][c.pressCount[p]++] = {c.clock.chartTime, static_cast<uint8_t>(slot)};
  }
}

namespace {

// The chart time of a moment `at` of this tick's timer: the clock runs at the music's pace, so
// the press lies (now - at) real milliseconds before the tick's chart time.
int32_t ChartTimeAt(const PlayContext& c, uint32_t at) {
  const int64_t ago = std::max<int64_t>(0, static_cast<int32_t>(c.now - at));
  return SaturateToClock(int64_t{c.clock.chartTime} -
                         static_cast<int64_t>(ago / std::max(c.settings.factor, 0.01)));
}

// A player's press, at the moment of the music the player heard when pressing.
int32_t HeardAt(const PlayContext& c, int32_t chartTime) {
  return SaturateToClock(int64_t{chartTime} - c.settings.audioOffsetMs);
}

void AddPress(PlayContext& c, int p, int32_t at, int slot) {
  if (c.pressCount[p] >= kMaxPressesPerTick) return;
  auto& kept = c.engine.recordedPresses;
  int32_t index = -1;
  if (kept.size() < kept.capacity()) {
    index = static_cast<int32_t>(kept.size());
    kept.push_back({at, static_cast<uint8_t>(p), static_cast<uint8_t>(slot)});
  }
  c.presses[p][c.pressCount[p]++] = {at, static_cast<uint8_t>(slot), index};
}

// Presses of different slots between two ticks are handled in the order they happened.
void SortPresses(PlayContext& c, int p) {
  auto& list = c.presses[p];
  std::stable_sort(
      list.begin(), list.begin() + c.pressCount[p],
      [](const TimedPress& a, const TimedPress& b) { return a.chartTime < b.chartTime; });
}

}  // namespace

void ReadDrumKeys(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  const KeyAssignment& k = c.keys;
  const std::array<int, 4> keys =
      p == 0 ? std::array<int, 4>{k.L_DongP1, k.R_DongP1, k.L_KaP1, k.R_KaP1}
             : std::array<int, 4>{k.L_DongP2, k.R_DongP2, k.L_KaP2, k.R_KaP2};
  const bool reading = !pl.autoplay && c.KeysAct();
  for (int slot = 0; slot < 4; ++slot) {
    // The frame holds only this tick's presses: those made while the keys do not count are
    // gone with it and never come back later.
    if (!reading) continue;
    const int key = keys[slot];
    const int n = c.downTimesDropped ? 0 : c.input.DownTimes(key);
    pl.keyHeld[slot] = c.input.Down(key);
    if (n > 0) {
      // Every press since the last tick, each at its own moment, taps within it included.
      for (int i = 0; i < n; ++i)
        AddPress(c, p, HeardAt(c, ChartTimeAt(c, c.input.downTimes[key][i])), slot);
      pl.keyLatch[slot] = pl.keyHeld[slot];
      continue;
    }
    if (!pl.keyHeld[slot]) {
      pl.keyLatch[slot] = false;
      continue;
    }
    if (pl.keyLatch[slot]) continue;
    pl.keyLatch[slot] = true;
    AddPress(c, p, HeardAt(c, c.clock.chartTime), slot);  // no time of its own: the tick's
  }
  SortPresses(c, p);
}

void DrainDrumKeys(PlayContext& c) {
  c.downTimesDropped = true;
}

namespace {

// A practice pass's mean offset is made of player 1's presses that hit a note.
void TallyOffset(PlayContext& c, int p, int64_t offset) {
  if (p != 0 || !c.engine.practiceTally) return;
  c.engine.practiceTally->offsetSum += offset;
  ++c.engine.practiceTally->offsetCount;
}

// Press time minus note time.
int32_t OffsetOf(int64_t at, const Note& n) {
  return static_cast<int32_t>(std::clamp<int64_t>(at - n.timeMs, INT32_MIN, INT32_MAX));
}

// A press first tries the note under the cursor. True when the press was taken; judged holds
// its offset when it judged the note (a big note's first hand included: the judgement is its).
bool PressHitsNote(PlayContext& c, int p, int slot, int64_t at, Note& n, int32_t& cursor,
                   std::optional<int32_t>& judged) {
  PlayerState& pl = c.players[p];
  const Windows w = WindowsOf(pl);
  const bool autoplay = pl.autoplay != 0;
  const int64_t d = std::llabs(int64_t{n.timeMs} - at);
  const bool drum = c.charts.charts[p].gameType == 0;
  if (!(d < w.good / 2 || autoplay)) return false;
  if (SlotColour(slot) != KindColour(n.kind) || (drum && !IsHitKind(n.kind))) return false;
  if (!(n.state == kNotePending || WaitsForSecondHand(n.state))) return false;
  const int hand = slot % 2;
  if (!WaitsForSecondHand(n.state)) n.hitCount = 0;
  bool great = d <= w.great / 2 || autoplay;
  double factor = great ? 1.0 : GoodFactor(c, false);
  if (autoplay && AutoplayMisses(c)) {
    great = false;
    factor = GoodFactor(c, true);
  }
  const bool big = drum && IsBig(n.kind);
  const int32_t offset = OffsetOf(at, n);
  if (!big) {
    pl.judgementShown = static_cast<int16_t>(great ? 2 : 1);
    pl.lastJudgeTime = c.now;
    n.state = kNoteSettled;
    judged = offset;
    CreditNote(c, p, n, factor, great, 1, autoplay, false, offset);
    TallyOffset(c, p, at - n.timeMs);
    ++cursor;
    return true;
  }
  if (n.state == kNotePending) {
    n.state = static_cast<uint16_t>(kNoteBigFirstHand + 2 * static_cast<int>(factor) + hand);
    const int ticks =
        std::max(1, static_cast<int>(c.settings.framerate / 1000.0 * kBigCountdownMs));
    n.hitCount = static_cast<uint16_t>(std::max(1, static_cast<int>(ticks * c.settings.factor)));
    pl.judgementShown = static_cast<int16_t>(great ? 2 : 1);
    pl.lastJudgeTime = c.now - 1000;  // nothing shown until the note is settled
    pl.bigFirstHandOffset = offset;
    judged = offset;
    c.engine.bigSoundHand[p][hand] = true;
    return true;
  }
  const int firstHand = (n.state - kNoteBigFirstHand) % 2;
  if (n.hitCount == 0 || hand == firstHand) return true;
  n.hitCount = 0;
  pl.bigHit = {1, static_cast<int16_t>(hand)};
  if (n.state >= kNoteBigGreatFirstHand) {
    factor = 1.0;
    great = true;
  } else if (c.stableScoreMode) {
    factor = 0.33;
  }
  n.state = kNoteSettled;
  pl.judgementShown = static_cast<int16_t>(great ? 2 : 1);
  pl.lastJudgeTime = c.now;
  c.engine.bigSoundHand[p][hand] = true;
  CreditNote(c, p, n, factor, great, 2, autoplay, false, pl.bigFirstHandOffset);
  TallyOffset(c, p, at - n.timeMs);
  ++cursor;
  return true;
}

void BurstFor(PlayContext& c, int q, Note& roll, Note* end) {
  PlayerState& pl = c.players[q];
  roll.state = kNoteSettled;
  roll.hitCount = 0;
  if (end) end->state = kNoteSettled;
  pl.inRoll = 0;
  pl.inPotato = 0;
  const bool inTime = roll.kind == Balloon || c.clock.chartTime < roll.potatoMs;
  ScoreBalloonBurst(c, q, roll.kind, inTime);
}

// The other player's potato under way, if both are inside the same one.
void BurstOtherPlayer(PlayContext& c, int p) {
  const int q = 1 - p;
  if (c.settings.playerCount < 2 || !c.players[q].inPotato) return;
  PlayerState& other = c.players[q];
  const TrackRange r = TrackNotes(c.charts, q, CurrentTrack(other));
  const auto cur = static_cast<size_t>(other.noteCursor[CurrentTrack(other)]);
  if (cur <= r.first || cur > r.end) return;
  Note& roll = c.charts.noteTable[cur - 1];
  if (roll.kind != Potato || roll.state == kNoteSettled) return;
  BurstFor(c, q, roll, cur < r.end ? &c.charts.noteTable[cur] : nullptr);
}

// A press no note took goes to the roll, balloon or potato under way.
void PressHitsRoll(PlayContext& c, int p, int slot, int64_t at, const TrackRange& r,
                   size_t cursor) {
  PlayerState& pl = c.players[p];
  if (!pl.inRoll || cursor <= r.first || cursor > r.end) return;
  Note& roll = c.charts.noteTable[cursor - 1];
  if (at < int64_t{roll.timeMs} - WindowsOf(pl).great / 2 || roll.state == kNoteSettled) return;
  const double f = c.settings.factor;
  if (roll.kind == Roll || roll.kind == BigRoll) {
    ScoreRollHit(c, p, roll.kind);
    roll.hitCount = static_cast<uint16_t>(std::min<int>(roll.hitCount + 1, 65535));
    pl.rollHitsShown = roll.hitCount;
    if (c.now - pl.lastJudgeTime > 500 * f) {
      pl.judgementShown = 2;
      pl.lastJudgeTime = c.now;
    }
    if (c.now - pl.lastRollEffectTime > 75 * f) {
      pl.lastRollEffectTime = c.now;
      PushHitEffect(pl, c.now,
                    static_cast<uint16_t>((roll.kind == BigRoll ? 2 : 0) + SlotColour(slot)));
    }
    return;
  }
  if ((roll.kind != Balloon && roll.kind != Potato) || SlotColour(slot) != 0) return;
  if (roll.kind == Potato) {
    c.engine.sharedPotatoHits = std::max(0, c.engine.sharedPotatoHits - 1);
    roll.hitCount = static_cast<uint16_t>(c.engine.sharedPotatoHits);
  } else if (roll.hitCount > 0) {
    --roll.hitCount;
  }
  pl.rollHitsShown = static_cast<uint16_t>(std::min<int>(pl.rollHitsShown + 1, 65535));
  if (roll.hitCount > 0) {
    ScoreBalloonHit(c, p);
    return;
  }
  const bool bothInPotato = roll.kind == Potato && pl.inPotato;
  BurstFor(c, p, roll, cursor < r.end ? &c.charts.noteTable[cursor] : nullptr);
  if (bothInPotato) BurstOtherPlayer(c, p);
  c.sounds.Burst(roll.kind == Potato);
}

// The replay keeps, beside a press made by hand, the offset at which it judged its note.
void KeepOffsetForReplay(PlayContext& c, const TimedPress& press, std::optional<int32_t> judged) {
  auto& kept = c.engine.recordedPresses;
  if (!judged || press.recordIndex < 0 || static_cast<size_t>(press.recordIndex) >= kept.size())
    return;
  kept[static_cast<size_t>(press.recordIndex)].judged = true;
  kept[static_cast<size_t>(press.recordIndex)].offsetMs = *judged;
}

void HitSound(PlayContext& c, int p, int slot, bool rollNear) {
  PlayerState& pl = c.players[p];
  const int colour = SlotColour(slot);
  const int hand = slot % 2;
  bool& big = c.engine.bigSoundHand[p][hand];
  if (c.charts.charts[p].gameType == 0) {
    if (!(rollNear && colour == 0 && c.now - pl.lastHitSoundTime <= 30 * c.settings.factor)) {
      c.sounds.Hit(p, colour, big);
      pl.lastHitSoundTime = c.now;
    }
  }
  big = false;
  pl.lastDrumHitKind = static_cast<uint16_t>(rollNear ? 2 : colour);
  pl.lastDrumHitTime[slot] = c.now != 0 ? c.now : 1;
}

}  // namespace

void HandlePresses(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  const int t = CurrentTrack(pl);
  const TrackRange r = TrackNotes(c.charts, p, t);
  int32_t& cursor = pl.noteCursor[t];
  const Windows w = WindowsOf(pl);
  for (int i = 0; i < c.pressCount[p]; ++i) {
    const TimedPress press = c.presses[p][i];
    const int slot = press.slot;
    const int64_t at = press.chartTime;
    bool taken = false;
    std::optional<int32_t> judged;
    if (static_cast<size_t>(cursor) < r.end) {
      Note& n = c.charts.noteTable[cursor];
      taken = PressHitsNote(c, p, slot, at, n, cursor, judged);
      if (!taken && !pl.autoplay && n.state == kNotePending && IsHitKind(n.kind) &&
          SlotColour(slot) == KindColour(n.kind) &&
          std::llabs(int64_t{n.timeMs} - at) < w.bad / 2) {
        n.state = kNoteSettled;
        pl.judgementShown = 0;
        pl.lastJudgeTime = c.now;
        judged = OffsetOf(at, n);
        ScoreBadOrMiss(c, p, false, n.timeMs, *judged);
        taken = true;
      }
    }
    KeepOffsetForReplay(c, press, judged);
    const bool rollNear = pl.inRoll != 0;
    if (!taken) PressHitsRoll(c, p, slot, at, r, static_cast<size_t>(cursor));
    HitSound(c, p, slot, rollNear);
    if (pl.autoplay) pl.handToggle ^= 1;
  }
  c.pressCount[p] = 0;
}

namespace {

// Where the frame draws the player's notes now, measured along the scroll from the left: the
// renderer's formula at the drawn time (its video and audio offsets included). Mirror play only
// reflects the field, so a note that has not come in yet lies beyond the right edge either way.
struct DrawnField {
  const Chart& chart;
  FieldGeometry field;
  bool bm;
  int32_t t;  // the drawn time, frozen during a #DELAY when bm is on

  DrawnField(const PlayContext& c, int p)
      : chart(c.charts.charts[p]),
        field(c.settings.fields[p]),
        bm(BmScrolling(chart, c.players[p].scrollOption, c.players[p].playOption)),
        t(SaturateToClock(int64_t{c.clock.chartTime} + c.settings.videoOffsetMs -
                          c.settings.audioOffsetMs)) {
    if (bm) t = FrozenTime(chart, t);
  }
  int32_t NoteX(int track, const Note& n) const {
    const double s = ScrollFactorAt(chart, track, n.timeMs);
    return field.judgeX + ScrollDistance(chart, t, n.timeMs, s, field.laneWidth, bm, Target::Note);
  }
};

}  // namespace

void FailureCleanup(PlayContext& c, int p) {
  PlayerState& pl = c.players[p];
  if (!pl.failureCleanup || !c.Playing()) return;
  constexpr int32_t kOffFrame = 512 + 24;
  const Chart& chart = c.charts.charts[p];
  const DrawnField drawn(c, p);
  for (int t = 0; t < chart.trackCount && t < kMaxTracks; ++t) {
    const TrackRange r = TrackNotes(c.charts, p, t);
    for (size_t i = r.first; i < r.end; ++i) {
      Note& n = c.charts.noteTable[i];
      if (n.state == kNoteSettled || n.state == kNoteMissed) continue;
      // Past the frame's right edge, or too far ahead to be worth placing (a field too narrow
      // to reach the edge).
      if (drawn.NoteX(t, n) >= kOffFrame || int64_t{n.timeMs} - c.clock.chartTime > 3000)
        n.state = kNoteSettled;
    }
  }
}

void TrackGogo(PlayContext& c, int p, bool recompute) {
  PlayerState& pl = c.players[p];
  const Chart& chart = c.charts.charts[p];
  const int32_t now = c.clock.chartTime;
  for (int t = 0; t < kMaxTracks; ++t) {
    if (recompute) {
      pl.gogo[t] = InGogoSpan(chart, t, now) ? 1 : 0;
      pl.gogoIndex[t] = 0;
      continue;
    }
    const size_t first = std::min<size_t>(chart.gogoFirst[t], chart.gogoSpans.size());
    const size_t count = std::min<size_t>(chart.gogoCount[t], chart.gogoSpans.size() - first);
    uint16_t& index = pl.gogoIndex[t];
    while (index < count && now >= chart.gogoSpans[first + index].endMs) ++index;
    pl.gogo[t] = index < count && now >= chart.gogoSpans[first + index].startMs ? 1 : 0;
  }
}

}  // namespace kb
