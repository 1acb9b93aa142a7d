/*
 * Saves the frame by letting WritePng fetch pixels through a callback, with the rows capped to
 * what the buffer really holds.
 */
#include "screen/frame_png.h"

#include <algorithm>

#include "gfx/png_writer.h"

namespace kb {

int WriteFramePng(const std::string& path, const FrameBuffer& fb) {
  const int width = fb.width;
  const int rows = std::min(fb.height, static_cast<int>(fb.section.size() / std::max(1, width)));
  return WritePng(path, width, rows, false, [&fb, width](int x, int y) {
    return fb.section[static_cast<size_t>(y) * width + x];
  });
}

}  // namespace kb
