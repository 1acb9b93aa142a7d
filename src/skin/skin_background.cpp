// The background set, its fitting to the window mode and the branch-layer cache.
#include <algorithm>
#include <string>

#include "gfx/blitters.h"
#include "platform/encoding.h"
#include "skin/skin_load.h"

namespace kb::skin {
namespace {

// "画像ファイルを読み込めません": the background's file exists but is not a picture it can read
// (caption: the file).
constexpr char kCannotReadPictureText[] =
    "\x89\xe6\x91\x9c\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdf"
    "\x82\xdc\x82\xb9\x82\xf1";
constexpr const char* kVariantNames[] = {"bg_clear", "bg_hot", "bg_miss", "bg_miss_clear"};
constexpr const char* kVariantMessages[] = {"bg_clearの画像サイズはbgと同じにしてください",
                                            "bg_hotの画像サイズはbgと同じにしてください",
                                            "bg_missの画像サイズはbgと同じにしてください",
                                            "bg_miss_clearの画像サイズはbgと同じにしてください"};

// The plain picture above, the picture with the go-go layer blended in below.
Sprite WithGoGoHalf(const Sprite& plain, const Sprite& goGo, BufferPool* pool) {
  const int h = plain.height;
  Sprite out = MakeSpriteForOverwrite(plain.width, h * 2, pool);
  if (!out.pixels) return out;
  const size_t half = static_cast<size_t>(plain.width) * h;
  CopyRectInto(plain, 0, 0, plain.width, h, out.pixels.get());
  std::copy(out.pixels.get(), out.pixels.get() + half, out.pixels.get() + half);
  ComposeSprite(std::min(h, goGo.height), plain.width, h, out, goGo, 0, 0);
  return out;
}

// The 80-row band of a stored background starting at row offset (of each half).
Sprite Band(const Sprite& stored, int plainHeight, bool doubled, int offset) {
  Sprite band = MakeSprite(stored.header.header.biWidth, doubled ? 160 : 80);
  if (!band.pixels) return band;
  Sprite top = CopyRect(stored, 0, offset, band.width, 80);
  std::copy(top.pixels.get(), top.pixels.get() + top.pixelCount, band.pixels.get());
  if (doubled) {
    Sprite low = CopyRect(stored, 0, plainHeight + offset, band.width, 80);
    std::copy(low.pixels.get(), low.pixels.get() + low.pixelCount,
              band.pixels.get() + top.pixelCount);
  }
  return band;
}

void LoadBackgroundSet(Loader& l, BackgroundSet& set) {
  const bool two = l.TwoPlayers();
  if ((two && l.Load("bglayer_gogo_p2", set.goGoLayer)) || l.Load("bglayer_gogo", set.goGoLayer)) {
    if (set.goGoLayer.width != 512) {
      l.Message("ゴーゴーレイヤーの横幅は512ピクセルにしてください");
      Drop(set.goGoLayer, false);
    }
  }
  Sprite bg;
  std::string broken;
  const bool p2 = two && l.Load("bg_p2", bg, &broken);
  if ((p2 || l.Load("bg", bg, &broken)) && bg.width != 512) {
    l.Message("背景画像の横幅は512ピクセルにしてください");
    Drop(bg, false);
  }
  // A background file that cannot be read is named; its variants have nothing to match, and
  // their size messages would only point away from it.
  const bool bgBroken = !bg.pixels && !broken.empty();
  if (bgBroken) l.platform.ShowMessageBox(kCannotReadPictureText, Utf8ToCp932(broken));
  set.height = bg.height;
  set.doubled = bg.pixels && set.goGoLayer.pixels;
  const auto store = [&](const Sprite& s) {
    return set.doubled ? WithGoGoHalf(s, set.goGoLayer, l.pool) : s;
  };
  if (bg.pixels) set.bg[kBg] = store(bg);
  for (int v = 0; v < 4 && !bgBroken; ++v) {
    Sprite pic;
    const std::string name = std::string(kVariantNames[v]) + (p2 ? "_p2" : "");
    if (!l.Load(name, pic)) continue;
    if (pic.width != bg.width || pic.height != bg.height || !bg.pixels) {
      l.Message(kVariantMessages[v]);
      continue;
    }
    set.bg[kBgClear + v] = store(pic);
  }
  int count = 1;
  if (set.bg[kBgClear].pixels) count = 2;
  if (set.bg[kBgHot].pixels) count = 3;
  if (set.bg[kBgMiss].pixels) ++count;
  set.stateCount = {count, count};
}

// Strip mode: the field and its band of background at the top of a 48- or 80-row frame.
void FitStrip(Loader& l, BackgroundSet& set, int& frameHeight, Layout& layout, LaneViewports& lanes,
              int& half) {
  const int showScore = l.options.Showscore;
  frameHeight = 48 + 32 * showScore;
  half = frameHeight / 2;
  int32_t& y = layout.play.player[0].scrollFieldY;
  if (y + 24 > set.height) y = set.height - 24;
  const int offset = y - 56;
  for (Sprite& s : set.bg) {
    if (s.pixels) s = Band(s, set.height, set.doubled, offset);
  }
  if (set.goGoLayer.pixels)
    set.goGoLayer = Band(set.goGoLayer, set.goGoLayer.height, false, offset);
  set.height = 80;
  y = 24 + 32 * showScore;
  LaneViewport& lane = lanes[0];
  lane.top = y - lane.height / 2;
  lane.bottom = lane.top + lane.height;
}

}  // namespace

int BackgroundForState(const BackgroundSet& set, int state) {
  if (state == set.stateCount[0] - 1 && set.bg[kBgMiss].pixels && state > 0) return kBgMiss;
  if (state == 1 && set.bg[kBgClear].pixels) return kBgClear;
  if (state == 2 && set.bg[kBgHot].pixels) return kBgHot;
  // A state whose picture is missing (bg_hot without bg_clear) shows the plain background.
  return kBg;
}

void PaintBackground(const BackgroundSet& set, int state, const Options& options,
                     FrameBuffer& frame, int half) {
  const Sprite& bg = set.bg[BackgroundForState(set, state)];
  const SourceBounds b = BoundsOf(bg);
  const int sectionRows = static_cast<int>(frame.section.size() / kFrameWidth);
  const int shown = std::min(set.height, 384);
  const bool centred = options.Showscore == 1;
  const int rows = centred ? shown : frame.height;
  const int destTop = centred ? half - shown / 2 : 0;
  const int srcTop = centred ? 0 : 32;
  const int width = std::min(b.stride, kFrameWidth);
  // Each word of the section is written once: a background row where one lands, else 0.
  uint32_t* section = frame.section.data();
  for (int dy = 0; dy < sectionRows; ++dy) {
    uint32_t* row = section + static_cast<size_t>(dy) * kFrameWidth;
    const long long r = static_cast<long long>(dy) - destTop, sy = srcTop + r;
    int copied = 0;
    if (r >= 0 && r < rows && dy < frame.height && sy < shown && sy < b.rows) {
      const uint32_t* from = bg.pixels.get() + static_cast<size_t>(sy) * b.stride;
      std::copy(from, from + width, row);
      copied = width;
    }
    std::fill(row + copied, row + kFrameWidth, 0u);
  }
  std::fill(section + static_cast<size_t>(sectionRows) * kFrameWidth,
            section + frame.section.size(), 0u);
}

void BuildBackgrounds(Loader& l, Skin& skin, int layoutHeight, FrameBuffer& frame, Layout& layout,
                      LaneViewports& lanes) {
  BackgroundSet& set = skin.background;
  LoadBackgroundSet(l, set);
  int half = std::max(0, layoutHeight / 2);
  for (int p = 0; p < l.inputs.playerCount && p < 2; ++p) {
    LaneViewport& lane = lanes[p];
    int32_t& y = layout.play.player[p].scrollFieldY;
    lane.top = y - lane.height / 2;
    lane.right = lane.left + lane.width;
    lane.bottom = lane.top + lane.height;
    if (l.options.Windowmode != 2 && y + 40 > set.height) y = 56;
  }
  int height = 384;
  if (l.options.Showscore == 0 || l.options.Windowmode != 2)
    FitStrip(l, set, height, layout, lanes, half);
  // Set once, to its final value: the render thread may be drawing while a load runs, and
  // must never see a height the section does not hold.
  frame.height = height;
  skin.paintHalf = half;
  PaintBackground(set, 0, l.options, frame, half);
}

void LoadBranchLayers(Loader& l, Skin& skin) {
  static constexpr const char* kNames[] = {"normallayer", "expertlayer", "masterlayer"};
  const int slotHeight = l.lanes[0].height;
  for (int p = 0; p < l.inputs.playerCount && p < 2; ++p) {
    for (int k = 0; k < 3; ++k) {
      // Both players look the same names up in the same folders: the second shares the slot
      // the first made rather than reading the file again.
      if (p > 0 && skin.branchLayers[0][k].pixels) {
        skin.branchLayers[p][k] = skin.branchLayers[0][k];
        continue;
      }
      Sprite layer;
      if (!l.Load(kNames[k], layer)) continue;
      if (layer.width != 512) {
        l.Message("分岐レイヤーの横幅は512ピクセルにしてください");
        break;
      }
      const int h = std::min(layer.height, slotHeight);
      const int first = slotHeight / 2 - h / 2;
      Sprite slot = MakeSprite(512, slotHeight);
      if (!slot.pixels) continue;
      for (int r = 0; r < h; ++r) {
        if (first + r < 0 || first + r >= slotHeight) continue;
        std::copy(layer.pixels.get() + static_cast<size_t>(r) * 512,
                  layer.pixels.get() + static_cast<size_t>(r + 1) * 512,
                  slot.pixels.get() + static_cast<size_t>(first + r) * 512);
      }
      skin.branchLayers[p][k] = slot;
    }
  }
}

}  // namespace kb::skin
