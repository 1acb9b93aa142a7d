// How the skin's pictures are cut, animated and tinted, from img/imgdet.ini.
#pragma once

#include <cstdint>

#include "platform/search_folder.h"

namespace kb {

struct Colour {
  double red = 1.0, green = 1.0, blue = 1.0;  // factors
};

// Lifetime: one stage; each read starts from the file again.
struct ImageSettings {
  int32_t noteFrames = 1;
  Colour barLineColor;
  double comboStretchRate = 0.2;  // held as the file's rate - 1, at least 0
  double comboNumberSpacing = 1.0;
  double comboNumberSpacing_l = 1.0;
  int32_t fireFrames = 4;
  int32_t fireInterval = 50;
  int32_t soulFrames = 4;
  int32_t soulInterval = 50;
  int32_t normaGaugeUnitWidth = 16;
  int32_t normaGaugeInterval = 100;
  int32_t normaGaugeGlowWidth = 1;
  Colour addScoreColorP1{1.0, 0.5, 0.4};
  Colour addScoreColorP2{0.4, 0.5, 1.0};
  Colour explosionColorGreat{1.0, 0.92, 0.22};
  Colour explosionColorGood{1.0, 1.0, 1.0};
  int32_t explosionFrames = 0;
  int32_t explosionFramesLower = 0;
  int32_t explosionInterval = 200;
  int32_t goGoSplashFrames = 6;
  int32_t goGoSplashInterval = 50;
  int32_t playerCharacterJumpHeight = 16;
  int32_t dancerFrames = 8;
  int32_t dancerLoopBeats = 2;
  int32_t mobFrames = 1;
  int32_t mobJumpHeight = 60;
  Colour comboBalloonNumberColorP1{2.0, 1.2, 1.0};
  Colour comboBalloonNumberColorP2{1.0, 1.2, 2.0};
  int32_t backGroundScrollSpeed = 1;
  int32_t songTitleSize = 28;
  int32_t backGroundLoopWidth = 512;
  double rollNumberSpacing = 1.0;
  int32_t noteBoundHeight = 50;
  int32_t soulExplosionFrames = 6;
  int32_t soulExplosionInterval = 50;
  int32_t resultSongTitleSize = 28;
};

// Reads img/imgdet.ini from the first search folder holding one (the missing-file defaults
// otherwise), limits BackGroundLoopWidth to 256..512, writes every key back to that file (or to
// the program directory's img/imgdet.ini) and keeps ComboStretchRate as rate - 1 in memory.
// Reals that do not parse as finite numbers keep their read default.
void LoadImageSettings(const SearchPaths& paths, ImageSettings& settings);

}  // namespace kb
