// libFuzzer target: one input becomes dispconf.ini and img/imgdet.ini of a scratch program
// directory; the first byte picks one or two players and the window mode. Both readers must
// complete without a fault, and the layout must come out free of the "unknown" marker.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>

#include "skin/image_settings.h"
#include "skin/layout.h"

namespace {

// The scratch program directory, made once per run and removed with it: a day of fuzzing
// would otherwise leave one per run in memory.
struct ScratchFolder {
  std::string dir = "/dev/shm/kb_fuzz_settings_" + std::to_string(getpid());
  ScratchFolder() { std::filesystem::create_directories(dir + "/img"); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFolder scratch;
  const std::string& dir = scratch.dir;
  const uint8_t selector = size ? data[0] : 0;
  static const std::string files[] = {dir + "/dispconf.ini", dir + "/img/imgdet.ini"};
  for (const std::string& file : files) {
    // Plain system calls: a stdio stream took a buffer from the allocator for every file.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    const bool written =
        size <= 1 || write(fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1);
    close(fd);
    if (!written) return 0;
  }
  kb::SearchPaths paths;
  paths.programDirectory = dir;
  kb::Options options;
  options.Windowmode = selector & 3;
  options.Showscore = (selector >> 2) & 1;
  kb::FrameBuffer frame;
  kb::Layout layout;
  kb::LaneViewports lanes{};
  kb::LoadLayout(paths, (selector & 0x80) ? 2 : 1, options, frame, layout, lanes);
  if (layout.play.scrollFieldHeight == 1024 || layout.result.gaugeWidth == 1024) __builtin_trap();
  if (layout.play.scrollFieldHeight > 384) __builtin_trap();
  kb::ImageSettings settings;
  kb::LoadImageSettings(paths, settings);
  if (settings.backGroundLoopWidth < 256 || settings.backGroundLoopWidth > 512) __builtin_trap();
  if (!(settings.comboStretchRate >= 0)) __builtin_trap();
  return 0;
}
