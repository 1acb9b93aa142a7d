// The mascot: a small paper fox with a bell, drawn by the skin's character pictures and by the
// application icon.
#pragma once

#include "canvas.h"

namespace gen {

struct FoxPose {
  float bob = 0;       // up, in pixels
  float squash = 0;    // 0..1 wider and lower
  float armUp = 0;     // 0..1 paws raised
  bool happy = false;  // closed, smiling eyes
  bool sad = false;    // drooping ears, a tear
  float tail = 0;      // tail swing, -1..1
};

// A small paper fox in a 64 x 64 cell centred at (cx, bottom).
void Fox(Canvas& c, float cx, float bottom, const FoxPose& p, Col accent, Col bell);

// The fox's head with its ears, centred at (cx, hy) and `scale` times the size it has in the
// 64-pixel cell, outlines included. The shading and the highlight are laid out over `cell`, the
// whole fox's cell at that scale, so a head drawn alone is lit as it is on the fox.
void FoxHead(Canvas& c, float cx, float hy, float scale, const FoxPose& p, Col accent, Box cell);

}  // namespace gen
