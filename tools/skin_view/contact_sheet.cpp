// A contact sheet of every picture in an img folder, over a checkerboard, for looking at the
// generated skin.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/image_loader.h"
#include "skin_gen/canvas.h"

namespace gen {

// Collects the PNG paths under a folder, sorts them so the layout does not depend on directory
// order, and places them left to right in rows. Placement finishes before drawing starts, because
// the sheet's height is known only after the last row. The pictures are then blended over the
// checkerboard, and the names, drawn on a canvas of their own, are merged last.
int WriteContactSheet(const std::string& imgFolder, const std::string& outPath) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(imgFolder))
    if (e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  constexpr int kWidth = 1400;
  struct Placed {
    std::shared_ptr<uint32_t[]> px;
    int w, h, x, y;
    std::string name;
  };
  std::vector<Placed> placed;
  int x = 8, y = 8, rowH = 0;
  for (const auto& f : files) {
    Placed p;
    if (kb::DecodePng(f.string(), p.px, p.w, p.h) != 0) continue;
    // With x at 1300, a picture 90 wide ends at 1398 with its margin and stays; one 93 wide gives
    // 1401 and wraps.
    if (x + p.w + 8 > kWidth) {
      x = 8;
      y += rowH + 22;
      rowH = 0;
    }
    p.x = x;
    // The 14 pixels above the picture hold its name, so rowH counts them too.
    p.y = y + 14;
    p.name = std::filesystem::relative(f, imgFolder).replace_extension().string();
    x += std::max(p.w, 90) + 10;
    rowH = std::max(rowH, p.h + 14);
    placed.push_back(p);
  }
  const int height = y + rowH + 30;
  std::vector<uint32_t> sheet(static_cast<size_t>(kWidth) * height);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < kWidth; ++i)
      sheet[static_cast<size_t>(j) * kWidth + i] =
          ((i / 8 + j / 8) % 2) ? 0xFF50505Au : 0xFF3C3C44u;
  Canvas labels(kWidth, height, 1);
  for (const Placed& p : placed) {
    for (int j = 0; j < p.h; ++j) {
      for (int i = 0; i < p.w; ++i) {
        const uint32_t s = p.px[static_cast<size_t>(j) * p.w + i];
        uint32_t& d = sheet[static_cast<size_t>(p.y + j) * kWidth + p.x + i];
        // Straight alpha over an opaque sheet: at a = 128, a channel of 200 over 60 gives (25600 +
        // 7620) / 255 = 130.
        const uint32_t a = s >> 24;
        uint32_t out = 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
          const uint32_t c = (((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a)) / 255;
          out |= c << sh;
        }
        d = out;
      }
    }
    labels.Text(p.name, p.x + 45.0f, p.y - 7.0f, 11.0f, Hex(0xFFFFFF), Hex(0), 0.0f);
  }
  const std::vector<uint32_t> text = labels.Pixels();
  for (size_t i = 0; i < sheet.size(); ++i) {
    const uint32_t a = text[i] >> 24;
    if (a) sheet[i] = 0xFF000000u | (a << 16) | (a << 8) | a;
  }
  WritePixelsPng(outPath, kWidth, height, sheet);
  return 0;
}

}  // namespace gen
