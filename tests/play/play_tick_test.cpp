// The whole tick at the song's end: records written, pending additions settled, the course
// moving on with score and combo, a failed play ending early; and the resets around a play.
#include "play/play_tick.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "chart/song_entry.h"
#include "engine_fixture.h"
#include "play/high_score.h"

namespace kb {
namespace {

using test::Engine;
using test::MakeNote;

std::string TempChartPath(const std::string& name) {
  static int counter = 0;
  const auto folder = std::filesystem::path(testing::TempDir()) /
                      ("kb_tick_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

struct EndOfSong : Engine {
  ClockAudio audio;
  TickStage stage;
  SongEntry song;
  int16_t courseIndex = 0;

  EndOfSong() {
    SetTracks({{MakeNote(1000, Don), MakeNote(1500, Ka)}}, {});
    charts.charts[0].course = 3;
    stage.showResult = 1;
    stage.courseSongIndex = &courseIndex;
    song.kind = kEntryChart;
    song.path = TempChartPath("song.kba");
    ctx.stageSong = &song;
    ctx.recordedPlay.course = 3;
    clock.musicLength = 3000;
    platform.now = base;  // chart time 0 on the timer
  }
  // Ticks at 8 ms on the timer (the clock follows it: no device) until the result settles.
  void PlayToTheEnd() {
    for (int i = 0; i < 2000 && clock.playPhase < 3; ++i) {
      platform.now += 8;
      ctx.now = platform.TimeGetTime();
      RunPlayTick(ctx, audio, stage);
      if (clock.chartTime >= 3000) clock.musicFinished = 1;
    }
  }
};

TEST(PlayTickEnd, APlayedSongSettlesAndWritesPlayerOnesRecords) {
  EndOfSong e;
  e.players[0].countsForRecords = 1;
  e.PlayToTheEnd();
  ASSERT_EQ(e.clock.playPhase, 3);
  const PlayerState& p1 = e.players[0];
  EXPECT_EQ(p1.badCount, 2);  // nothing was pressed
  EXPECT_EQ(p1.score, 0);
  // A mark of 1 (played) with no best score: the file holds no record for it.
  EXPECT_EQ(e.song.highScoreMark[3], 1);

  EndOfSong good;
  good.players[0].countsForRecords = 1;
  good.players[0].autoplay = 0;
  good.platform.now = good.base + 1000;
  good.platform.TapKey(good.DonKey(0, 0));
  good.TickAt(1000);
  good.platform.now = good.base + 1500;
  good.platform.TapKey(good.KaKey(0, 1));
  good.TickAt(1500);
  good.PlayToTheEnd();
  EXPECT_EQ(good.players[0].score, 2000);  // the pending additions were applied at the end
  EXPECT_EQ(good.players[0].fullCombo, 1);
  const HighScoreTable table = ReadHighScoreFile(HighScorePath(good.song.path));
  EXPECT_EQ(table.highScore[3], 2000u);
  EXPECT_EQ(table.highScoreCounts[3], (std::array<uint16_t, 4>{2, 0, 0, 0}));
  EXPECT_EQ(table.highScoreMark[3], 4);  // full combo
}

TEST(PlayTickEnd, APlayThatDoesNotCountLeavesTheFileAlone) {
  EndOfSong e;
  e.players[0].countsForRecords = 0;
  e.players[0].autoplay = 1;
  e.PlayToTheEnd();
  EXPECT_EQ(e.players[0].greatCount, 2);
  EXPECT_FALSE(std::filesystem::exists(HighScorePath(e.song.path)));
  EXPECT_EQ(e.song.highScore[3], 0u);
}

TEST(PlayTickEnd, ACourseMovesOnWithScoreAndCombo) {
  EndOfSong e;
  e.ctx.settings.courseMode = true;
  e.stage.courseSongCount = 3;
  e.players[0].autoplay = 1;
  e.PlayToTheEnd();
  EXPECT_EQ(e.courseIndex, 1);
  EXPECT_EQ(e.players[0].courseScore, 2000);
  EXPECT_EQ(e.players[0].courseCombo, 2);
  // The next song's ready screen starts from them; a fresh stage from 0.
  e.ctx.settings.courseSongIndex = 1;
  ResetPlayersForStage(e.ctx, true);
  PreparePlayersForReady(e.ctx, true);
  EXPECT_EQ(e.players[0].score, 2000);
  EXPECT_EQ(e.players[0].combo, 2);
  EXPECT_EQ(e.players[0].greatCount, 2);  // kept over the course
  ResetPlayersForStage(e.ctx, false);
  PreparePlayersForReady(e.ctx, false);
  EXPECT_EQ(e.players[0].score, 0);
  EXPECT_EQ(e.players[0].greatCount, 0);
}

TEST(PlayTickEnd, ANewStageLetsGoOfTheOldSoundSetsCallTable) {
  Engine e;
  std::vector<uint16_t> calls = {50, 100};
  e.players[0].comboVoiceTable = calls;
  e.players[0].comboVoiceIndex = 1;
  ResetPlayersForStage(e.ctx, true);
  calls.clear();  // the sound set is released: the table must not be read any more
  calls.shrink_to_fit();
  EXPECT_TRUE(e.players[0].comboVoiceTable.empty());
  EXPECT_EQ(e.players[0].comboVoiceIndex, 0);
  e.players[0].combo = 50;
  AfterNotes(e.ctx, 0);
  EXPECT_TRUE(e.sounds.comboCalls.empty());
}

TEST(PlayTickEnd, RunningOutOfLifeEndsThePlaySoon) {
  EndOfSong e;
  e.SetTracks(
      {{MakeNote(1000, Don), MakeNote(1100, Don), MakeNote(1200, Don), MakeNote(30000, Don)}}, {});
  e.clock.musicLength = 40000;
  e.players[0].gaugeMode = 1;
  BeginPlayState(e.ctx, -1);
  EXPECT_EQ(e.players[0].life, 10000);
  e.players[0].life = 1000;  // two misses to go
  e.PlayToTheEnd();
  EXPECT_EQ(e.players[0].failedFlag, 1);
  EXPECT_NE(e.players[0].failedAt, 0u);
  EXPECT_EQ(e.clock.playPhase, 3);
  EXPECT_LT(e.clock.chartTime, 5000);     // ended a second after failing, not at the song's end
  EXPECT_EQ(e.NoteOf(0, 0, 3).state, 1);  // notes not yet in view are cleared
}

TEST(PlayTickEnd, BeginPlayResetsThePlayButKeepsTheCourse) {
  Engine e;
  e.players[0].pendingAdd.time[3] = 5;
  e.players[0].accuracyMax = 9;
  e.players[0].lifeCount = 5;
  e.players[0].noteCursor[0] = 7;
  e.engine.sharedPotatoHits = 4;
  BeginPlayState(e.ctx, -1);
  EXPECT_EQ(e.players[0].pendingAdd.time[3], 0u);
  EXPECT_EQ(e.players[0].accuracyMax, 0);
  EXPECT_EQ(e.players[0].life, 5);
  EXPECT_EQ(e.players[0].noteCursor[0], e.charts.charts[0].firstNote[0]);
  EXPECT_EQ(e.engine.sharedPotatoHits, 0);
  EXPECT_EQ(e.players[0].countsForRecords, 1);
  e.players[0].autoplay = 1;
  BeginPlayState(e.ctx, -1);
  EXPECT_EQ(e.players[0].countsForRecords, 0);
  e.players[0].autoplay = 0;
  BeginPlayState(e.ctx, 3);  // a moved start point never counts
  EXPECT_EQ(e.players[0].countsForRecords, 0);
}

}  // namespace
}  // namespace kb

namespace kb {
namespace {

TEST(PlayTickLeaving, TheNextStageStartsFromAClearedPlay) {
  Engine e;
  e.players[0].currentTrack = e.players[0].shownTrack = 2;
  e.players[0].branchHold = 1;
  e.players[0].failedAt = 77;
  e.players[0].gogo = {1, 1, 1};
  e.players[0].handToggle = e.players[1].handToggle = 1;
  e.clock.measureCursor = 9;
  e.engine.savedWindows = {50, 100, 200};
  e.engine.gJudgeMode = 2;
  e.players[0].judgeWindows = e.players[1].judgeWindows = {20, 22, 200};
  PrepareLeaving(e.ctx);
  EXPECT_EQ(e.players[1].handToggle, 0);
  EXPECT_EQ(e.clock.measureCursor, 0);
  ClearPlayForNextStage(e.ctx);
  EXPECT_EQ(e.players[0].currentTrack, 0);
  EXPECT_EQ(e.players[0].shownTrack, 0);
  EXPECT_EQ(e.players[0].branchHold, 0);
  EXPECT_EQ(e.players[0].failedAt, 0u);
  EXPECT_EQ(e.players[0].gogo, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(e.clock.stageBaseTime, 0u);
  EXPECT_EQ(e.players[1].judgeWindows, (std::array<uint16_t, 3>{50, 100, 200}));
}

// The keys of the whole game act in every tick, before play, during it and once the song is
// over, and only while keys act (the window active, or KeyAction): F1 turns autoplay on, the
// arrows move its level, Q asks for the chart again.
TEST(PlayTickKeys, TheWholeGamesKeysActInEveryTick) {
  struct Case {
    const char* name;
    uint32_t stageBaseTime;  // 0 before play
    int16_t playPhase;
    bool windowActive;
    int key;
    bool retry;
    int16_t autoplayOn;  // after the press, from off
    int32_t autoLevel;   // after the press, from 50 with autoplay on
  } cases[] = {
      {"F1 on the ready screen", 0, 0, true, vk::F1, false, 1, 50},
      {"F1 during play", 100000, 1, true, vk::F1, false, 1, 50},
      {"Right on the ready screen", 0, 0, true, vk::Right, false, 0, 55},
      {"Left during play", 100000, 1, true, vk::Left, false, 0, 45},
      {"Q during play", 100000, 1, true, 'Q', true, 0, 50},
      {"Q on the result", 100000, 3, true, 'Q', true, 0, 50},
      {"Q in an inactive window", 100000, 1, false, 'Q', false, 0, 50},
      {"F1 in an inactive window", 0, 0, false, vk::F1, false, 0, 50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engine e;
    e.clock.stageBaseTime = k.stageBaseTime;
    e.clock.playPhase = k.playPhase;
    e.clock.musicFinished = k.playPhase >= 2;
    e.ctx.windowActive = k.windowActive;
    e.engine.autoLevel = 50;
    const bool arrow = k.key == vk::Left || k.key == vk::Right;
    e.engine.autoplayOn = arrow ? 1 : 0;
    e.engine.arrowLatch = {0, 0, 0, 0};
    ClockAudio audio;
    TickStage stage;
    e.platform.SetKeyDown(k.key, true);
    e.ReadKeys();
    e.ctx.now = e.platform.TimeGetTime();
    RunPlayTick(e.ctx, audio, stage);
    EXPECT_EQ(e.ctx.requests.retry, k.retry);
    EXPECT_EQ(e.engine.autoplayOn, arrow ? 1 : k.autoplayOn);
    EXPECT_EQ(e.engine.autoLevel, k.autoLevel);
  }
}

}  // namespace
}  // namespace kb
