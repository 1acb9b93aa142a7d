// Writes the default skin, the drum sounds and the demo songs into a program directory:
//   kb_skin_gen <program directory>
// Everything is drawn and rendered here, deterministically: the same bytes on every run.
// KB_GEN_TIMES=1 prints how long each step took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "pictures.h"
#include "platform/font.h"

namespace gen {
void WriteSounds(const std::string& snd);
void WriteSongs(const std::filesystem::path& root);
void WriteLayout(const std::filesystem::path& root);
}  // namespace gen

namespace {

void Timed(const char* name, const std::function<void()>& step) {
  const auto t0 = std::chrono::steady_clock::now();
  step();
  if (std::getenv("KB_GEN_TIMES")) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    std::fprintf(stderr, "%-12s %lld ms\n", name, static_cast<long long>(ms.count()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  kb::FontLibrary fonts;
  gen::Canvas::SetFonts(&fonts);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kb_skin_gen <program directory>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::filesystem::create_directories(root / "img");
  std::filesystem::create_directories(root / "snd");
  const gen::Out out{(root / "img").string() + "/"};
  Timed("notes", [&] { gen::DrawNotePictures(out); });
  Timed("text", [&] { gen::DrawTextPictures(out); });
  Timed("balloons", [&] { gen::DrawBalloons(out); });
  Timed("gauge, drum", [&] { gen::DrawGaugeAndDrum(out); });
  Timed("effects", [&] { gen::DrawEffects(out); });
  Timed("stage", [&] { gen::DrawStage(out); });
  Timed("characters", [&] { gen::DrawCharacters(out); });
  Timed("results", [&] { gen::DrawResultPictures(out); });
  Timed("select", [&] { gen::DrawSelectPictures(out); });
  Timed("sounds", [&] { gen::WriteSounds((root / "snd").string() + "/"); });
  Timed("songs", [&] { gen::WriteSongs(root); });
  Timed("layout", [&] { gen::WriteLayout(root); });
  return 0;
}
