// The default skin's pictures, each group written by its own function into img/.
#pragma once

#include <string>

#include "canvas.h"

namespace gen {

struct Out {
  std::string img;  // the img folder, with a trailing '/'
  void Save(const Canvas& c, const std::string& name) const { c.WritePng(img + name + ".png"); }
};

void DrawNotePictures(const Out& out);    // notes, senotes, hr_*, marker, bm*
void DrawTextPictures(const Out& out);    // font, font_m, the digit strips, judgement
void DrawBalloons(const Out& out);        // roll, burst, potato, branch, combo balloons
void DrawGaugeAndDrum(const Out& out);    // normagauge, mtaiko, flashes, flower, soul
void DrawEffects(const Out& out);         // explosions, fire, gogosplash
void DrawStage(const Out& out);           // backgrounds, lane pictures, branch layers
void DrawCharacters(const Out& out);      // players, dancers, mob, course symbols, marks
void DrawResultPictures(const Out& out);  // result screen set
void DrawSelectPictures(const Out& out);  // songselectbg, songselectrow

// Shared motifs.
// A drum note head: outline, rim white, the face with its highlight.
void NoteHead(Canvas& c, float cx, float cy, float r, Col face, Col hi);
// Digits 0-9 side by side in cells of w x h.
Canvas DigitStrip(int w, int h, Col fill, Col outline, float outlineWidth, float size,
                  float squeeze = 0.95f);

}  // namespace gen
