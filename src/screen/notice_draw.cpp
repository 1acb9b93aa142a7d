// The lines of what this play could not keep, at the top of the frame above the result's title,
// cream with a dark outline like the key help. Each line is rendered once per text: the
// renderer keeps the pictures from frame to frame.
#include <algorithm>

#include "screen/frame_parts.h"
#include "skin/skin_load.h"

namespace kb::screen {
namespace {

constexpr int kNoticeTop = 2;
constexpr int kFullFrameHeight = 384;
constexpr int kNoticeOutline = 2;
const Colour kNoticeCream{255 / 250.0, 246 / 250.0, 232 / 250.0};

const Font* NoticeFont(const FrameContext& c) {
  const SkinObjects& o = c.skin().objects;
  return o.selectFont ? o.selectFont.get() : o.songTitleFont.get();
}

const Sprite* NoticePicture(FrameContext& c, size_t i, std::string_view line) {
  TextPicture& picture = c.state.noticePictures[i];
  std::string& madeFor = c.state.noticeMadeFor[i];
  if (!picture.hasDc || madeFor != line) {
    const Font* font = NoticeFont(c);
    if (!font) return nullptr;
    picture = {};
    if (MakeTextPicture(picture, *font, line, kNoticeOutline, kFrameWidth) != 0) return nullptr;
    skin::Tint(picture.sprite, kNoticeCream);
    picture.dc.font = nullptr;  // the skin's font may go with the next load
    madeFor = line;
  }
  return &picture.sprite;
}

}  // namespace

void DrawNotice(FrameContext& c) {
  const size_t count = std::min<size_t>(c.snap.notice.count, kNoticeLines);
  const Sprite* lines[kNoticeLines] = {};
  int height = 0;
  for (size_t i = 0; i < count; ++i) {
    lines[i] = NoticePicture(c, i, c.snap.notice.Line(i));
    if (lines[i] && lines[i]->pixels) height += lines[i]->height;
  }
  // The full window has room above the result's title; a strip has none, so the lines sit on
  // its bottom edge, below the compact result's first line.
  int top = c.fb.height >= kFullFrameHeight ? kNoticeTop : c.fb.height - height;
  for (size_t i = 0; i < count; ++i) {
    const Sprite* line = lines[i];
    if (!line || !line->pixels) continue;
    DrawCentred(c.fb, *line, kFrameWidth / 2, top + line->height / 2, 0, 0, line->width,
                line->height);
    top += line->height;
  }
}

}  // namespace kb::screen
