// A hand-made chart and a play context on the fake platform, for driving the engine tick by
// tick: the test sets the chart time, the keys and the clock, the engine does the rest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "platform/fake/fake_platform.h"
#include "play/judgement.h"
#include "play/play_engine.h"
#include "play/play_tick.h"
#include "play/scoring.h"

namespace kb::test {

struct SoundLog : PlaySounds {
  struct HitRecord {
    int player, colour;
    bool big;
  };
  std::vector<HitRecord> hits;
  std::vector<bool> bursts;  // potato?
  std::vector<int> comboCalls;
  int fullComboCalls = 0;
  void Hit(int player, int colour, bool big) override { hits.push_back({player, colour, big}); }
  void Burst(bool potato) override { bursts.push_back(potato); }
  void ComboCall(int, int combo) override { comboCalls.push_back(combo); }
  void FullComboCall(int) override { ++fullComboCalls; }
};

inline Note MakeNote(int32_t time, uint16_t kind, uint16_t hitCount = 0, int32_t potatoMs = 0) {
  Note n;
  n.timeMs = time;
  n.kind = kind;
  n.hitCount = hitCount;
  n.potatoMs = potatoMs;
  return n;
}

struct Engine {
  FakePlatform platform;
  SoundLog sounds;
  PlayEngineState engine;
  PlayClock clock;
  ChartSet charts;
  std::array<PlayerState, kMaxPlayers> players{};
  KeyAssignment keys;
  bool stable = false;
  KeyFrame input;
  Random15Generator random;
  PlayContext ctx{random,   sounds, engine, clock,          charts,
                  players,  keys,   input,  PlaySettings{}, stable};
  std::array<std::vector<JudgementRecord>, kMaxPlayers> log;
  uint32_t base = 100000;  // timer value at chart time 0

  Engine() {
    engine.judgementLog = {&log[0], &log[1]};
    clock.stageBaseTime = base;
    clock.playPhase = 1;
    clock.musicStarted = 1;
    charts.measureStartTimes = {0, 2000, 4000, 6000, 8000, 10000, 60000};
    for (auto& pl : players) {
      pl.judgeWindows = {50, 100, 200};
      pl.scoreMode = 1;
      pl.scoreInit = 1000;
      pl.scoreDiff = 0;
      for (auto& s : pl.stats) s.weightedHitNotes = 100;
    }
    SetTracks({{}}, {});
  }

  // Player 1's tracks (one to three) and, when given, player 2's single track.
  void SetTracks(const std::vector<std::vector<Note>>& p1Tracks, const std::vector<Note>& p2,
                 int playerCount = 1) {
    charts.noteTable.clear();
    ctx.settings.playerCount = playerCount;
    charts.playerCount = playerCount;
    AddPlayer(0, p1Tracks);
    AddPlayer(1, playerCount == 2 ? std::vector<std::vector<Note>>{p2}
                                  : std::vector<std::vector<Note>>{{}});
    charts.noteTable.push_back(Note{});
    for (int p = 0; p < kMaxPlayers; ++p)
      for (int t = 0; t < kMaxTracks; ++t) players[p].noteCursor[t] = charts.charts[p].firstNote[t];
  }

  void AddPlayer(int p, const std::vector<std::vector<Note>>& tracks) {
    Chart& chart = charts.charts[p];
    chart.trackCount = static_cast<int32_t>(std::max<size_t>(1, tracks.size()));
    for (int t = 0; t < kMaxTracks; ++t) {
      const std::vector<Note> notes =
          t < static_cast<int>(tracks.size()) ? tracks[t] : std::vector<Note>{};
      chart.firstNote[t] = static_cast<uint16_t>(charts.noteTable.size());
      for (const Note& n : notes) charts.noteTable.push_back(n);
      Note spare;
      spare.state = 1;
      charts.noteTable.push_back(spare);
      chart.noteCount[t] = static_cast<uint16_t>(notes.size() + 1);
      chart.lastNote[t] = notes.empty() ? 65535 : static_cast<uint16_t>(notes.size() - 1);
    }
  }

  Note& NoteOf(int p, int t, size_t i) {
    return charts.noteTable[charts.charts[p].firstNote[t] + i];
  }

  // The keyboard as a tick's owner reads it, for the engine's next step.
  void ReadKeys() { platform.ReadKeyFrame(input); }

  // Moves both clocks to chart time `at`, reads the keys and runs every player's part of the
  // tick.
  void TickAt(int32_t at) {
    clock.chartTime = at;
    platform.now = base + static_cast<uint32_t>(at);
    ctx.now = platform.now;
    ReadKeys();
    TickStage stage;
    StampFailure(ctx);
    for (int p = 0; p < ctx.settings.playerCount; ++p) PlayerTick(ctx, p, stage);
    ctx.downTimesDropped = false;  // a context lasts one tick in the game
  }
  // Ticks from `from` to `to` at the frame rate's step.
  void RunUntil(int32_t from, int32_t to, int32_t step) {
    for (int32_t t = from; t <= to; t += step) TickAt(t);
  }
  int DonKey(int p, int hand) const {
    return p == 0 ? (hand ? keys.R_DongP1 : keys.L_DongP1) : (hand ? keys.R_DongP2 : keys.L_DongP2);
  }
  int KaKey(int p, int hand) const {
    return p == 0 ? (hand ? keys.R_KaP1 : keys.L_KaP1) : (hand ? keys.R_KaP2 : keys.L_KaP2);
  }
  // A key tapped (down and up) at chart time `at`, then the tick at that time.
  void TapAndTick(int key, int32_t at) {
    platform.now = base + static_cast<uint32_t>(at);
    platform.TapKey(key);
    TickAt(at);
  }
  void FlushScore() {
    for (int p = 0; p < kMaxPlayers; ++p) ApplyPendingAdditions(ctx, p, true);
  }
};

}  // namespace kb::test
