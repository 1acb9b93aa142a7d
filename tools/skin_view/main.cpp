// Looking at the default skin: not part of the build's run, only for whoever draws it.
//   kb_skin_view --sheet <img folder> <out.png>             every picture on one sheet
//   kb_skin_view --preview <program directory> <out.png>    a mock play frame from the skin
#include <cstdio>
#include <string>

#include "platform/font.h"
#include "skin_gen/canvas.h"

namespace gen {
int WriteContactSheet(const std::string& imgFolder, const std::string& outPath);
int WritePreview(const std::string& programDirectory, const std::string& outPath);
}  // namespace gen

int main(int argc, char** argv) {
  kb::FontLibrary fonts;
  gen::Canvas::SetFonts(&fonts);
  if (argc == 4 && std::string(argv[1]) == "--sheet")
    return gen::WriteContactSheet(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--preview") return gen::WritePreview(argv[2], argv[3]);
  std::fprintf(stderr, "usage: kb_skin_view --sheet|--preview <folder> <out.png>\n");
  return 2;
}
