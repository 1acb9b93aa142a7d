#pragma once

#include <SDL.h>

namespace kb {

// The Windows virtual-key codes a physical key reports, by position (scancode). Shift keys
// report both the generic and the side-specific code. Returns the number written (0..2).
int VirtualKeysForScancode(SDL_Scancode scancode, int out[2]);

}  // namespace kb
