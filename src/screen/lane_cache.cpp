// The lane's opaque copy as later layers rely on it: where it covers the frame (so the
// background need not be drawn there first) and the lane with its branch layers kept whole
// while the layers stand still, so the layers are blended once rather than every frame.
#include <algorithm>
#include <cstring>

#include "gfx/blit_walk.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

int SectionRows(const FrameBuffer& fb) {
  return std::min(fb.height, static_cast<int>(fb.section.size() / kFrameWidth));
}

// The frame as the blitters see it is the section itself, row for row.
bool BlitsOntoSection(const FrameBuffer& fb) {
  return fb.dc.pixels == fb.section.data() && fb.dc.width == kFrameWidth;
}

struct KeyWriter {
  std::array<long long, 40>& key;
  size_t at = 0;
  void Add(long long v) {
    if (at < key.size()) key[at++] = v;
  }
  void Add(const Sprite& s) {
    Add(s.header.header.biWidth);
    Add(s.header.header.biHeight);
    Add(static_cast<long long>(s.pixelCount));
    Add(s.width);
    Add(s.height);
  }
};

// Everything the lane's copy and its layers are placed and clipped by, besides the buffers.
std::array<long long, 40> KeyOf(const FrameContext& c, const PlayerFrame& pf, int tracks) {
  std::array<long long, 40> key{};
  KeyWriter w{key};
  const LaneViewport& lane = pf.lane;
  for (long long v :
       {lane.left, lane.top, lane.right, lane.bottom, lane.width, lane.height, lane.centreY})
    w.Add(v);
  const blit::Target t = blit::TargetOf(c.fb);
  for (long long v : {LaneImageBase(c, pf.p), tracks, pf.player.targetTrack, SectionRows(c.fb),
                      t.width, t.height})
    w.Add(v);
  w.Add(c.skin().scrollFieldCache);
  for (int k = 0; k < tracks; ++k) w.Add(c.skin().branchLayers[pf.p][k]);
  return key;
}

bool Inside(FrameRect inner, FrameRect outer) {
  return inner.Empty() || (inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 &&
                           inner.y1 <= outer.y1);
}

// Every branch layer, clipped as the lane drawer clips it, lands inside every image's copy.
bool LayersInsideCopy(const FrameContext& c, const PlayerFrame& pf, int tracks) {
  const LaneViewport& lane = pf.lane;
  const FrameRect copy = LaneCopyRect(c, lane, LaneImageBase(c, pf.p) + 7);
  const blit::Target t = blit::TargetOf(c.fb);
  for (int k = 0; k < tracks; ++k) {
    const Sprite& layer = c.skin().branchLayers[pf.p][k];
    const int y = pf.CentreY() + (pf.player.targetTrack - k) * lane.height;
    const int dx = lane.left, dy = y - layer.height / 2, w = std::min(lane.width, 512);
    if (dx >= t.width || !layer.pixels) continue;
    const blit::Walk walk =
        blit::ClipWalk(dx, dy, w, layer.height, 512 - w, 0, std::max<long long>(lane.left, 0),
                       std::min<long long>(static_cast<long long>(lane.left) + lane.width, t.width),
                       std::max<long long>(lane.top, 0), std::min<long long>(lane.bottom, t.height),
                       BoundsOf(layer));
    if (walk.Empty()) continue;
    const FrameRect drawn{dx + walk.c0, dy + walk.r0, dx + walk.c1, dy + walk.r1};
    if (!Inside(drawn, copy)) return false;
  }
  return !copy.Empty();
}

void CopyOut(const FrameBuffer& fb, FrameRect r, std::vector<uint32_t>& out) {
  const size_t w = static_cast<size_t>(r.x1 - r.x0);
  out.resize(w * static_cast<size_t>(r.y1 - r.y0));
  for (int y = r.y0; y < r.y1; ++y)
    std::memcpy(out.data() + static_cast<size_t>(y - r.y0) * w,
                fb.section.data() + static_cast<size_t>(y) * kFrameWidth + r.x0,
                w * sizeof(uint32_t));
}

bool CopyIn(FrameBuffer& fb, FrameRect r, const std::vector<uint32_t>& in) {
  const size_t w = static_cast<size_t>(r.x1 - r.x0);
  if (r.Empty() || in.size() != w * static_cast<size_t>(r.y1 - r.y0)) return false;
  for (int y = r.y0; y < r.y1; ++y)
    std::memcpy(fb.section.data() + static_cast<size_t>(y) * kFrameWidth + r.x0,
                in.data() + static_cast<size_t>(y - r.y0) * w, w * sizeof(uint32_t));
  return true;
}

}  // namespace

FrameRect LaneCover(const FrameContext& c, int p) {
  const int players = std::clamp(c.screen.playerCount, 1, kMaxPlayers);
  if (p >= players || c.screen.charts.charts[p].gameType != 0) return {};
  // The full result is drawn after the first player: no later lane is drawn.
  if (p > 0 && ResultShown(c, 2)) return {};
  // The variant with the most rows cut off by the picture's end has the fewest rows.
  return LaneCopyRect(c, LaneAsDrawn(c, p), LaneImageBase(c, p) + 7);
}

bool DrawLaneComposite(FrameContext& c, PlayerFrame& pf, int variant) {
  const Skin& skin = c.skin();
  const auto& layers = skin.branchLayers[pf.p];
  const int tracks = std::min(pf.chart.trackCount, kMaxTracks);
  if (tracks <= 1 || !layers[0].pixels || !skin.scrollFieldCache.pixels || variant < 0 ||
      variant >= 8 || !BlitsOntoSection(c.fb) || LayerSlide(c, pf) != 0)
    return false;
  LaneComposite& kept = c.state.laneComposite[pf.p];
  const std::array<long long, 40> key = KeyOf(c, pf, tracks);
  bool same = kept.key == key && kept.field == skin.scrollFieldCache.pixels;
  for (int k = 0; k < tracks && same; ++k) same = kept.layers[k] == layers[k].pixels;
  if (!same) {
    kept = LaneComposite{};
    kept.key = key;
    kept.field = skin.scrollFieldCache.pixels;
    for (int k = 0; k < tracks; ++k) kept.layers[k] = layers[k].pixels;
    kept.usable = LayersInsideCopy(c, pf, tracks);
  }
  if (!kept.usable) return false;
  const int image = LaneImageBase(c, pf.p) + variant;
  const FrameRect rect = LaneCopyRect(c, pf.lane, image);
  std::vector<uint32_t>& made = kept.images[variant];
  if (CopyIn(c.fb, rect, made)) return true;
  const Sprite& field = skin.scrollFieldCache;
  CopyRect(c.fb, field, image * field.height + (rect.y0 - pf.lane.top), rect);
  DrawBranchLayers(c, pf);
  CopyOut(c.fb, rect, made);
  return true;
}

}  // namespace kb::screen
