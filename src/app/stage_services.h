// What the stage loop asks of the other subsystems: the skin, the chart reader, the music,
// the play tick and the renderer. The loop's own control flow lives in stage.cpp; everything
// it does not decide itself goes through this interface, so tests can drive a whole stage
// with scripted answers. The defaults are what a stage does while a subsystem is missing:
// the chart read fails, there is no music, nothing is drawn.
#pragma once

#include <cstdint>

#include "app/game_state.h"

namespace kb {

class StageServices {
 public:
  virtual ~StageServices() = default;

  // Start-up.
  virtual void LoadLayoutSettings(GameState&) {}
  virtual void LoadImageSettings(GameState&) {}
  virtual int ScrollFieldHeight(const GameState&) { return 48; }
  virtual void BuildSongList(GameState&) {}
  virtual void FreeSongList(GameState&) {}

  // Stage preparation.
  virtual void ComputeJudgeWindows(GameState&) {}
  virtual void InstallBlitters(GameState&) {}
  virtual void LoadSkin(GameState&) {}
  virtual void ResetPlayersForStage(GameState&) {}
  // The stage's chart: the pending path, else the select screen or the open-file dialog;
  // nothing while a course runs. By default the pending path alone.
  virtual ChartChoice ChooseChart(GameState& game) {
    return {game.stage.pendingChartPath, !game.stage.pendingChartPath.empty()};
  }
  // 0 when a chart was read, -1 when none could be (the reader reports why).
  virtual int ReadChart(GameState&, const ChartChoice&) { return -1; }
  virtual bool MarkerImageMissing(const GameState&) { return false; }
  virtual void CourseCarryOver(GameState&) {}
  virtual void PreparePlayers(GameState&) {}           // regular speed, carry-over, additions
  virtual void ResetPlayOptions(GameState&) {}         // every player's play option = 0
  virtual void CopyGreatWindowOverGood(GameState&) {}  // players of a non-drum game type
  virtual void ClearJudgementCounts(GameState&) {}
  virtual void SelectSkinFont(GameState&) {}
  virtual int GaugeMode(const GameState&) { return 0; }
  virtual void ClearSharedBalloonState(GameState&) {}
  virtual void ResetTimingAdjustments(GameState&) {}
  virtual void ApplyPlayOptions(GameState&) {}
  virtual void BeginPlay(GameState&) {}  // clock base, play state, first-tick flag
  virtual void ClearCourseTotals(GameState&) {}
  virtual void EndPlayRecords(GameState&) {}   // the play no longer counts for records
  virtual void DropCourseGauge(GameState&) {}  // life gauge from a course, course mode off

  // Music.
  virtual int MusicKind(const GameState&) { return 0; }  // 0 WAV, 1 Ogg Vorbis, 2 MP3
  virtual int MusicLoader(GameState&) { return 1; }      // the new stageStatus
  virtual void SaveMusicCache(GameState&) {}
  virtual void LoadMusicCache(GameState&) {}
  virtual bool BackgroundDecodeEnded(GameState&) { return true; }
  virtual void WaitBackgroundDecode(GameState&) {}
  virtual bool HasMusicBuffer(const GameState&) { return true; }
  virtual int32_t MusicOffset(const GameState&) { return 0; }
  virtual int32_t TimingAdjust(const GameState&) { return 0; }
  virtual void TrimMusicToStart(GameState&) {}
  virtual void StopAudioThread(GameState&) {}
  // keepMusic: a retry keeps the music device and buffers.
  virtual void ReleaseStageAudio(GameState&, bool /*keepMusic*/) {}
  // Another stage follows: what it must not reuse goes ("tmpsng" too when the chart changes);
  // everything but a retry releases the sounds.
  virtual void LeaveStageAudio(GameState&) {}
  virtual void EndProgramAudio(GameState&) {}  // music, sounds and "tmpsng"
  virtual void RestoreGoodWindows(GameState&) {}

  // Charts and skin at stage end.
  virtual void ReleaseCharts(GameState&) {}
  virtual void ReleaseTextBitmap(GameState&) {}
  virtual void ReleaseStageSkin(GameState&) {}
  virtual void ReleaseSkin(GameState&) {}
  virtual void ReleaseCourseData(GameState&) {}

  // Play and drawing.
  virtual void PlayTick(GameState& game);  // default: only the frame request
  virtual void DrawFrame(GameState&) {}    // on the render thread
  virtual void FillWindowBlack(GameState&) {}
};

}  // namespace kb
