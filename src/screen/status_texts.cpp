// The status texts of the play screen: play option, scroll mode, G.Judge, and the per-player
// "// FAILED //", "Wait a moment..." and "PRESS SPACE KEY" lines.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

// The switch compares the whole value, not its bits: 3, which is 1 and 2 together, matches no case
// and gives the empty string. DrawPlayerTexts takes an empty string as nothing to draw.
std::string PlayOptionText(const PlayerView& pl) {
  switch (pl.playOption) {
    case 1:
      return "x2 Scroll";
    case 2:
      return "x3 Scroll";
    case 4:
      return "x4 Scroll";
    case 8:
      return "Doron";
    case 16:
      return "Stealth";
    case 32:
      return "Turn";
    case 64:
      return "Shuffle";
    case 128: {
      char text[32];
      std::snprintf(text, sizeof text, "Reg.Speed %d", pl.regularSpeed);
      return text;
    }
    case 256:
      return "RedOnly";
    case 512:
      return "BlueOnly";
    default:
      return "";
  }
}

// The answer to an option key, by the engine's feedback code.
std::string FeedbackText(const FrameContext& c) {
  const EngineView& e = c.snap.engine;
  const PlayerView& p1 = c.snap.players[0];
  const Chart& chart = c.screen.charts.charts[0];
  char text[64];
  switch (e.feedbackCode) {
    case 0:
      // A negative level is shown as 000, and shorter numbers are padded, so 7 reads "007".
      std::snprintf(text, sizeof text, "AutoLevel : %03d", std::max(0, e.autoLevel));
      return text;
    case 1: {
      static const char* const kTargets[] = {"ON", "1P Auto", "2P Auto"};
      // The minimum keeps the index inside the three names: a target of 5 reads "2P Auto", like 2.
      return std::string("AutoPlay : ") +
             (e.autoplayOn == 0 ? "OFF" : kTargets[std::min<int>(e.autoplayTarget, 2)]);
    }
    case 2:
      return std::string("KeyAction : ") + (c.screen.options.KeyAction == 1 ? "Anytime" : "Active");
    case 3:
      // A chart that sets its own scroll mode answers "Fixed" before the engine's option is looked
      // at, so the option's ON or OFF is told just for charts with another mode value.
      if (chart.scrollMode == 1) return "BMScroll Fixed";
      if (chart.scrollMode == 2) return "HBScroll Fixed";
      if (e.scrollOption == 2) return "HBScroll : ON";
      return std::string("BMScroll : ") + (e.scrollOption == 0 ? "OFF" : "ON");
    case 4:
      return std::string("NormaGauge : ") + (p1.gaugeMode == 1 ? "Hard" : "Normal");
    case 5:
      return std::string("PlayStyle : ") + (c.screen.playerCount == 2 ? "Double" : "Single");
    case 7:
      return std::string("SCORE : ") + (c.snap.stableScoreMode ? "Stable" : "Stepwise");
    case 8:
      // Both offsets are in milliseconds and the text is in seconds with its sign: 25 and -40 add
      // up to -15, shown as "-0.015".
      std::snprintf(text, sizeof text, "OFFSET : %+1.3f",
                    (c.snap.timingAdjust + chart.offsetMs) / 1000.0);
      return text;
    case 9:
      // The length is bounded by the buffer's size, so a notice that fills the buffer without a
      // terminating zero is still read within it.
      return std::string(e.inputNotice.data(), strnlen(e.inputNotice.data(), e.inputNotice.size()));
    default:
      return "";
  }
}

}  // namespace

void DrawPlayerTexts(FrameContext& c, const PlayerFrame& pf) {
  const int h = c.fb.height;
  const std::string option = PlayOptionText(pf.player);
  if (!option.empty()) {
    // The Reg.Speed text carries a number and is longer than the others, so it starts 8 pixels
    // further left.
    const int x = kFrameWidth - (pf.player.playOption == 128 ? 108 : 100);
    // The rows are stacked up from the bottom edge: with two players, player 0 gets h - 30 and
    // player 1 gets h - 15; a single player gets h - 15.
    StatusText(c, x, pf.p * 15 + h - c.screen.playerCount * 15, option);
  }
  const int x = pf.JudgeX() + 29, y = pf.CentreY() - 6;
  const FrameSnapshot& snap = c.snap;
  const auto& starts = c.screen.charts.measureStartTimes;
  // The emptiness test must come before starts[0] is read.
  if (snap.stageStatus < kStagePlaying && !starts.empty() && c.frameTime > starts[0] - 2000) {
    char measure[48];
    // startMeasure counts from zero, so a start at the first of 80 measures reads "001/080".
    std::snprintf(measure, sizeof measure, "Measure : %03d/%03d", snap.startMeasure + 1,
                  static_cast<int>(starts.size()));
    StatusText(c, 80, pf.lane.top - 14, measure);
  }
  // The three lines share one position, so the chain lets through one at most. With Autostart on,
  // the ready state draws no prompt and goes on to the failure test.
  if (snap.stageStatus == kStageDecoding) {
    StatusText(c, x, y, "Wait a moment...");
  } else if (snap.stageStatus == kStageMusicReady && !c.screen.options.Autostart) {
    StatusText(c, x, y, "PRESS SPACE KEY");
  } else if (snap.players[0].failedAt != 0 && snap.players[0].failedFlag != 0 &&
             !snap.musicFinished && c.screen.options.ShowResult != 2) {
    StatusText(c, x, y, "// FAILED //");
  }
}

void DrawStatusTexts(FrameContext& c) {
  const int h = c.fb.height;
  if (Within(c.now, c.snap.engine.feedbackTime, 1000)) StatusText(c, 2, 2, FeedbackText(c));
  const Chart& chart = c.screen.charts.charts[0];
  // A non-zero scrollOption of the first player overrides the chart's mode; zero falls back to the
  // chart. Modes other than 1 and 2 draw no label.
  const int mode =
      c.snap.players[0].scrollOption != 0 ? c.snap.players[0].scrollOption : chart.scrollMode;
  if (mode == 1) StatusText(c, kFrameWidth - 180, h - 15, "BMScroll");
  if (mode == 2) StatusText(c, kFrameWidth - 180, h - 15, "HBScroll");
  if (c.snap.engine.gJudgeMode == 1) StatusText(c, 0, h - 15, "G.Judge-H");
  if (c.snap.engine.gJudgeMode == 2) StatusText(c, 0, h - 15, "G.Judge-A");
  DrawReadyHelp(c);
  if (c.snap.stageStatus == kStageMusicReady && !c.screen.options.Autostart)
    StatusText(c, 2, h - 45, c.snap.feedback.hitErrorBar ? "H:HIT BAR ON" : "H:HIT BAR OFF");
  // The ready screen says when latency.ini moves the judgement or the notes.
  if (c.snap.stageStatus < kStagePlaying &&
      (c.screen.audioOffsetMs != 0 || c.screen.videoOffsetMs != 0)) {
    char text[48];
    // The plus flag keeps the direction visible, so 5 reads "+5ms" and zero "+0ms"; the casts drop
    // fractions of a millisecond.
    std::snprintf(text, sizeof text, "AUDIO %+dms VIDEO %+dms",
                  static_cast<int>(c.screen.audioOffsetMs),
                  static_cast<int>(c.screen.videoOffsetMs));
    // This row lies between the G.Judge label at h - 15 and the hit bar line at h - 45, so the
    // three can show together.
    StatusText(c, 2, h - 30, text);
  }
}

}  // namespace kb::screen
