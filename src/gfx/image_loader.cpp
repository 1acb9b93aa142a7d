/*
 * Turns a bare picture name into a loaded sprite by trying the img/ folder of each search folder
 * in turn and stopping at the first file that opens. The message text walks the folders with the
 * same loop, so it lists them in the order they are tried. The decoders supply pixels and sizes;
 * the pixel count that bounds later reads is set here, and only once a decode has succeeded.
 */
#include "gfx/image_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kb {

namespace {

// A file that can be opened for reading; folders do not count.
bool CanOpen(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  std::fclose(file);
  return true;
}

std::string ImgFolder(const std::string& folder) {
  if (folder.empty()) return "img/";
  return folder.back() == '/' ? folder + "img/" : folder + "/img/";
}

}  // namespace

std::string ImageSearchDescription(const SearchPaths& paths, std::string_view name) {
  std::string text = std::string(name) + ".png / " + std::string(name) + ".bmp in ";
  std::vector<std::string> seen;
  for (int kind = kSearchCourseFolder; kind <= kSearchProgramDirectory;) {
    std::string folder;
    // The returned kind plus one is where the next pass starts, so kinds the resolver passed over
    // are not tried again.
    kind = ResolveSearchFolder(paths, kind, folder) + 1;
    const std::string img = ImgFolder(folder);
    if (std::find(seen.begin(), seen.end(), img) != seen.end()) continue;
    if (!seen.empty()) text += ", ";
    text += img;
    seen.push_back(img);
  }
  return text;
}

int LoadImageByName(const SearchPaths& paths, Platform& platform, std::string_view name,
                    Sprite& sprite, int& width, int& height, std::string* foundPath) {
  ReleaseSprite(sprite);
  width = height = 0;
  for (int kind = kSearchCourseFolder; kind <= kSearchProgramDirectory;) {
    std::string folder;
    kind = ResolveSearchFolder(paths, kind, folder) + 1;
    const std::string base = ImgFolder(folder) + std::string(name);
    if (CanOpen(base)) return -1;
    if (CanOpen(base + ".png")) {
      if (foundPath) *foundPath = base + ".png";
      int w = 0, h = 0;
      // On failure the pixels stay null and w and h stay 0, yet the search still ends here: a
      // broken PNG does not fall back to a BMP beside it.
      if (DecodePng(base + ".png", sprite.pixels, w, h) == 0) {
        sprite.pixelCount = static_cast<size_t>(w) * h;
        sprite.header = BitmapInfo{};
        sprite.header.header.biWidth = w;
        sprite.header.header.biHeight = -h;
      }
      width = sprite.width = w;
      height = sprite.height = h;
      return 0;
    }
    if (CanOpen(base + ".bmp")) {
      if (foundPath) *foundPath = base + ".bmp";
      int w = 0, h = 0;
      if (LoadBmp(platform, base + ".bmp", sprite.pixels, sprite.header, w, h) == 0) {
        sprite.pixelCount = static_cast<size_t>(w) * h;
        for (size_t i = 0; i < sprite.pixelCount; ++i) {
          // The BMP reader leaves alpha at 0, which would draw as clear: 0x00010000 becomes
          // 0xFF010000, while 0 stays 0.
          if (sprite.pixels[i] != 0) sprite.pixels[i] |= 0xFF000000u;
        }
      }
      width = sprite.width = w;
      height = sprite.height = h;
      return 0;
    }
  }
  return -1;
}

}  // namespace kb
