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
#include "skin/skin.h"
#include "skin_files.h"

namespace kb::test {

using PixelFn = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB

inline void WriteRgbaPng(const std::string& path, int width, int height, const PixelFn& pixel) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      row[x * 4 + 0] = (p >> 16) & 0xFF;
      row[x * 4 + 1] = (p >> 8) & 0xFF;
      row[x * 4 + 2] = p & 0xFF;
      row[x * 4 + 3] = p >> 24;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

inline PixelFn Solid(uint32_t argb) {
  return [argb](int, int) { return argb; };
}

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
      lane.left = 80;
      lane.width = 432;
    }
    Picture("notes", 520, 52, Solid(0xFFE8412F));  // 10 kinds of 52 x 52
  }
  // A picture in the program directory's img folder ("prog/img/<name>.png").
  void Picture(const std::string& name, int w, int h, const PixelFn& pixel,
               const std::string& folder = "prog") {
    std::filesystem::create_directories(
        std::filesystem::path(folders.Path(folder + "/img/" + name)).parent_path());
    WriteRgbaPng(folders.Path(folder + "/img/" + name + ".png"), w, h, pixel);
  }
  void Remove(const std::string& name) {
    std::filesystem::remove(folders.Path("prog/img/" + name + ".png"));
  }
  void ImageSettingsFile(const std::string& body) {
    folders.Write("prog/img/imgdet.ini", "[ImageSettings]\r\n" + body);
  }
  void LayoutFile(const std::string& body) { folders.Write("prog/dispconf.ini", body); }
  int Load() {
    return LoadSkin(platform, fonts, options, inputs, {frame, layout, lanes, settings}, skin);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : platform.messageBoxes) out.push_back(Cp932ToUtf8(m.text));
    return out;
  }
};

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
