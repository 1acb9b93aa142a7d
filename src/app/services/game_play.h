// The game's play engine: judge windows, the players' preparation and options, the start of
// play on the music's clock, and the tick with what it asks of the stage and the frame copy.
#pragma once

#include <cstdint>

#include "app/services/play_services.h"
#include "app/services/skin_services.h"
#include "platform/platform.h"

namespace kb {

class GamePlay : public PlayServices {
 public:
  // skin: composed again when a tick turns mirror play on or off.
  GamePlay(Platform& platform, SkinServices& skin) : platform_(platform), skin_(skin) {}
  void ComputeJudgeWindows(GameState& game) override;
  void ResetPlayersForStage(GameState& game) override;
  void PreparePlayers(GameState& game) override;
  void ResetPlayOptions(GameState& game) override;
  void CopyGreatWindowOverGood(GameState& game) override;
  void RestoreGoodWindows(GameState& game) override;
  void ClearJudgementCounts(GameState& game) override;
  int GaugeMode(const GameState& game) override;
  void ClearSharedBalloonState(GameState& game) override;
  void ResetTimingAdjustments(GameState& game) override;
  void ApplyPlayOptions(GameState& game) override;
  void BeginPlay(GameState& game) override;
  void EndPlayRecords(GameState& game) override;
  void PlayTick(GameState& game) override;

 private:
  Platform& platform_;
  SkinServices& skin_;
};

}  // namespace kb
