#include "play/play_tick.h"

#include <algorithm>
#include <string>

#include "chart/song_entry.h"
#include "play/branch_play.h"
#include "play/judgement.h"
#include "play/play_options.h"
#include "play/scoring.h"

namespace kb {
namespace {

bool HasNotes(const PlayContext& c) {
  for (int p = 0; p < c.settings.playerCount; ++p)
    for (int t = 0; t < c.charts.charts[p].trackCount && t < kMaxTracks; ++t)
      if (c.charts.charts[p].lastNote[t] != 65535) return true;
  return false;
}

void ClearGogo(PlayerState& pl) {
  pl.gogo = {};
  pl.gogoIndex = {};
}

// The song's end asked for the records: gogo off, then player 1's marks and best score.
void SettleRecords(PlayContext& c) {
  for (int p = 0; p < c.settings.playerCount; ++p) ClearGogo(c.players[p]);
  if (!c.stageSong) return;
  RecordedPlay play = c.recordedPlay;
  play.onePlayer = c.settings.playerCount == 1;
  play.stableScoreMode = c.stableScoreMode;
  const uint16_t option = c.players[0].playOption;
  play.oneColourOption = option == 256 || option == 512;
  std::string lostFile;
  RecordHighScore(*c.stageSong, c.players[0], play, &lostFile);
  if (!lostFile.empty()) AddLossNotice(c.engine.notice, LostRecord::BestScore, lostFile);
}

void ApplySongEnd(PlayContext& c, const SongEndActions& act) {
  // The additions first, so that records settled in the same tick hold the final score.
  if (act.addPendingScores)
    for (int p = 0; p < c.settings.playerCount; ++p) ApplyPendingAdditions(c, p, true);
  if (act.settleRecords) SettleRecords(c);
  if (act.showResultScreen) {
    for (int p = 0; p < c.settings.playerCount; ++p) c.players[p].judgementShown = 2;
    PlayerState& p1 = c.players[0];
    if (p1.badCount == 0 && p1.greatCount + p1.goodCount > 0) p1.fullCombo = 1;
  }
  if (act.nextCourseSong) {
    for (int p = 0; p < c.settings.playerCount; ++p) {
      c.players[p].courseScore = c.players[p].score;
      c.players[p].courseCombo = c.players[p].combo;
    }
  }
}

// Keys of the whole game, on the ready screen, during play and on the result: the function
// keys, Q, the autoplay level, then the branch arrows.
void GlobalKeys(PlayContext& c) {
  FunctionKeys(c);
  QKey(c);
  AutoLevelKeys(c);
  BranchArrowKeys(c);
}

void FirstTick(PlayContext& c, ClockAudio& audio) {
  c.clock.firstTick = 0;
  ApplyGJudgeAtFirstTick(c);
  for (int p = 0; p < c.settings.playerCount; ++p)
    MarkSectionsAtPlayStart(c, p, c.clock.playStartMeasure);
  FirstTickOptions(c);
  DrainDrumKeys(c);
  if (audio.streamed) StartStreamingAtFirstTick(c.clock, audio);
}

}  // namespace

void PlayerTick(PlayContext& c, int p, const TickStage& stage) {
  FailureCleanup(c, p);
  ApplyPendingAdditions(c, p, false);
  TrackBranches(c, p);
  if (c.Playing() && !c.clock.musicFinished) {
    // The keys are read first so that settling can stop at the earliest press: a press made
    // before the tick is judged against the notes as they stood at its own moment.
    ReadDrumKeys(c, p);
    int32_t settleAt = c.clock.chartTime;
    if (c.pressCount[p] > 0) settleAt = std::min(settleAt, c.presses[p][0].chartTime);
    SettleNotesAt(c, p, settleAt);
    SynthesizeAutoplay(c, p);
    HandlePresses(c, p);
  } else if (stage.stageStatus == kStageMusicReady && !c.Playing()) {
    ReadyScreenInput(c, p);
  }
  UpdateClearState(c.players[p]);
  AfterNotes(c, p);
}

void ResetPlayersForStage(PlayContext& c, bool courseContinues) {
  for (int p = 0; p < kMaxPlayers; ++p) {
    PlayerState& pl = c.players[p];
    pl.gauge = 0;
    for (auto& s : pl.stats) s.weightedHitNotes = std::max<uint16_t>(s.weightedHitNotes, 1);
    pl.fullCombo = 0;
    pl.failedFlag = 0;
    pl.failureCleanup = 0;
    pl.failedAt = 0;
    pl.clearState = 0;
    pl.currentTrack = pl.targetTrack = pl.previousTrack = pl.shownTrack = 0;
    pl.branchHold = 0;
    pl.branchStepTime = pl.branchChangeTime = 0;
    pl.sectionIndex = pl.resetIndex = 0;
    pl.inRoll = pl.inPotato = 0;
    ClearGogo(pl);
    // The calls' table belongs to the sound set, which a stage may release and load anew; the
    // play that begins points it at the set in use.
    pl.comboVoiceTable = {};
    pl.comboVoiceIndex = 0;
    if (!courseContinues) {
      pl.greatCount = pl.goodCount = pl.badCount = 0;
      pl.timing = {};
      pl.rollTotal = 0;
      pl.maxCombo = 0;
      pl.life = pl.lifeStart = 0;
    }
  }
  c.engine.dancerLevel = c.engine.dancerLevelShown = 0;
}

void PreparePlayersForReady(PlayContext& c, bool courseContinues) {
  for (int p = 0; p < kMaxPlayers; ++p) {
    PlayerState& pl = c.players[p];
    pl.score = courseContinues ? pl.courseScore : 0;
    pl.combo = courseContinues ? pl.courseCombo : 0;
    pl.pendingAdd = {};
  }
}

void BeginPlayState(PlayContext& c, int32_t startMeasure) {
  const bool courseContinues = c.settings.courseMode && c.settings.courseSongIndex > 0;
  for (int p = 0; p < kMaxPlayers; ++p) {
    PlayerState& pl = c.players[p];
    for (int t = 0; t < kMaxTracks; ++t) pl.noteCursor[t] = c.charts.charts[p].firstNote[t];
    pl.pendingAdd = {};
    pl.digitChangeTimes = {};
    pl.hitEffects = {};
    pl.drumFlashes = {};
    pl.hitTicks = {};
    pl.lastDrumHitTime = {};
    pl.comboMilestone = 0;
    pl.milestoneFlag = 0;
    pl.comboVoiceIndex = 0;
    pl.sectionRolls = pl.accuracyPoints = pl.accuracyMax = 0;
    pl.judgementShown = 0;
    pl.lastJudgeTime = 0;
    pl.handToggle = 0;
    pl.inRoll = pl.inPotato = 0;
    pl.bigHit = {};
    pl.autoRollNextHit = 0;
    pl.rollHitsShown = 0;
    if (!courseContinues || pl.lifeStart == 0) {
      pl.lifeStart = pl.gaugeMode == 1 || pl.gaugeMode == 2 ? 10000 : pl.lifeCount;
      pl.life = pl.lifeStart;
    }
  }
  c.engine.sharedPotatoHits = 0;
  c.engine.bigSoundHand = {};
  c.engine.recordedPresses.clear();
  c.engine.recordedPresses.reserve(kRecordedPressLimit);
  c.engine.notice = {};
  c.players[0].countsForRecords = c.players[0].autoplay == 0 && startMeasure == -1 ? 1 : 0;
}

void PrepareLeaving(PlayContext& c) {
  for (PlayerState& pl : c.players) pl.handToggle = 0;
  c.clock.measureCursor = 0;
}

void ClearPlayForNextStage(PlayContext& c) {
  PlayerState& p1 = c.players[0];
  p1.currentTrack = p1.targetTrack = p1.previousTrack = p1.shownTrack = 0;
  p1.branchHold = 0;
  p1.inRoll = p1.inPotato = 0;
  p1.failedAt = 0;
  p1.clearState = 0;
  for (PlayerState& pl : c.players) ClearGogo(pl);
  c.engine.dancerLevel = c.engine.dancerLevelShown = 0;
  c.engine.manualChoice = 0;
  const auto& saved = c.engine.savedWindows;
  if (saved[0] + saved[1] + saved[2] != 0) {
    for (int p = 0; p < kMaxPlayers; ++p)
      if (c.charts.charts[p].gameType == 0) c.players[p].judgeWindows = saved;
  }
  c.clock.stageBaseTime = 0;
}

SongEndActions RunPlayTick(PlayContext& c, ClockAudio& audio, const TickStage& stage) {
  if (c.KeysAct()) GlobalKeys(c);
  SongEndActions act;
  const std::vector<int32_t>& measures = c.charts.measureStartTimes;
  // A course with no measures (no block for it) still runs its clock, so its song ends and
  // the stage goes on instead of waiting at the pre-roll.
  if (c.Playing()) {
    if (c.clock.firstTick) FirstTick(c, audio);
    AdvancePlayClock(c.clock, audio, c.now, c.settings.factor, measures);
    SongEndInputs in;
    in.failedAt = c.players[0].failedAt;
    in.showResult = stage.showResult;
    in.courseMode = c.settings.courseMode;
    in.courseSongCount = stage.courseSongCount;
    in.wipeOpening = stage.wipeOpening;
    int16_t ignoredIndex = 0;
    int16_t& index = stage.courseSongIndex ? *stage.courseSongIndex : ignoredIndex;
    act = CheckSongEnd(c.clock, audio, c.now, c.settings.factor, measures, in, index);
    ApplySongEnd(c, act);
    if (!c.clock.musicFinished)
      for (int p = 0; p < c.settings.playerCount; ++p) TrackGogo(c, p, false);
  } else if (!measures.empty()) {
    RecomputeCursors(c.clock, measures);
    for (int p = 0; p < c.settings.playerCount; ++p) TrackGogo(c, p, true);
  }
  if (HasNotes(c) && stage.stageStatus != kStageDecoding) {
    StampFailure(c);
    for (int p = 0; p < c.settings.playerCount; ++p) PlayerTick(c, p, stage);
  }
  if (c.settings.playerCount == 1 && c.settings.windowmode == 2)
    UpdateDancerLevel(c, stage.dancerIntervalBeats);
  return act;
}

}  // namespace kb
