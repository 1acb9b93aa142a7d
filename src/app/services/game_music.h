// The game's music: the loader on the run's sound device, the "tmpsng" cache, the background
// decode, the cut to the start point and the stage's and program's audio releases.
#pragma once

#include "app/services/music_services.h"
#include "platform/platform.h"

namespace kb {

class GameMusic : public MusicServices {
 public:
  explicit GameMusic(Platform& platform) : platform_(platform) {}
  int MusicKind(const GameState& game) override;
  int MusicLoader(GameState& game) override;
  void SaveMusicCache(GameState& game) override;
  void LoadMusicCache(GameState& game) override;
  bool BackgroundDecodeEnded(GameState& game) override;
  void WaitBackgroundDecode(GameState& game) override;
  bool HasMusicBuffer(const GameState& game) override;
  int32_t MusicOffset(const GameState& game) override;
  int32_t TimingAdjust(const GameState& game) override;
  void TrimMusicToStart(GameState& game) override;
  bool StretchMusic(GameState& game, double tempo, int32_t keepMs) override;
  void StopMusicForJump(GameState& game) override;
  void StopAudioThread(GameState& game) override;
  void ReleaseStageAudio(GameState& game, bool keepMusic) override;
  void LeaveStageAudio(GameState& game) override;
  void EndProgramAudio(GameState& game) override;

 private:
  Platform& platform_;
};

}  // namespace kb
