// The scroll-field cache (eight lane images per player and background state, composed over the
// background) and the hit-flash cache built from it.
#include <algorithm>
#include <array>
#include <vector>

#include "gfx/blitters.h"
#include "skin/field_mix.h"
#include "skin/skin_load.h"

namespace kb::skin {
namespace {

constexpr const char* kFieldNames[] = {"sfieldbg", "sfieldflash_red", "sfieldflash_blue",
                                       "sfieldflash_yellow", "sfieldbg_gogo"};
// Image index -> picture above.
constexpr int kPictureOf[8] = {0, 1, 2, 3, 4, 1, 2, 3};

struct Rgb3 {
  int r, g, b;
};
constexpr Rgb3 kBuiltIn[8] = {{20, 20, 20},   {250, 20, 20}, {20, 20, 250}, {250, 200, 20},
                              {150, 50, 150}, {250, 20, 20}, {20, 20, 250}, {250, 200, 20}};

// The built-in colour's coverage at field column x (already mirrored where it must be), in
// 255ths.
int BuiltInCoverage(int i, int x, int unmirroredX) {
  if (i == 0) return 255;
  if (i == 4) return unmirroredX / 2 < 256 ? 255 - unmirroredX / 2 : 0;
  return std::max(0, 255 - x);
}

struct FieldGeometry {
  int width = 0, height = 0, left = 0, top = 0;
  bool mirrored = false;
};

// The row under image row y: the frame's background for the plain field, else the plain (or
// go-go) image already composed. Frame columns past its edge repeat the edge column.
const uint32_t* UnderRow(int i, const FieldGeometry& g, const FrameBuffer& frame, int maxY,
                         const uint32_t* out, int underRow, int y, uint32_t* edgeRow) {
  if (i != 0) return out + static_cast<size_t>(underRow + y) * g.width;
  if (maxY < 0) {
    std::fill(edgeRow, edgeRow + g.width, 0u);
    return edgeRow;
  }
  const int fy = std::clamp(g.top + y, 0, maxY);
  const uint32_t* src = frame.section.data() + static_cast<size_t>(fy) * kFrameWidth;
  const int left = g.mirrored ? 0 : g.left;
  if (left >= 0 && left + g.width <= kFrameWidth) return src + left;
  for (int x = 0; x < g.width; ++x) edgeRow[x] = src[std::clamp(left + x, 0, kFrameWidth - 1)];
  return edgeRow;
}

// The colour words (coverage in the alpha byte) of one image row, mirrored where it must be;
// picture columns past 512 cover nothing. A picture row that serves as it is is not copied.
const uint32_t* ColourRow(int i, const uint32_t* pictureRow, const FieldGeometry& g,
                          uint32_t* colour) {
  if (pictureRow && !g.mirrored) {
    if (g.width <= 512) return pictureRow;
    std::copy(pictureRow, pictureRow + 512, colour);
    std::fill(colour + 512, colour + g.width, 0u);
    return colour;
  }
  for (int x = 0; x < g.width; ++x) {
    const int px = g.mirrored ? g.width - 1 - x : x;
    if (pictureRow) {
      colour[x] = px < 512 ? pictureRow[px] : 0;
    } else {
      const Rgb3 c = kBuiltIn[i];
      colour[x] = static_cast<uint32_t>(BuiltInCoverage(i, px, x)) << 24 |
                  static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
                  static_cast<uint32_t>(c.b);
    }
  }
  return colour;
}

// One lane image: rows [row, row + height) of the cache.
void ComposeImage(int i, const Sprite& picture, const FieldGeometry& g, const FrameBuffer& frame,
                  Sprite& cache, int row, int underRow) {
  const bool usePicture = picture.pixels && picture.header.header.biWidth == 512;
  const SourceBounds pb = BoundsOf(picture);
  const int ph = usePicture ? std::min(pb.rows, g.height) : 0;
  const int first = std::max(0, g.height / 2 - ph / 2);
  const int sectionRows = static_cast<int>(frame.section.size() / kFrameWidth);
  const int maxY = std::min(frame.height, sectionRows) - 1;
  uint32_t* out = cache.pixels.get();
  std::vector<uint32_t> edgeRow(static_cast<size_t>(g.width));
  std::vector<uint32_t> colour(static_cast<size_t>(g.width));
  for (int y = 0; y < g.height; ++y) {
    const uint32_t* under = UnderRow(i, g, frame, maxY, out, underRow, y, edgeRow.data());
    uint32_t* dst = out + static_cast<size_t>(row + y) * g.width;
    const int py = y - first;
    if (usePicture && (py < 0 || py >= ph)) {
      // Outside the picture nothing covers the field.
      for (int x = 0; x < g.width; ++x) dst[x] = under[x] & 0x00FFFFFFu;
      continue;
    }
    const uint32_t* pictureRow =
        usePicture ? picture.pixels.get() + static_cast<size_t>(py) * 512 : nullptr;
    const uint32_t* colours = ColourRow(i, pictureRow, g, colour.data());
    if (i >= 5)
      FieldMixRow<1>(under, colours, g.width, dst);
    else
      FieldMixRow<0>(under, colours, g.width, dst);
  }
}

// Caches past this size are refused like a failed allocation.
void CheckBudget(const Loader& l, size_t pixels) {
  if (pixels > l.inputs.cacheBudgetPixels) throw std::bad_alloc();
}

Sprite MirroredCopy(const Sprite& s) {
  Sprite out = DeepCopy(s);
  const SourceBounds b = BoundsOf(s);
  for (int r = 0; r < b.rows; ++r) {
    uint32_t* row = out.pixels.get() + static_cast<size_t>(r) * b.stride;
    std::reverse(row, row + std::min(b.stride, s.width));
  }
  return out;
}

void BuildHitFlash(Loader& l, Skin& skin, const FieldGeometry& g, int players, int states) {
  Sprite hit;
  if (!l.Load("sfieldflash_hit", hit)) return;
  if (l.inputs.mirrorPlay) hit = MirroredCopy(hit);
  const int pw = hit.width, ph = std::min(hit.height, g.height);
  CheckBudget(l, static_cast<size_t>(pw) * ph * players * 4);
  Sprite cache = MakeSprite(pw, ph * players * 4);
  if (!cache.pixels) return;
  const int from = std::max(0, (g.height - ph) / 2);
  for (int p = 0; p < players; ++p) {
    for (int i = 0; i < 4; ++i) {
      const int row = (p * 4 + i) * ph;
      if (i > 0) {
        const int fieldRow = ((p * states) * 8 + i) * g.height + from;
        for (int y = 0; y < ph; ++y) {
          const uint32_t* src =
              skin.scrollFieldCache.pixels.get() + static_cast<size_t>(fieldRow + y) * g.width;
          std::copy(src, src + std::min(pw, g.width),
                    cache.pixels.get() + static_cast<size_t>(row + y) * pw);
        }
      }
      ComposeSprite(ph, pw, row, cache, hit, 0, 0);
    }
  }
  SetFrame(cache, pw, ph);
  skin.hitFlashCache = cache;
}

}  // namespace

void BuildFieldCaches(Loader& l, Skin& skin, FrameBuffer& frame) {
  const int players = std::clamp(l.inputs.playerCount, 1, 2);
  const int states = skin.background.stateCount[0];
  FieldGeometry g;
  g.width = l.lanes[0].width;
  g.height = l.lanes[0].height;
  g.mirrored = l.inputs.mirrorPlay != 0;
  if (g.width <= 0 || g.height <= 0) return;
  const size_t images = static_cast<size_t>(players) * states * 8;
  CheckBudget(l, images * g.width * g.height);
  // Every image below writes each of its rows whole.
  Sprite cache = MakeSpriteForOverwrite(g.width, static_cast<int>(images * g.height), l.pool);
  std::array<Sprite, 5> pictures;
  for (int k = 0; k < 5; ++k) {
    if (l.Load(kFieldNames[k], pictures[k]) && pictures[k].width != 512 && !l.fieldMessageShown) {
      l.Message("音符が流れる部分の背景画像の横幅は512ピクセルにしてください");
      l.fieldMessageShown = true;
    }
  }
  const Sprite& goGo = skin.background.goGoLayer;
  // Each state's background is painted once and serves both players' images.
  for (int s = 0; s < states; ++s) {
    PaintBackground(skin.background, s, l.options, frame, skin.paintHalf);
    for (int p = 0; p < players; ++p) {
      g.left = l.lanes[p].left;
      g.top = l.lanes[p].top;
      const int y = l.layout.play.player[p].scrollFieldY;
      const int goGoRow = l.options.Showscore != 1 ? y - 24 : y - g.height / 2;
      const int base = (p * states + s) * 8;
      for (int i = 0; i < 8; ++i) {
        const int row = (base + i) * g.height;
        const int under = i >= 5 ? (base + 4) * g.height : base * g.height;
        ComposeImage(i, pictures[kPictureOf[i]], g, frame, cache, row, under);
        if (i >= 4 && goGo.pixels)
          ComposeSprite(g.height, g.width, row, cache, goGo, g.mirrored ? 0 : g.left, goGoRow);
      }
    }
  }
  SetFrame(cache, g.width, g.height);
  skin.scrollFieldCache = cache;
  // The frame buffer is left showing the plain background, as the load painted it.
  PaintBackground(skin.background, 0, l.options, frame, skin.paintHalf);
  BuildHitFlash(l, skin, g, players, states);
}

}  // namespace kb::skin
