// The dancers: up to five, from strips under img or from single frames under img/dancer,
// packed into one buffer.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files.h"
#include "skin/skin_load.h"

namespace kb::skin {
namespace {

enum class DancerForm { None, Folder, Strip };

std::string ImgOf(const std::string& folder) {
  if (folder.empty()) return "img/";
  return folder.back() == '/' ? folder + "img/" : folder + "/img/";
}

// Looks only in the one folder.
SearchPaths OnlyIn(const std::string& folder) {
  SearchPaths p;
  p.programDirectory = folder;
  return p;
}

bool LoadFrom(const Loader& l, const std::string& folder, const std::string& name, Sprite& s) {
  const SearchPaths only = OnlyIn(folder);
  Loader one{l.platform, only, l.options, l.inputs, l.settings, l.layout, l.lanes};
  return one.Load(name, s);
}

// A dancer's grid of frames (DancerFrames x 3), or no pixels when this folder has none.
Sprite FolderDancer(const Loader& l, const std::string& folder, int k, int frames) {
  std::string prefix = "dancer/dancer_" + std::to_string(k);
  Sprite first;
  if (!LoadFrom(l, folder, prefix + "n1", first)) {
    prefix = "dancer/dancer_";
    if (!LoadFrom(l, folder, prefix + "n1", first)) return {};
  }
  const int fw = first.width, fh = first.height;
  Sprite grid = MakeSprite(fw * frames, fh * 3);
  if (!grid.pixels) return {};
  static constexpr const char* kRows[] = {"n", "a", "d"};
  for (int f = 1; f <= frames; ++f) {
    for (int row = 0; row < 3; ++row) {
      Sprite frame;
      if (!LoadFrom(l, folder, prefix + kRows[row] + std::to_string(f), frame)) continue;
      if (frame.width < fw) continue;  // narrower than the first frame: left transparent
      const SourceBounds b = BoundsOf(frame);
      for (int y = 0; y < fh && y < b.rows; ++y) {
        std::copy(
            frame.pixels.get() + static_cast<size_t>(y) * b.stride,
            frame.pixels.get() + static_cast<size_t>(y) * b.stride + fw,
            grid.pixels.get() + static_cast<size_t>(row * fh + y) * grid.width + (f - 1) * fw);
      }
    }
  }
  SetFrame(grid, fw, fh);
  return grid;
}

Sprite StripDancer(const Loader& l, const std::string& folder, int k, int frames) {
  Sprite s;
  if (!LoadFrom(l, folder, "dancer_" + std::to_string(k), s) && !LoadFrom(l, folder, "dancer", s))
    return {};
  SetFrame(s, s.width / frames, s.height / 3);
  return s;
}

DancerForm FormOf(const std::string& folder) {
  const std::string path = ImgOf(folder) + "dancer";
  if (DirectoryExists(path)) return DancerForm::Folder;
  if (FileExists(path)) return DancerForm::None;
  return DancerForm::Strip;
}

// Dancer k from the first search folder whose form holds it; false when dancers are off.
bool FindDancer(const Loader& l, int k, int frames, Sprite& out) {
  for (int kind = kSearchCourseFolder; kind <= kSearchProgramDirectory;) {
    std::string folder;
    kind = ResolveSearchFolder(l.paths, kind, folder) + 1;
    const DancerForm form = FormOf(folder);
    if (form == DancerForm::None) return false;
    out = form == DancerForm::Folder ? FolderDancer(l, folder, k, frames)
                                     : StripDancer(l, folder, k, frames);
    if (out.pixels) return true;
  }
  return true;
}

}  // namespace

// Dancers found are packed one after the other into one buffer; one found in no folder is
// left out (width 0, no room), so nothing ever reads undefined pixels.
void LoadDancers(Loader& l, Skin& skin) {
  const int frames = Divisor(l.settings.dancerFrames);
  std::array<Sprite, 5> found;
  for (int k = 1; k <= 5; ++k) {
    if (!FindDancer(l, k, frames, found[k - 1])) return;
    if (k == 1 && !found[0].pixels) return;
  }
  size_t total = 0;
  for (const Sprite& s : found) total += s.pixelCount;
  // The first dancer was found, so total is not 0 and the copies below fill every word.
  std::shared_ptr<uint32_t[]> buffer = std::make_shared_for_overwrite<uint32_t[]>(total);
  size_t at = 0;
  for (int k = 0; k < 5; ++k) {
    const Sprite& s = found[k];
    if (!s.pixels) continue;
    std::copy(s.pixels.get(), s.pixels.get() + s.pixelCount, buffer.get() + at);
    Sprite d = s;
    d.pixels = std::shared_ptr<uint32_t[]>(buffer, buffer.get() + at);
    skin.dancers[k] = d;
    at += s.pixelCount;
  }
}

}  // namespace kb::skin
