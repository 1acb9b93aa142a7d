// The hot blitters on a 512 x 384 frame, with a memcpy of the frame as the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "gfx/blitters.h"
#include "platform/font.h"
#include "skin/text_render.h"

namespace {

kb::Sprite Filled(int w, int h, uint32_t argb) {
  kb::Sprite s = kb::MakeSprite(w, h);
  for (size_t i = 0; i < s.pixelCount; ++i) s.pixels[i] = argb;
  return s;
}

kb::FrameBuffer Frame() {
  kb::FrameBuffer fb;
  kb::CreateFrameBuffer(fb, 384);
  return fb;
}

void BM_MemcpyFrame(benchmark::State& state) {
  kb::FrameBuffer fb = Frame();
  std::vector<uint32_t> source(fb.section.size(), 0x12345678);
  for (auto _ : state) {
    std::memcpy(fb.section.data(), source.data(), 512 * 384 * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame);

void BM_DrawSpriteOpaque(benchmark::State& state) {
  kb::FrameBuffer fb = Frame();
  const kb::Sprite s = Filled(512, 384, 0xFF336699);
  for (auto _ : state) {
    kb::DrawSprite(fb, s, 0, 0, 512, 384, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSpriteOpaque);

void BM_DrawSpriteAlpha(benchmark::State& state) {
  kb::FrameBuffer fb = Frame();
  const kb::Sprite s = Filled(512, 384, 0x80336699);
  for (auto _ : state) {
    kb::DrawSprite(fb, s, 0, 0, 512, 384, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSpriteAlpha);

// The play frame's fire and explosions: a soft-edged picture drawn faded, its alpha lowered.
void BM_DrawFadedAlpha(benchmark::State& state) {
  kb::FrameBuffer fb = Frame();
  const kb::Sprite s = Filled(512, 384, 0xC0336699);
  for (auto _ : state) {
    kb::DrawFaded(fb, s, 0, 0, 512, 384, 0, 0, 64);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawFadedAlpha);

// A 48 x 48 note with a soft edge (a quarter of the pixels blended, a quarter clear).
kb::Sprite SoftNote() {
  kb::Sprite note = kb::MakeSprite(48, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const int d = (x - 24) * (x - 24) + (y - 24) * (y - 24);
      note.pixels[y * 48 + x] = d < 300 ? 0xFFE04020 : d < 576 ? 0x80FFFFFF : 0;
    }
  }
  return note;
}

// 200 such notes spread along a lane.
template <int (*Draw)(kb::FrameBuffer&, const kb::Sprite&, int, int, int, int, int, int,
                      const kb::LaneViewport&)>
void DrawNotes200(benchmark::State& state) {
  kb::FrameBuffer fb = Frame();
  const kb::Sprite note = SoftNote();
  kb::LaneViewport lane{80, 164, 512, 220, 432, 56, 40, 28};
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) Draw(fb, note, 60 + (i * 7) % 470, 168, 48, 48, 0, 0, lane);
    benchmark::ClobberMemory();
  }
}

void BM_DrawNote200(benchmark::State& state) {
  DrawNotes200<kb::DrawNote>(state);
}
BENCHMARK(BM_DrawNote200);

// The same notes by the mirrored lane drawer (notes coming from the left).
void BM_DrawNoteMirrored200(benchmark::State& state) {
  DrawNotes200<kb::DrawNoteMirrored>(state);
}
BENCHMARK(BM_DrawNoteMirrored200);

void BM_DrawScaled2x(benchmark::State& state) {
  kb::FrameBuffer fb = Frame();
  const kb::Sprite s = Filled(256, 192, 0xC0336699);
  for (auto _ : state) {
    kb::DrawScaled(fb, s, 0, 0, 512, 384, 0, 0, 256, 192);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawScaled2x);

// Forty different hiragana in CP932 (0x829F onward), so no glyph repeats within the title.
std::string FortyKana() {
  std::string title;
  for (int i = 0; i < 40; ++i) {
    title += '\x82';
    title += static_cast<char>(0x9F + i);
  }
  return title;
}

// The font is reused, so after the first run its glyphs come from its cache.
void BM_MakeTextPicture40(benchmark::State& state) {
  kb::FontLibrary library;
  auto font = library.CreateFont(28, 0, "");
  const std::string title = FortyKana();
  for (auto _ : state) {
    kb::TextPicture picture;
    kb::MakeTextPicture(picture, *font, title, 3, 512);
    benchmark::DoNotOptimize(picture.sprite.pixels.get());
  }
}
BENCHMARK(BM_MakeTextPicture40)->Unit(benchmark::kMillisecond);

// As the skin load does it: a fresh title font each time, so every glyph is rendered anew.
void BM_MakeTextPicture40FreshFont(benchmark::State& state) {
  kb::FontLibrary library;
  const std::string title = FortyKana();
  for (auto _ : state) {
    auto font = library.CreateFont(28, 0, "");
    kb::TextPicture picture;
    kb::MakeTextPicture(picture, *font, title, 3, 512);
    benchmark::DoNotOptimize(picture.sprite.pixels.get());
  }
}
BENCHMARK(BM_MakeTextPicture40FreshFont)->Unit(benchmark::kMillisecond);

}  // namespace
