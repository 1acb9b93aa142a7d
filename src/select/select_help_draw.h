#pragma once

#include <string>

#include "gfx/sprite.h"
#include "platform/font.h"

namespace kb {

// The select screen's one-line key help, centred near the bottom in cream with a dark outline,
// over whatever is there.
void DrawSelectHelp(FrameBuffer& fb, const Font* font, const std::string& lineCp932);

}  // namespace kb
