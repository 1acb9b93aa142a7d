// The frame buffer as a PNG picture (8-bit RGB; the frame's alpha bytes carry no meaning).
#pragma once

#include <string>

#include "gfx/sprite.h"

namespace kb {

// The frame's width x height pixels; 0, or -1 when the file cannot be written.
int WriteFramePng(const std::string& path, const FrameBuffer& fb);

}  // namespace kb
