// Draws the application icon in the sizes a desktop's icon theme asks for:
//   kb_icon_gen <out directory>
// writes <out directory>/hicolor/<N>x<N>/apps/korinbo.png for every size, the same bytes on
// every run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/png_writer.h"
#include "icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kb_icon_gen <out directory>\n");
    return 2;
  }
  for (const int n : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "hicolor" / size / "apps";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
      std::fprintf(stderr, "kb_icon_gen: cannot make %s: %s\n", dir.c_str(),
                   error.message().c_str());
      return 1;
    }
    const std::string path = (dir / "korinbo.png").string();
    const std::vector<uint32_t> pixels = gen::DrawIcon(n).Pixels();
    const auto pixel = [&](int x, int y) { return pixels[static_cast<size_t>(y) * n + x]; };
    if (kb::WritePng(path, n, n, true, pixel) != 0) {
      std::fprintf(stderr, "kb_icon_gen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
