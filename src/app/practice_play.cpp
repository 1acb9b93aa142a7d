#include "app/practice_play.h"

#include <algorithm>

#include "play/clock_link.h"

namespace kb {
namespace {

double TempoOf(int speedPercent) {
  return speedPercent / 100.0;
}

// The clock runs at the practice speed: a note at chart time t is judged at real time t / s.
void SetSpeed(GameState& game, MusicServices& music, int speedPercent, int32_t keepMs) {
  PracticeRun& run = game.practiceRun;
  // Back at 100 % after a slower pass the music is the source again, unstretched.
  const bool stretch = speedPercent != 100 || run.speedPercent != 100;
  if (stretch && !music.StretchMusic(game, TempoOf(speedPercent), keepMs))
    speedPercent = 100;  // music that cannot be stretched plays at its own speed
  run.speedPercent = speedPercent;
  game.settings.options.playSpeedFactor = run.stageFactor / TempoOf(speedPercent);
  game.clock.musicLength = static_cast<int32_t>(run.stageMusicLength / TempoOf(speedPercent));
}

// Each pass starts with the counts, the gauge and the score of a fresh play.
void ResetPlayerForPass(PlayerState& pl) {
  pl.greatCount = pl.goodCount = pl.badCount = 0;
  pl.rollTotal = pl.maxCombo = 0;
  pl.combo = pl.score = 0;
  pl.pendingAdd = {};
  pl.gauge = 0;
  pl.life = pl.lifeStart;
  pl.failedFlag = pl.failureCleanup = 0;
  pl.failedAt = 0;
  pl.clearState = 0;
  pl.fullCombo = 0;
  pl.inRoll = pl.inPotato = 0;
  pl.sectionRolls = pl.accuracyPoints = pl.accuracyMax = 0;
  pl.gogo = {};
  pl.gogoIndex = {};
  pl.judgementShown = 0;
}

void RewindNotes(GameState& game) {
  const PracticeRun& run = game.practiceRun;
  RestoreLoopNotes(game.charts.noteTable, run.notesAtStart, run.span);
  for (int p = 0; p < kMaxPlayers; ++p) {
    const Chart& chart = game.charts.charts[p];
    for (int t = 0; t < kMaxTracks; ++t) {
      const size_t count = chart.lastNote[t] == 65535 ? 0 : size_t{chart.lastNote[t]} + 1;
      game.players[p].noteCursor[t] =
          FirstNoteFrom(game.charts.noteTable, chart.firstNote[t], count, run.span.leadInMs);
    }
    ResetPlayerForPass(game.players[p]);
  }
  game.engine.sharedPotatoHits = 0;
}

// Music, clock and notes back at the lead-in together.
void JumpToLeadIn(GameState& game, MusicServices& music, uint32_t now) {
  PlayClock& clock = game.clock;
  music.StopMusicForJump(game);
  RewindNotes(game);
  clock.chartTime = game.practiceRun.span.leadInMs;
  RecomputeCursors(clock, game.charts.measureStartTimes);
  PreparePlayClock(clock, now, game.settings.options.playSpeedFactor);
  clock.firstTick = 0;  // the play's first-tick steps are not repeated
  ClockAudio& audio = game.audioLink.clockAudio;
  game.audioLink.inputs.factor = game.settings.options.playSpeedFactor;
  game.audioLink.inputs.streamTempo = TempoOf(game.practiceRun.speedPercent);
  audio.fallbackLengthMs = ChartLengthMs(game.audioLink.inputs);
  if (audio.streamed) StartStreamingAtFirstTick(clock, audio);
}

// Real ms of music a loop needs from the play's start: up to B and a measure's worth after.
int32_t LoopKeepMs(const GameState& game) {
  const PracticeRun& run = game.practiceRun;
  if (!run.looping) return -1;
  // The buffer was cut at the play's start; a play from the beginning keeps the song from its
  // first sample, which may come before the play's start.
  const int64_t musicStart = int64_t{game.charts.charts[0].offsetMs} + game.clock.timingAdjust;
  const int64_t bufferStart = game.stage.startMeasure < 0
                                  ? std::min<int64_t>(game.clock.playStartTime, musicStart)
                                  : game.clock.playStartTime;
  const int64_t song = int64_t{run.span.bMs} - bufferStart + 4000;
  return static_cast<int32_t>(std::max<int64_t>(0, song) * run.stageFactor);
}

}  // namespace

void PracticeReadyKeys(GameState& game) {
  StepPractice(game.practice, PracticeKeysOf(game.input), game.stage.startMeasure,
               static_cast<int32_t>(game.charts.measureStartTimes.size()));
}

void PracticeStartPoint(GameState& game) {
  const PracticeSettings& s = game.practice;
  if (!s.on || !LoopSet(s)) return;
  game.stage.startMeasure = LoopSpanOf(s, game.charts.measureStartTimes).startMeasure;
}

void PreparePracticePlay(GameState& game, MusicServices& music) {
  PracticeRun& run = game.practiceRun;
  run = {};
  game.engine.practiceTally = nullptr;
  if (!game.practice.on || game.course.courseMode) return;
  run.active = true;
  run.stageFactor = game.settings.options.playSpeedFactor;
  run.stageMusicLength = game.clock.musicLength;
  run.looping = LoopSet(game.practice) && !game.charts.measureStartTimes.empty();
  if (run.looping) {
    run.span = LoopSpanOf(game.practice, game.charts.measureStartTimes);
    // A start the stage moved to the beginning (before the music) is the lead-in.
    const int32_t sm = game.stage.startMeasure;
    run.span.leadInMs = sm < 0 ? game.charts.measureStartTimes[0] - 2000
                               : game.charts.measureStartTimes[static_cast<size_t>(sm)];
    TakeOutNotesAfterLoop(game.charts.noteTable, run.span);
    run.notesAtStart = game.charts.noteTable;
  }
  // The clock's start time is set by BeginPlay, after this: the cut is made from the start
  // point the stage chose.
  game.clock.playStartTime =
      PlayStartTimeFor(game.stage.startMeasure, game.charts.measureStartTimes);
  SetSpeed(game, music, game.practice.speedPercent, LoopKeepMs(game));
  run.nextSpeedPercent = run.speedPercent;
  run.inSection = !run.looping;
  game.engine.practiceTally = run.inSection ? &run.current : nullptr;
}

void PracticeTick(GameState& game, MusicServices& music, uint32_t now) {
  PracticeRun& run = game.practiceRun;
  if (!run.active) return;
  PlayerState& p1 = game.players[0];
  p1.countsForRecords = 0;  // also after autoplay is turned off
  if (game.stage.stageStatus != kStagePlaying || game.clock.stageBaseTime == 0) return;
  // The section begins half a Bad window before A, where A's first note can first be hit.
  if (!run.inSection && game.clock.chartTime + p1.judgeWindows[2] / 2 >= run.span.aMs) {
    run.inSection = true;
    run.greatBase = p1.greatCount;
    run.goodBase = p1.goodCount;
    run.badBase = p1.badCount;
    game.engine.practiceTally = &run.current;
  }
  if (!run.inSection) return;
  run.current.great = static_cast<uint16_t>(p1.greatCount - run.greatBase);
  run.current.good = static_cast<uint16_t>(p1.goodCount - run.goodBase);
  run.current.bad = static_cast<uint16_t>(p1.badCount - run.badBase);
  if (!PassEnds(game.practice, run, game.clock.chartTime)) return;
  const PassTally& pass = FinishPass(run, now);
  if (game.practice.speedTrainer) {
    const int next = TrainerSpeed(run.speedPercent, pass);
    if (next != run.speedPercent) {
      music.StopMusicForJump(game);
      SetSpeed(game, music, next, LoopKeepMs(game));
    }
  }
  run.nextSpeedPercent = run.speedPercent;
  run.inSection = false;
  game.engine.practiceTally = nullptr;
  JumpToLeadIn(game, music, now);
}

void EndPracticePlay(GameState& game) {
  if (!game.practiceRun.active) return;
  game.practiceRun.active = false;
  game.engine.practiceTally = nullptr;
  game.settings.options.playSpeedFactor = game.practiceRun.stageFactor;
  // A practice play leaves no replay: a loop's presses repeat the same chart times, and a
  // slowed play is not the song as it is played.
  game.engine.recordedPresses.clear();
}

}  // namespace kb
