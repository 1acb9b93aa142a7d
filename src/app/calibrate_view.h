// What the calibration window shows: the flashing mark and the beat dots, with the
// instruction, the beats counted, the live offset, and at the end the result and its keys,
// in cream text outlined as the play screen's texts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "play/calibration.h"

namespace kb {

constexpr int kCalibrationFrameWidth = 512;
constexpr int kCalibrationFrameHeight = 384;

// The fonts of the texts; without a font the picture is drawn without them.
struct CalibrationFonts {
  std::unique_ptr<Font> text, large;
};
CalibrationFonts MakeCalibrationFonts(FontLibrary& library, std::string_view faceCp932);

struct CalibrationShown {
  int32_t chartTime = 0;
  int32_t lastPress = -100000;  // chart time of the latest hit
  int hits = 0;                 // presses so far
  std::optional<CalibrationResult> live;  // the offset the hits so far give
};

// The session's picture. Text is costly to draw, so the words are laid on the background only
// when they change; each frame copies that and draws the mark and the dots over it.
class CalibrationScreen {
 public:
  explicit CalibrationScreen(const CalibrationFonts& fonts);
  void Draw(std::vector<uint32_t>& frame, const CalibrationShown& shown);

 private:
  const CalibrationFonts& fonts_;
  std::vector<uint32_t> plain_;  // the background and the words that never change
  std::vector<uint32_t> words_;  // plain_ with the counts and the live offset
  std::string shownCounts_, shownOffset_;
};

// After the last click: the offset found (or that none was) and the keys to save or leave.
void DrawCalibrationResult(std::vector<uint32_t>& frame, const CalibrationFonts& fonts,
                           const std::optional<CalibrationResult>& result);

}  // namespace kb
