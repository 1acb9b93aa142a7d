#include "select/song_list_progress.h"

#include "platform/encoding.h"
#include "platform/platform.h"

namespace kb {
namespace {
constexpr uint32_t kPresentIntervalMs = 16;
}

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
  lastPresent_ = platform_.TimeGetTime() - kPresentIntervalMs;
}

SongListProgress::~SongListProgress() = default;

void SongListProgress::Show(std::string_view nameUtf8) {
  PatBlt(dc_, 0, 20, width_, height_ - 20, RasterOp::Blackness);
  TextOut(dc_, 2, 22, Utf8ToCp932(nameUtf8));
  pending_ = true;
  if (platform_.TimeGetTime() - lastPresent_ >= kPresentIntervalMs) Present();
}

void SongListProgress::Finish() {
  if (pending_) Present();
}

void SongListProgress::Present() {
  platform_.PresentFrame(pixels_.data(), width_, height_);
  platform_.UpdateWindow();
  lastPresent_ = platform_.TimeGetTime();
  pending_ = false;
  ++framesShown_;
}

}  // namespace kb
