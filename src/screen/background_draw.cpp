// The background behind the lanes: each player's state (normal, cleared, hot, missing) and its
// fade, the go-go half, the scrolling backdrop and the split between two players' parts.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "chart/scroll_math.h"
#include "screen/frame_parts.h"

namespace kb::screen {
namespace {

bool Has(const BackgroundSet& set, int index) {
  return set.bg[index].pixels != nullptr;
}

// The background state of a player this frame, kept with its change time and the state that
// fades out.
int UpdateState(FrameContext& c, int p) {
  const BackgroundSet& set = c.skin().background;
  const PlayerView& pl = c.snap.players[p];
  ScreenState& st = c.state;
  const int count = std::max(1, set.stateCount[0]);
  const int miss = count - 1;
  const bool hasMiss = Has(set, kBgMiss), hasClear = Has(set, kBgClear), hasHot = Has(set, kBgHot);
  const int j = pl.judgementShown, r = pl.clearState;
  const bool g = pl.gaugeMode != 0;
  const int prev = st.bgComputed[p] == 3 ? miss : st.bgComputed[p];
  int state = prev;
  if (j == 0 && !InGogo(pl) && hasMiss) {
    state = miss;
  } else if (r == 0) {
    state = 0;
  } else if (r == 2 && hasHot) {
    state = 2;
  } else if (r >= 1 && hasClear) {
    state = 1;
  }
  st.bgComputed[p] = state;
  if (state != prev && prev < count) {
    st.bgChangeTime[p] = c.now;
    st.bgFading[p] = prev;
  }
  int& fading = st.bgFading[p];
  if (!hasMiss) {
    if (state == 2 && !hasHot) state = 1;
    if (!hasClear) state = 0;
  } else if (((state >= 1 && !hasClear) || g) && j != 0) {
    state = 0;
    fading = 0;
  } else {
    if ((state == 2 && !hasHot) || g) {
      if (j != 0) {
        state = 1;
        fading = 1;
      } else if (g && state >= 1 && state < miss) {
        state = 0;
        fading = 0;
      }
    }
    if (g && ((fading >= 1 && hasClear) || (fading == 2 && hasHot))) fading = 0;
  }
  st.bgState[p] = std::clamp(state, 0, miss);
  return st.bgState[p];
}

const Sprite& PictureOf(const FrameContext& c, int p, int state) {
  const BackgroundSet& set = c.skin().background;
  const int miss = std::max(1, set.stateCount[0]) - 1;
  if (state > 0 && state == miss && Has(set, kBgMiss)) {
    if (Has(set, kBgMissClear) && c.snap.players[p].clearState >= 1) return set.bg[kBgMissClear];
    return set.bg[kBgMiss];
  }
  if (state == 1 && Has(set, kBgClear)) return set.bg[kBgClear];
  if (state == 2 && Has(set, kBgHot)) return set.bg[kBgHot];
  return set.bg[kBg];
}

struct Band {
  int destTop = 0;  // first frame row of the band
  int srcTop = 0;   // picture row shown there
  int rows = 0;
  int split = 0;  // frame rows from here on belong to the second player
};

Band BandOf(const FrameContext& c) {
  const BackgroundSet& set = c.skin().background;
  Band b;
  const int shown = std::min(set.height, 384);
  if (c.screen.options.Showscore == 1) {
    b.destTop = c.skin().paintHalf - shown / 2;
    b.rows = shown;
  } else {
    b.srcTop = 32;
    b.rows = c.fb.height;
  }
  b.split = c.fb.height;
  if (c.screen.playerCount == 2)
    b.split = (c.screen.lanes[0].top + c.screen.lanes[0].height + c.screen.lanes[1].top) / 2;
  return b;
}

// Columns [x0, x1) of a frame row from a picture row: columns from offset on, wrapped at the
// loop width and repeated across the frame; offset 0 and the full width copy the row as it is.
// A row the picture does not have is black.
void CopyColumns(uint32_t* dst, const Sprite& pic, int srcRow, int x0, int x1, int offset,
                 int loop) {
  const SourceBounds b = BoundsOf(pic);
  if (srcRow < 0 || srcRow >= b.rows) {
    std::fill(dst + x0, dst + x1, 0u);
    return;
  }
  const uint32_t* src = pic.pixels.get() + static_cast<size_t>(srcRow) * b.stride;
  loop = std::clamp(loop, 1, std::min(b.stride, kFrameWidth));
  for (int x = x0; x < x1;) {
    const int from = (offset + x) % loop;
    const int n = std::min(loop - from, x1 - x);
    std::memcpy(dst + x, src + from, static_cast<size_t>(n) * sizeof(uint32_t));
    x += n;
  }
}

// The columns of frame row dy that no lane copies over later in the frame.
struct OpenColumns {
  int count = 0;
  std::array<std::array<int, 2>, kMaxPlayers + 1> spans{};
};

OpenColumns OpenAt(const std::array<FrameRect, kMaxPlayers>& covers, int dy) {
  std::array<std::array<int, 2>, kMaxPlayers> shut{};
  int n = 0;
  for (const FrameRect& r : covers)
    if (!r.Empty() && dy >= r.y0 && dy < r.y1) shut[n++] = {r.x0, r.x1};
  std::sort(shut.begin(), shut.begin() + n);
  OpenColumns open;
  int x = 0;
  for (int i = 0; i < n; ++i) {
    if (shut[i][0] > x) open.spans[open.count++] = {x, shut[i][0]};
    x = std::max(x, shut[i][1]);
  }
  if (x < kFrameWidth) open.spans[open.count++] = {x, kFrameWidth};
  return open;
}

// One frame row from a picture row (see CopyColumns), but for the columns a lane covers.
void CopyRow(FrameBuffer& fb, const Sprite& pic, int srcRow, int destRow, int offset, int loop,
             const std::array<FrameRect, kMaxPlayers>& covers) {
  uint32_t* dst = fb.section.data() + static_cast<size_t>(destRow) * kFrameWidth;
  bool covered = false;
  for (const FrameRect& r : covers) covered = covered || (destRow >= r.y0 && destRow < r.y1);
  if (!covered) {
    CopyColumns(dst, pic, srcRow, 0, kFrameWidth, offset, loop);
    return;
  }
  const OpenColumns open = OpenAt(covers, destRow);
  for (int i = 0; i < open.count; ++i)
    CopyColumns(dst, pic, srcRow, open.spans[i][0], open.spans[i][1], offset, loop);
}

}  // namespace

void DrawBackgrounds(FrameContext& c) {
  const BackgroundSet& set = c.skin().background;
  std::vector<uint32_t>& section = c.fb.section;
  const int players = std::clamp(c.screen.playerCount, 1, kMaxPlayers);
  std::array<int, kMaxPlayers> state{};
  for (int p = 0; p < players; ++p) state[p] = UpdateState(c, p);
  if (!Has(set, kBg)) {
    std::fill(section.begin(), section.end(), 0u);
    return;
  }
  const ImageSettings& s = c.screen.settings;
  const bool playing = c.snap.stageStatus == kStagePlaying;
  const bool scrolling = s.backGroundScrollSpeed != 0 && playing;
  const int loop = std::max(1, s.backGroundLoopWidth);
  const Band band = BandOf(c);
  const int limit = std::min(c.fb.height, static_cast<int>(c.fb.section.size() / kFrameWidth));
  std::array<int, kMaxPlayers> offset{}, goGoRows{};
  for (int p = 0; p < players; ++p) {
    const int32_t t = c.frameTime;
    offset[p] =
        scrolling
            ? static_cast<int>(
                  static_cast<int64_t>((t + 10240) / 25.0 * s.backGroundScrollSpeed + 10240) % loop)
            : 0;
    if (offset[p] < 0) offset[p] += loop;
    goGoRows[p] = set.doubled && InGogo(c.snap.players[p]) ? set.height : 0;
  }
  const bool variants = Has(set, kBgClear) || Has(set, kBgHot) || Has(set, kBgMiss);
  // Every row of the band is written whole, so only the rows above and below it are cleared:
  // clearing the whole section first would write most of it twice.
  const int first = std::clamp(band.destTop, 0, limit);
  const int last = std::clamp(band.destTop + band.rows, first, limit);
  std::fill(section.begin(), section.begin() + static_cast<ptrdiff_t>(first) * kFrameWidth, 0u);
  std::fill(section.begin() + static_cast<ptrdiff_t>(last) * kFrameWidth, section.end(), 0u);
  // What a lane copies over later is not drawn here (the lanes' pixels do not depend on it).
  std::array<FrameRect, kMaxPlayers> covers{};
  for (int p = 0; p < players; ++p) covers[p] = LaneCover(c, p);
  for (int r = 0; r < band.rows; ++r) {
    const int dy = band.destTop + r;
    if (dy < 0 || dy >= limit) continue;
    const int p = players == 2 && dy >= band.split ? 1 : 0;
    const int sy = band.srcTop + r + goGoRows[p];
    CopyRow(c.fb, PictureOf(c, p, state[p]), sy, dy, offset[p], scrolling ? loop : kFrameWidth,
            covers);
  }
  if (!variants) return;
  // The previous state's picture fades out over the new one.
  for (int p = 0; p < players; ++p) {
    const uint32_t e = Since(c.now, c.state.bgChangeTime[p]);
    if (e >= 200 * c.f) continue;
    const Sprite& old = PictureOf(c, p, c.state.bgFading[p]);
    if (&old == &PictureOf(c, p, state[p])) continue;
    const int fade = static_cast<int>(e / c.f / 200 * 255);
    const int top = std::max(band.destTop, p == 1 ? band.split : 0);
    const int end = std::min(band.destTop + band.rows, p == 0 && players == 2 ? band.split : limit);
    if (end > top)
      DrawFaded(c.fb, old, 0, top, kFrameWidth, end - top, 0,
                band.srcTop + (top - band.destTop) + goGoRows[p], fade);
  }
}

}  // namespace kb::screen
