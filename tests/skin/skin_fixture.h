// A skin folder made in the test: pictures written as RGBA PNG files, settings files, and the
// load run against a scripted platform.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/fake/fake_platform.h"
#include "png_fixture.h"
#include "skin/skin.h"
#include "skin_files.h"

namespace kb::test {

// Gives the same 0xAARRGGBB value at every coordinate, so one sampled pixel is enough to tell
// which picture a result came from.
inline PixelFn Solid(uint32_t argb) {
  return [argb](int, int) { return argb; };
}

// The folders are declared first and so destroyed last, after the platform and skin that worked on
// them. The skin stays in the rig between calls of Load, which lets a second load take over its
// buffers.
struct SkinRig {
  SkinFolders folders;
  FakePlatform platform;
  FontLibrary fonts;
  Options options;
  SkinInputs inputs;
  FrameBuffer frame;
  Layout layout;
  LaneViewports lanes{};
  ImageSettings settings;
  Skin skin;

  explicit SkinRig(const std::string& tag) : folders("rig_" + tag) {
    options.Windowmode = 2;
    options.Showscore = 1;
    inputs.paths = folders.paths;
    for (LaneViewport& lane : lanes) {
      // 80 + 432 = 512, so the lane ends at the right edge of a 512 pixel background.
      lane.left = 80;
      lane.width = 432;
    }
    Picture("notes", 520, 52, Solid(0xFFE8412F));  // 10 kinds of 52 x 52
  }
  // A picture in the program directory's img folder ("prog/img/<name>.png").
  void Picture(const std::string& name, int w, int h, const PixelFn& pixel,
               const std::string& folder = "prog") {
    // A name may carry a subfolder, as in dancer/dancer_1n1, which has to exist before the PNG can
    // be written.
    std::filesystem::create_directories(
        std::filesystem::path(folders.Path(folder + "/img/" + name)).parent_path());
    const std::string path = folders.Path(folder + "/img/" + name + ".png");
    // A failed assertion returns from this helper alone; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(WriteRgbaPng(path, w, h, pixel)) << path;
  }
  void Remove(const std::string& name) {
    std::filesystem::remove(folders.Path("prog/img/" + name + ".png"));
  }
  // Replaces the whole file and supplies the section line, so all keys of a test go into one call.
  void ImageSettingsFile(const std::string& body) {
    folders.Write("prog/img/imgdet.ini", "[ImageSettings]\r\n" + body);
  }
  void LayoutFile(const std::string& body) { folders.Write("prog/dispconf.ini", body); }
  int Load() {
    return LoadSkin(platform, fonts, options, inputs, {frame, layout, lanes, settings}, skin);
  }
  // The boxes hold CP932 text; converting it lets tests compare with UTF-8 literals.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : platform.messageBoxes) out.push_back(Cp932ToUtf8(m.text));
    return out;
  }
};

// Rows are biWidth apart, not width apart, because width may be that of a single frame. For the
// same reason y may run past height into pictures stacked below.
inline uint32_t PixelAt(const Sprite& s, int x, int y) {
  return s.pixels[static_cast<size_t>(y) * s.header.header.biWidth + x];
}
inline int Red(uint32_t p) {
  return (p >> 16) & 0xFF;
}
inline int Green(uint32_t p) {
  return (p >> 8) & 0xFF;
}
inline int Blue(uint32_t p) {
  return p & 0xFF;
}
inline int Alpha(uint32_t p) {
  return p >> 24;
}

}  // namespace kb::test
