// The two-player pairs: one sprite holding the first player's picture above the second's.
#include <algorithm>

#include "skin/skin_load.h"

namespace kb::skin {
namespace {

// Copies width x height of the source's top left into the pair at row destRow.
void CopyInto(Sprite& pair, const Sprite& source, int destRow, int width, int height) {
  // The source is walked by its own row length and the pair by its header width, so rows line up
  // even when the two widths differ. A source smaller than the half ends the loops early, and the
  // remaining pixels keep what MakeSprite gave them.
  const SourceBounds b = BoundsOf(source);
  const int stride = pair.header.header.biWidth;
  for (int r = 0; r < height && r < b.rows; ++r) {
    for (int c = 0; c < width && c < b.stride; ++c) {
      pair.pixels[static_cast<size_t>(destRow + r) * stride + c] =
          source.pixels[static_cast<size_t>(r) * b.stride + c];
    }
  }
}

// A pair of two halves of width x height; a half without a source stays transparent.
Sprite MakePair(const Sprite& upper, const Sprite* lower, int width, int height) {
  Sprite pair = MakeSprite(width, height * 2);
  if (!pair.pixels) return pair;
  CopyInto(pair, upper, 0, width, height);
  if (lower && lower->pixels) CopyInto(pair, *lower, height, width, height);
  SetFrame(pair, width, height);
  return pair;
}

// The first player's picture falls back to the shared one, and without either the balloon is left
// unset. The lower half tries the second player's picture only with two players, then the shared
// one, so a single-player load can still fill both halves.
void LoadComboBalloon(Loader& l, Skin& skin) {
  Sprite upper, lower;
  if (!l.Load("comboballoon_p1", upper) && !l.Load("comboballoon", upper)) return;
  const bool hasLower =
      (l.TwoPlayers() && l.Load("comboballoon_p2", lower)) || l.Load("comboballoon", lower);
  int w = upper.width, h = upper.height;
  // A smaller lower picture sets the size of both halves, and CopyInto crops the upper to it:
  // 200x100 over 180x90 gives halves of 180x90.
  if (hasLower && (lower.width < w || lower.height < h)) {
    w = lower.width;
    h = lower.height;
  }
  skin.pic.comboBalloon = MakePair(upper, hasLower ? &lower : nullptr, w, h);
}

// Without its own second-player picture the lower half stays transparent: the second player's
// combo number is then not drawn rather than drawn from undefined pixels.
void LoadComboNumberBalloon(Loader& l, Skin& skin) {
  Sprite upper, lower;
  Sprite& pair = skin.pic.comboNumberBalloon;
  if (l.Load("combonumber_balloon_p1", upper)) {
    const bool hasLower = l.Load("combonumber_balloon_p2", lower);
    pair = MakePair(upper, hasLower ? &lower : nullptr, upper.width, upper.height);
  } else {
    Sprite source;
    if (!l.Load("combonumber_balloon", source) && !l.Load("combonumber", source)) return;
    // Assigning a sprite shares its pixels, so the upper half needs a deep copy before its tint.
    // Otherwise the second player's tint would land on pixels already coloured for the first.
    upper = DeepCopy(source);
    Tint(upper, l.settings.comboBalloonNumberColorP1);
    lower = source;
    Tint(lower, l.settings.comboBalloonNumberColorP2);
    pair = MakePair(upper, &lower, source.width, source.height);
  }
  // The strip holds ten digits side by side, so a 400-pixel width gives frames 40 wide.
  SetFrame(pair, pair.width / 10, pair.height);
}

void LoadNormaGauge(Loader& l, Skin& skin) {
  Sprite first, second;
  const bool hard1 = l.inputs.gaugeChoice[0] > 0, hard2 = l.inputs.gaugeChoice[1] > 0;
  // The hard picture is tried only when this player's gauge choice is above 0, and the normal one
  // stands in when it fails to load. With neither, the placements below are not computed.
  if (!(hard1 && l.Load("normagauge_hard", first)) && !l.Load("normagauge", first)) {
    skin.present.normaGauge = false;
    return;
  }
  bool hasSecond = false;
  if (l.TwoPlayers()) {
    hasSecond = (hard2 && l.Load("normagauge_hard_p2", second)) || l.Load("normagauge_p2", second);
  }
  const int w = first.width, h = first.height;
  // The second gauge counts only when its size equals the first's; otherwise the first is used
  // alone.
  skin.normaGaugeVariants = hasSecond && second.width == w && second.height == h ? 2 : 1;
  Sprite& gauge = skin.pic.normaGauge;
  if (skin.normaGaugeVariants == 2) {
    gauge = MakePair(first, &second, w, h);
  } else {
    gauge = first;
  }
  // The frame is a quarter of one player's picture, not of the pair, so it is the same for one or
  // two variants.
  SetFrame(gauge, w, h / 4);
  skin.normaGaugeUnitCount =
      static_cast<int16_t>(w / (6 * Divisor(l.settings.normaGaugeUnitWidth)));
  const SingleLayout& layout = l.layout.play;
  const int u = l.settings.normaGaugeUnitWidth;
  for (int p = 0; p < 2; ++p) {
    GaugePlacement& g = skin.gauge[p];
    // The layout gives the gauge's middle. With X 300, width 200, clear fraction 0.75 and unit 4:
    // left is 200, clear 150, its neighbours 146 and 154, and widthMinusUnit 196.
    g.left = layout.player[p].normaGaugeX - layout.normaGaugeWidth / 2;
    g.top = layout.player[p].normaGaugeY - gauge.height / 2;
    g.clear = static_cast<int32_t>(layout.normaGaugeWidth * l.inputs.normaClearFraction[p]);
    g.clearMinusUnit = g.clear - u;
    g.clearPlusUnit = g.clear + u;
    g.widthMinusUnit = layout.normaGaugeWidth - u;
  }
}

void LoadDrum(Loader& l, Skin& skin) {
  Sprite drum, second;
  if (!l.Load("mtaiko", drum)) return;
  skin.drumVariants = 1;
  if (l.TwoPlayers() && l.Load("mtaiko_p2", second) && second.width == drum.width &&
      second.height == drum.height) {
    // A second drum that is missing or of another size leaves the single variant set above.
    skin.drumVariants = 2;
    skin.pic.mTaiko = MakePair(drum, &second, drum.width, drum.height);
  } else {
    skin.pic.mTaiko = drum;
  }
}

}  // namespace

// Each loader returns on its own when its picture is missing, so one gap does not stop the others.
void LoadPairs(Loader& l, Skin& skin) {
  LoadComboBalloon(l, skin);
  LoadComboNumberBalloon(l, skin);
  LoadNormaGauge(l, skin);
  LoadDrum(l, skin);
}

}  // namespace kb::skin
