#include "select/select_help_draw.h"

namespace kb {
namespace {

constexpr uint32_t kCream = 0xFFF6E8;
constexpr uint32_t kOutline = 0x1B1420;
// Above the high score's band at the bottom, below the list's last row.
constexpr int kFromBottom = 44;

}  // namespace

void DrawSelectHelp(FrameBuffer& fb, const Font* font, const std::string& line) {
  if (!font || line.empty() || fb.section.empty()) return;
  const int left = fb.width / 2 - font->Measure(line).cx / 2;
  const int top = fb.height - kFromBottom;
  uint32_t* pixels = fb.section.data();
  DrawOutlinedText(*font, pixels, fb.width, fb.height, left, top, line, kCream, kOutline);
}

}  // namespace kb
