// The wait screen while the song list is built: "Wait a moment..." and, below it, the name of
// the item being scanned.
#pragma once

#include <cstdint>
#include <memory>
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

  // Clears the rows from 20 down and draws the name at (2, 22). A frame goes to the window at
  // most once per display refresh: presenting every one of ten thousand names would take
  // longer than the scan itself. The last name is always shown by Finish.
  void Show(std::string_view nameUtf8);
  void Finish();
  int framesShown() const { return framesShown_; }

 private:
  void Present();

  Platform& platform_;
  int width_, height_;
  std::vector<uint32_t> pixels_;
  DeviceContext dc_;
  FontLibrary fonts_;
  std::unique_ptr<Font> font_;
  uint32_t lastPresent_ = 0;
  bool pending_ = false;
  int framesShown_ = 0;
};

}  // namespace kb
