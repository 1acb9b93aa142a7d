// The select screen inside the game: window messages through the window procedure, the drum
// sounds and the demo through the audio state, frames into the frame buffer and the window.
#pragma once

#include <memory>
#include <string>

#include "app/game_state.h"
#include "platform/platform.h"
#include "platform/wave_out.h"
#include "select/select_screen.h"

namespace kb {

class GameSelectHost : public SelectHost {
 public:
  // waveOut: the run's wave output, opened here on the first demo when still null.
  GameSelectHost(GameState& game, Platform& platform, std::unique_ptr<WaveOut>& waveOut)
      : game_(game), platform_(platform), waveOut_(waveOut) {}

  void PumpMessagesFor(uint32_t ms) override;
  void Enter(SelectContext& ctx) override;
  void PlayDon() override;
  void PlayKa() override;
  void StartDemo(const SongEntry& entry) override;
  void StopDemo(bool finalStop) override;
  bool DemoEnded() override;
  void DrawFrame(const SelectContext& ctx, uint32_t now) override;
  void ClearFrame() override;

 private:
  void QuitAfterFirstFrame();
  GameState& game_;
  Platform& platform_;
  std::unique_ptr<WaveOut>& waveOut_;
};

// The program takes over what the player chose: courses, players, options and the chosen song;
// Escape ends the program, a dropped file is taken from the pending path.
void TakeSelectChoice(GameState& game, const SelectChoice& choice);

// Runs the select screen with the program's current choices and takes over the player's: the
// chosen path ("" when none).
std::string RunSelectScreen(GameState& game, Platform& platform, std::unique_ptr<WaveOut>& waveOut);

}  // namespace kb
