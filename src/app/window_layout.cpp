/*
 * Derives the frame height, both lanes and the client size from the options. Lanes are laid out in
 * a frame 512 wide and end at its right edge; the client then scales that frame.
 */
#include "app/window_layout.h"

#include <algorithm>

namespace kb {

WindowLayout ComputeWindowLayout(const Options& options, int scrollFieldHeight, bool fullScreen) {
  WindowLayout out;
  const double factor = options.Notedist == 1 ? 0.9 : (options.Notedist == 2 ? 0.82 : 1.0);
  // Notedist 1 gives 460 + 1 = 461, so left is 51; factor 1.0 gives 513, which the clamps below
  // bring to left 0, width 512.
  const int w = static_cast<int>(512 * factor) + 1;
  int top = 0, height = 48;
  if (options.Windowmode == 2) {
    out.frameHeight = 384;
    top = 32;
    height = scrollFieldHeight;
  } else if (options.Showscore == 0) {
    out.frameHeight = 48;
  } else {
    out.frameHeight = 80;
    top = 32;
  }
  out.laneUpperHalf = height / 2 + 1;
  out.laneLowerHalf = height / 2;
  LaneViewport& p1 = out.lanes[0];
  p1.left = 512 - w > 0 ? 512 - w : 0;
  p1.width = std::min(w, 512);
  p1.top = top;
  p1.height = height;
  p1.right = p1.left + p1.width;
  p1.bottom = top + height;
  p1.centreY = out.laneLowerHalf;
  p1.hitX = out.laneUpperHalf;  // the judgement point: half a lane height in from the left
  out.lanes[1] = p1;
  out.lanes[1].top += 100;
  out.lanes[1].bottom += 100;
  out.clientWidth = fullScreen ? 640 : options.WindowWidth;
  out.clientHeight =
      static_cast<int>(static_cast<long long>(out.clientWidth) * out.frameHeight / 512);
  return out;
}

}  // namespace kb
