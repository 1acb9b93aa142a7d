// korinbo --calibrate: measures how late the player hears the music. A click of our own sounds
// on every beat at 120 BPM for 24 beats while a mark flashes; the player hits any drum key on
// each click, and the median distance of the hits from their clicks becomes AudioOffset in
// latency.ini when the player presses Enter on the result. Esc (or closing the window) leaves
// without writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/program_paths.h"
#include "platform/wave_out.h"
#include "play/calibration.h"
#include "settings/options.h"

namespace kb {

struct CalibrationRun {
  std::vector<int32_t> pressTimes;  // chart times of the drum-key presses
  bool cancelled = false;           // Esc or the window closed
  std::optional<CalibrationResult> result;
};

struct CalibrationFonts;

// Plays the clicks (on waveOut when given; the timer alone keeps time without it) and takes
// the presses until the last click has passed, showing the beats, the hits and the offset they
// give so far. The window must be open.
CalibrationRun RunCalibrationSession(Platform& platform, WaveOut* waveOut,
                                     const KeyAssignment& keys, const CalibrationFonts& fonts);

// The whole command: settings, window (the game's size), session, then the result in the
// window until Enter writes it to latency.ini or Esc leaves without writing. Exit status 0, or
// 1 when the window cannot be opened.
int RunCalibrate(Platform& platform, WaveOut* waveOut, const ProgramPaths& paths);

}  // namespace kb
