// The platform on SDL2: one window with a streaming texture, keyboard edges tracked from
// events, message boxes as SDL dialogs (and always on stderr), the open-file dialog through
// zenity when it is installed.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform.h"

namespace kb {

// Never fails: without a display, window creation fails and message boxes go to stderr only.
std::unique_ptr<Platform> CreateSdlPlatform();

// For tests on SDL's dummy video driver: the pixels of the last frame shown in the window.
bool ReadWindowPixels(Platform& platform, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace kb
