// What the game's services hand the subsystems, taken from the GameState: search paths, the
// audio's and the skin's inputs, the engine's settings and context, and the engine's sounds on
// the audio devices.
#pragma once

#include <string>

#include "app/game_state.h"
#include "play/play_engine.h"
#include "skin/skin.h"

namespace kb {

SearchPaths SearchPathsOf(const GameState& game);
// The file in the user's cache folder keeping the chart's decoded music ("" without a chart).
std::string MusicCacheFileOf(const GameState& game);
AudioInputs AudioInputsOf(const GameState& game);
SkinInputs SkinInputsOf(const GameState& game);
PlaySettings PlaySettingsOf(const GameState& game);
bool CourseContinues(const GameState& game);

// The engine's sounds on the stage's audio devices.
class AudioPlaySounds : public PlaySounds {
 public:
  explicit AudioPlaySounds(AudioState& audio) : audio_(audio) {}
  void Hit(int player, int colour, bool big) override;
  void Burst(bool potato) override;
  void ComboCall(int player, int combo) override;
  void FullComboCall(int player) override;

 private:
  AudioState& audio_;
};

// The engine's context for this moment of the stage.
PlayContext PlayContextOf(GameState& game, PlaySounds& sounds);

}  // namespace kb
