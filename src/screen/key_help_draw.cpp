// One line naming the keys that act, on the ready screen and on the full result, so that a
// player who has never read the keys can start, change autoplay and leave.
#include "screen/frame_parts.h"

namespace kb::screen {

// Ready screen: just below the key feedback line at the top, where neither player's lane,
// gauge, score nor balloons reach and the latency and G.Judge lines at the bottom stay free.
// Full result: along the bottom edge, below the result's boards and words.
constexpr int kReadyHelpTop = 17;
constexpr int kResultHelpMargin = 2;
constexpr int kFullFrameHeight = 384;

namespace {

void DrawHelpLine(FrameContext& c, const Sprite& line, int top) {
  // The one-line strips of the other window modes have no room for it.
  if (!line.pixels || c.fb.height < kFullFrameHeight) return;
  DrawCentred(c.fb, line, kFrameWidth / 2, top + line.height / 2, 0, 0, line.width, line.height);
}

}  // namespace

void DrawReadyHelp(FrameContext& c) {
  if (c.snap.stageStatus != kStageMusicReady || c.screen.options.Autostart) return;
  const auto& ready = c.skin().keyHelp.ready;
  DrawHelpLine(c, ready[c.snap.engine.autoplayOn != 0 ? 1 : 0].sprite, kReadyHelpTop);
}

void DrawResultHelp(FrameContext& c) {
  const Sprite& line = c.skin().keyHelp.result.sprite;
  DrawHelpLine(c, line, c.fb.height - kResultHelpMargin - line.height);
}

}  // namespace kb::screen
