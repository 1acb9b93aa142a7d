// The play screen's frame: every layer of the play screen drawn from one FrameSnapshot into the
// frame buffer, player by player, in the order the screen is built (backgrounds, then per
// player the lane, its marks and notes and the HUD, then the texts and the wipe).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "gfx/blitters.h"
#include "gfx/clear_bounds.h"
#include "gfx/sprite.h"
#include "gfx/text_drawers.h"
#include "platform/platform.h"
#include "screen/frame_snapshot.h"
#include "settings/options.h"
#include "skin/image_settings.h"
#include "skin/layout.h"
#include "skin/skin.h"

namespace kb {

// What the frame reads besides the snapshot; none of it is written by the frame.
struct PlayScreen {
  PlayScreen(const ChartSet& charts_, const Skin& skin_, const Layout& layout_,
             const ImageSettings& settings_, const LaneViewports& lanes_, const Options& options_)
      : charts(charts_),
        skin(skin_),
        layout(layout_),
        settings(settings_),
        lanes(lanes_),
        options(options_) {}

  const ChartSet& charts;
  const Skin& skin;
  const Layout& layout;
  const ImageSettings& settings;
  const LaneViewports& lanes;
  const Options& options;
  int playerCount = 1;
  int mirrorPlay = 0;  // the field runs from left to right
  // latency.ini: notes and bar lines are drawn at the frame's chart time plus videoOffsetMs (the
  // display shows frames late) less audioOffsetMs (the music is heard late).
  int32_t audioOffsetMs = 0;
  int32_t videoOffsetMs = 0;
  const TextFallback* text = nullptr;
  WipeState wipe;
};

// The HUD's elements, for the record of where a frame drew them.
enum class HudPart : uint8_t {
  JudgementMark,
  Mascot,
  Combo,
  Score,
  AddedScore,
  RollCounter,
  BalloonCounter,
  JudgementWord,
  FlyingNote,
  MilestoneBalloon,
  BranchBalloon,
  Gauge,
  Soul,
};

struct HudRect {
  HudPart part = HudPart::Combo;
  int player = 0;
  int x = 0, y = 0, w = 0, h = 0;  // as placed, before clipping to the frame
};

// Where the last frame drew its HUD elements, kept only while `enabled` (layout checks): a
// bounded list, further elements of a crowded frame are dropped and counted in `dropped`.
struct HudRects {
  static constexpr int kMax = 160;
  bool enabled = false;
  int count = 0, dropped = 0;
  std::array<HudRect, kMax> rects{};
  void Add(HudPart part, int player, int x, int y, int w, int h) {
    if (!enabled || w <= 0 || h <= 0) return;
    if (count >= kMax) {
      ++dropped;
      return;
    }
    rects[count++] = HudRect{part, player, x, y, w, h};
  }
};

// One player's lane with the branch layers blended over it, image by image of the field cache
// (the eight lane variants of one background state), as the frame showed it: kept while the
// pictures it was made from (held here, so never freed nor reused) and every place and size
// it depends on stay the same.
struct LaneComposite {
  std::shared_ptr<uint32_t[]> field;
  std::array<std::shared_ptr<uint32_t[]>, kMaxTracks> layers;
  std::array<long long, 40> key{};
  bool usable = false;                          // every layer lands inside the lane's copy
  std::array<std::vector<uint32_t>, 8> images;  // empty: not made yet
};

// Lifetime: one stage. The renderer's own records, kept from frame to frame.
struct ScreenState {
  // Where each note of the note table was placed in the last frame (the frame routine's
  // screenX / screenY, kept here so that the chart is never written by the renderer).
  std::vector<int32_t> screenX, screenY;
  // Where each note of the hit-effect ring was drawn on its way to the gauge.
  std::array<std::array<std::array<int32_t, 2>, 32>, kMaxPlayers> boundXY{};
  std::array<int, kMaxPlayers> bgState{};     // background state in use
  std::array<int, kMaxPlayers> bgComputed{};  // the last computed one
  std::array<int, kMaxPlayers> bgFading{};    // the one fading out
  std::array<uint32_t, kMaxPlayers> bgChangeTime{};
  int dancersShown = 0, dancersBefore = 0;  // the dancer count and the one before its change
  // Milliseconds added to the two-beat (character, mob) and N-beat (dancers) phases, nudged
  // each frame so the loops start on the measure grid.
  int32_t beatCorrection2 = 0, beatCorrectionN = 0;
  // The hit-flash pictures remade over the lane as it looks now (track, go-go, background
  // state), and what they were made for (-1: not yet).
  std::array<Sprite, kMaxPlayers> hitFlash{};
  std::array<int, kMaxPlayers> hitFlashFor{-1, -1};
  std::array<LaneComposite, kMaxPlayers> laneComposite{};
  HudRects hud;
  // Where the visible pixels of the pictures drawn most often lie, cell by cell: their draws
  // are cut to them. Each is measured again when its picture is not the one it was measured on.
  struct PictureBounds {
    ClearBounds notes, seNotes, fire, explosionSoul, judgement, drumFlashRed, drumFlashBlue;
    ClearBounds explosionUpper, explosionUpperGreat, explosionLower, explosionLowerGreat;
  } bounds;
  // The notice's lines as last rendered, and the text each was rendered from.
  std::array<TextPicture, kNoticeLines> noticePictures{};
  std::array<std::string, kNoticeLines> noticeMadeFor{};
};

// Time spent per layer in the last frame, for the benchmark (platform-free: steady clock).
struct FrameTimings {
  double backgroundUs = 0, fieldUs = 0, notesUs = 0, hudUs = 0;
};

// Draws one whole frame into fb at platform time now. Nothing is drawn without a note table or
// before the first snapshot.
void ComposePlayFrame(FrameBuffer& fb, const PlayScreen& screen, const FrameSnapshot& snap,
                      ScreenState& state, uint32_t now, FrameTimings* timings = nullptr);

// The render thread's frame: the clock read, the frame composed and presented (copied 1:1 or
// stretched by the platform).
void DrawPlayFrame(Platform& platform, FrameBuffer& fb, const PlayScreen& screen,
                   const FrameSnapshot& snap, ScreenState& state);

}  // namespace kb
