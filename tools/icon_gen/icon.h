// The application icon: the paper fox looking out of a drum face.
#pragma once

#include "skin_gen/canvas.h"

namespace gen {

// The icon at n x n pixels, transparent around the drawing; below 32 pixels a simpler head.
Canvas DrawIcon(int n);

}  // namespace gen
