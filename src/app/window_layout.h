#pragma once

#include "gfx/sprite.h"
#include "settings/options.h"

namespace kb {

// Back-buffer height, lane viewports and client size from the display options.
struct WindowLayout {
  int frameHeight = 48;
  int clientWidth = 512;
  int clientHeight = 48;
  LaneViewports lanes{};
  int laneUpperHalf = 25;  // rows from the lane's top down to and including its centre row
  int laneLowerHalf = 24;
};

// scrollFieldHeight is the layout's ScrollFieldHeight (used with Windowmode 2); fullScreen
// says whether full screen is on after its test (the client is then 640 wide).
WindowLayout ComputeWindowLayout(const Options& options, int scrollFieldHeight, bool fullScreen);

}  // namespace kb
