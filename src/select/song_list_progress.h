// The wait screen while the song list is built: "Wait a moment..." and, below it, the name of
// the item being scanned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/gdi.h"

namespace kb {

class Platform;

class SongListProgress {
 public:
  // width x height: the client's drawing size (bounded by the caller).
  SongListProgress(Platform& platform, int width, int height);
  ~SongListProgress();
  SongListProgress(const SongListProgress&) = delete;
  SongListProgress& operator=(const SongListProgress&) = delete;

  // The name goes below the wait text, at (2, 22), on black. A frame goes to the window at
  // most once per display refresh (16 ms), and only a frame that goes out is drawn: drawing
  // every one of twenty thousand names would take longer than the scan itself. The last name
  // is always shown by Finish.
  void Show(std::string_view nameUtf8);
  void Finish();
  int framesShown() const { return framesShown_; }

 private:
  void DrawName();
  void Present();

  Platform& platform_;
  int width_, height_;
  std::vector<uint32_t> pixels_;
  DeviceContext dc_;
  FontLibrary fonts_;
  std::unique_ptr<Font> font_;
  std::string name_;  // UTF-8, the last one shown; drawn when its frame goes out
  // Rows [20, dirtyBottom_) may hold the previous name's pixels; below them all is black.
  int dirtyBottom_ = 0;
  uint32_t lastPresent_ = 0;
  bool pending_ = false;
  int framesShown_ = 0;
};

}  // namespace kb
