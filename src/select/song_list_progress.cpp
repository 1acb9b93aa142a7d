#include "select/song_list_progress.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/platform.h"

namespace kb {
namespace {
constexpr uint32_t kPresentIntervalMs = 16;
constexpr int kNameTop = 20;  // the wait text's rows above are never touched again
constexpr int kNameY = 22;
}  // namespace

SongListProgress::SongListProgress(Platform& platform, int width, int height)
    : platform_(platform),
      width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * height, 0) {
  SelectBitmap(dc_, pixels_.data(), width_, height_);
  font_ = fonts_.CreateFont(0, 0, "");
  dc_.font = font_.get();
  dc_.textColour = Rgb(250, 250, 250);
  dc_.transparentText = true;
  TextOut(dc_, 2, 2, "Wait a moment...");
  // The first name clears everything from row 20 down, wherever the wait text's glyphs reached.
  dirtyBottom_ = height_;
  lastPresent_ = platform_.TimeGetTime() - kPresentIntervalMs;
}

SongListProgress::~SongListProgress() = default;

void SongListProgress::Show(std::string_view nameUtf8) {
  name_.assign(nameUtf8);
  pending_ = true;
  if (platform_.TimeGetTime() - lastPresent_ >= kPresentIntervalMs) Present();
}

void SongListProgress::Finish() {
  if (pending_) Present();
}

// Only the previous name's rows are cleared: its cell and one more cell height below it, which
// holds whatever a face draws beyond the cell. Everything below that band is still black.
void SongListProgress::DrawName() {
  const int cell = font_ ? font_->Height() : 0;
  PatBlt(dc_, 0, kNameTop, width_, dirtyBottom_ - kNameTop, RasterOp::Blackness);
  TextOut(dc_, 2, kNameY, Utf8ToCp932(name_));
  dirtyBottom_ = std::min(height_, kNameY + 2 * cell);
}

void SongListProgress::Present() {
  DrawName();
  // PresentFrame shows the frame at once; a repaint after it would only draw it a second time.
  platform_.PresentFrame(pixels_.data(), width_, height_);
  lastPresent_ = platform_.TimeGetTime();
  pending_ = false;
  ++framesShown_;
}

}  // namespace kb
