// The skin: every picture the select and play screens draw, the caches composed from them,
// and the fonts, pens and brushes, rebuilt from the search folders at every stage start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gfx/sprite.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/platform.h"
#include "platform/search_folder.h"
#include "settings/options.h"
#include "settings/pad_config.h"
#include "skin/image_settings.h"
#include "skin/layout.h"
#include "skin/text_render.h"

namespace kb {

// What a load needs from the stage besides the settings files.
struct SkinInputs {
  SearchPaths paths;
  int playerCount = 1;
  std::array<int, 2> courseIndex{3, 3};  // 0 easy, 1 normal, 2 hard, 3+ oni
  std::array<int, 2> gaugeChoice{0, 0};  // above 0: the hard gauge
  std::array<double, 2> normaClearFraction{0.8, 0.8};
  std::string titleCp932, subtitleCp932;
  bool subtitleShown = false;
  bool courseMode = false;
  std::string courseTitleCp932;
  int mirrorPlay = 0;
  // The ready screen's key help names the keys and controller inputs assigned.
  KeyAssignment keys;
  PadSettings pads;
  // The field caches may hold at most this many pixels; a larger one fails like running out
  // of memory.
  size_t cacheBudgetPixels = size_t{32} << 20;

  bool operator==(const SkinInputs&) const = default;
};

// Lifetime: the run. Start at 1, only ever cleared by a load that misses the picture.
struct SkinPresence {
  bool font = true;
  bool judgement = true;
  bool normaGauge = true;
};

struct GaugePlacement {
  int32_t left = 0, top = 0;
  int32_t clear = 0, clearMinusUnit = 0, clearPlusUnit = 0, widthMinusUnit = 0;
};

// The five backgrounds in state order, each at double height (plain above, go-go below) when a
// go-go layer exists.
enum BackgroundIndex { kBg = 0, kBgClear, kBgHot, kBgMiss, kBgMissClear, kBgCount };
struct BackgroundSet {
  std::array<Sprite, kBgCount> bg;
  Sprite goGoLayer;
  int32_t height = 0;  // of the plain picture, before any double height
  bool doubled = false;
  std::array<int, 2> stateCount{1, 1};
};

// One dancer: frames of frameWidth x frameHeight in a grid of DancerFrames x 3; the sprite's
// pixels point into the shared dancer buffer. Width 0: left out.
using DancerSheet = std::array<Sprite, 5>;

// Drawing objects of the first load (they live until exit) and of every load.
struct SkinObjects {
  std::unique_ptr<Font> selectFont, verticalFont;  // first load
  Pen nullPen{PenStyle::Null, 1, 0};
  Pen greyPen{PenStyle::Solid, 1, Rgb(80, 80, 80)};
  Brush darkBrush{false, Rgb(35, 35, 35)};
  std::unique_ptr<Font> songTitleFont;  // every load
  Pen barLinePen, barLinePenWide;
  std::array<Brush, 3> stageBrushes{};
  Brush fieldBrush{};
  std::array<Brush, 5> playBrushes{};
  Sprite barLineStrip;  // 4 wide, as high as the frame buffer's section
};

// Lifetime: one load; FreeSkin clears it.
struct SkinPictures {
  Sprite songSelectBg, notes, seNotes, hrSeNotes, hrSongTitle, marker;
  Sprite bmNotes, bmLane, bmExplosion;
  Sprite font, fontM, fontMScoreP1, fontMScoreP2;
  Sprite comboNumber, comboNumberL, rollNumber;
  Sprite rollBalloon, burstBalloon, potatoBalloon, potatoNumber, branchBalloon;
  Sprite comboBalloon, comboNumberBalloon;  // two-player pairs
  Sprite judgement, normaGauge, mTaiko;     // normaGauge and mTaiko are pairs too
  Sprite mTaikoFlashRed, mTaikoFlashBlue, mTaikoFlower;
  Sprite explosionUpper, explosionUpperGreat, explosionLower, explosionLowerGreat;
  Sprite explosionSoul, fire, soul, goGoSplash;
  std::array<Sprite, 2> courseSymbol;
  std::array<Sprite, 2> playerChar, playerCharBalloon;
  Sprite playerCharPotato, playerCharPotatoP1, playerCharPotatoP2;
  Sprite mob, clearMark;
  Sprite resultBgClear, resultBgFailure;
  std::array<Sprite, 2> resultBoard;
  Sprite resultMarkFullCombo, resultMarkNewRecord, resultNumberL, resultNumber;
  Sprite resultGauge, resultMsg;
  // The result's timing panels (optional: without them the game draws plain ones).
  Sprite timingPanel, timingPanel2p;
};

// One line each saying which keys act: the ready screen's (index 1 with autoplay on) and the
// full result's. Cream over a dark outline, rendered once per load.
struct KeyHelpPictures {
  std::array<TextPicture, 2> ready;
  TextPicture result;
  TextPicture practice;  // the practice keys, in the ready screen's practice panel
};

struct Skin {
  SkinPresence present;
  SkinPictures pic;
  BackgroundSet background;
  std::array<std::array<Sprite, 7>, 2> branchLayers;
  Sprite scrollFieldCache;  // image (p, s, i) at rows ((p * states + s) * 8 + i) * height
  Sprite hitFlashCache;     // image (p, i) at rows (p * 4 + i) * picture height
  DancerSheet dancers;
  int paintHalf = 0;  // the row the backgrounds are centred on in the frame buffer
  int16_t noteKindsPerRow = 0;
  int16_t normaGaugeUnitCount = 0;
  int normaGaugeVariants = 1;
  int drumVariants = 1;
  std::array<GaugePlacement, 2> gauge{};
  TextPicture resultTitle, resultSubtitle;
  KeyHelpPictures keyHelp;
  std::string playTitle;  // at most 255 bytes
  TextSize playTitleExtent;
  TextPicture playTitlePicture;  // cream over a 2-pixel dark outline
  SkinObjects objects;
  bool loaded = false;  // a first load happened: the first-load objects exist
};

// Everything a load reads and writes besides the skin itself.
struct SkinTarget {
  FrameBuffer& frame;
  Layout& layout;
  LaneViewports& lanes;
  ImageSettings& imageSettings;
};

// Reads dispconf.ini and img/imgdet.ini, frees the previous skin and builds the new one.
// Returns 0, or -1 when the stage must be abandoned (notes missing, out of memory), after the
// message was shown.
int LoadSkin(Platform& platform, FontLibrary& fonts, const Options& options,
             const SkinInputs& inputs, SkinTarget target, Skin& skin);

// keep 1 holds on to the "font" picture for the next load; keep 0 releases it as well.
void FreeSkin(Skin& skin, int keep);

}  // namespace kb
