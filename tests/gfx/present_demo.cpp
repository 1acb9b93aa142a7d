// Draws a known frame (sprites, a blend, a doubled sprite and a line of Japanese text) and
// presents it in a real window, for the screenshot check of gfx_present_test.sh. Arguments:
// the client width (512 = 1:1, 1024 = stretched twice) and the seconds to stay open. Prints
// "ready" once the frame is on screen.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/blitters.h"
#include "platform/font.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace {

kb::Sprite Filled(int w, int h, uint32_t argb) {
  kb::Sprite s = kb::MakeSprite(w, h);
  for (size_t i = 0; i < s.pixelCount; ++i) s.pixels[i] = argb;
  return s;
}

void DrawDemoFrame(kb::FrameBuffer& fb, kb::FontLibrary& fonts) {
  kb::PatBlt(fb.dc, 0, 0, fb.width, fb.height, kb::RasterOp::Blackness);
  kb::DrawSprite(fb, Filled(64, 64, 0xFFFF0000), 32, 32, 64, 64, 0, 0);  // red
  fb.dc.brush = {false, kb::Rgb(0, 0, 255)};
  fb.dc.pen = {kb::PenStyle::Null, 1, 0};
  kb::Rectangle(fb.dc, 128, 32, 193, 97);                                 // blue 64 x 64
  kb::DrawSprite(fb, Filled(64, 64, 0x8000FF00), 128, 32, 64, 64, 0, 0);  // half green over it
  kb::DrawScaled(fb, Filled(32, 32, 0xFFFFFF00), 256, 32, 64, 64, 0, 0, 32, 32);  // yellow 2x
  auto font = fonts.CreateFont(28, 0, "");
  if (font) {
    fb.dc.font = font.get();
    fb.dc.textColour = kb::Rgb(255, 255, 255);
    // "nihongo no uta" in CP932
    kb::TextOut(fb.dc, 32, 200, "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x89\xcc");
    fb.dc.font = nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int clientWidth = argc > 1 ? std::atoi(argv[1]) : 512;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  auto platform = kb::CreateSdlPlatform();
  kb::WindowSpec spec;
  spec.clientWidth = clientWidth;
  spec.clientHeight = 384 * clientWidth / 512;
  spec.titleCp932 = "gfx present demo";
  if (!platform->CreateMainWindow(spec)) {
    std::fprintf(stderr, "no window\n");
    return 2;
  }
  kb::FrameBuffer fb;
  kb::CreateFrameBuffer(fb, 384);
  kb::FontLibrary fonts;
  DrawDemoFrame(fb, fonts);
  platform->PresentFrame(fb.section.data(), fb.width, fb.height);
  platform->UpdateWindow();
  std::printf("ready\n");
  std::fflush(stdout);
  const uint32_t start = platform->TimeGetTime();
  while (platform->TimeGetTime() - start < static_cast<uint32_t>(seconds) * 1000u) {
    kb::WindowEvent event;
    while (platform->PeekWindowEvent(event)) {
      if (event.kind == kb::WindowEventKind::Destroy) return 0;
      if (event.kind == kb::WindowEventKind::Paint) platform->UpdateWindow();
    }
    platform->PresentFrame(fb.section.data(), fb.width, fb.height);
    platform->Sleep(50);
  }
  return 0;
}
