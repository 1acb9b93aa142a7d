// The result screen's pictures and the song select background.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pictures.h"

namespace gen {
namespace {

Canvas Sky(Col top, Col low, bool confetti) {
  Canvas c(512, 384, 2);
  c.Fill(RoundRect(-2, -2, 514, 386, 0), [=](float, float y) { return Mix(top, low, y / 384); },
         {0, 0, 512, 384});
  uint32_t state = 11;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0f;
  };
  const Col colours[4] = {pal::kDon, pal::kKa, pal::kGold, pal::kCream};
  for (int i = 0; i < (confetti ? 90 : 30); ++i) {
    const float x = next() * 512, y = next() * 384, a = next() * 3.14f;
    const Col col = confetti ? colours[i % 4] : WithAlpha(pal::kRimWhite, 0.25f);
    const float dx = 3 * std::cos(a), dy = 3 * std::sin(a);
    c.Fill(Capsule(x - dx, y - dy, x + dx, y + dy, confetti ? 1.4f : 0.8f),
           WithAlpha(col, confetti ? 0.8f : 0.5f), {x - 5, y - 5, x + 5, y + 5});
  }
  // Bands behind the two boards.
  c.Fill(RoundRect(-2, 110, 514, 330, 0), WithAlpha(pal::kOutline, 0.35f), {0, 108, 512, 332});
  return c;
}

void Boards(const Out& out) {
  Canvas c(480, 200);
  for (int p = 0; p < 2; ++p) {
    const float x0 = p * 240.0f;
    const Col accent = p ? pal::kKa : pal::kDon;
    c.Outlined(RoundRect(x0 + 4, 4, x0 + 236, 196, 14), Hex(0x2A2530, 0.92f),
               {x0, 0, x0 + 240, 200}, 2.0f);
    c.Fill(RoundRect(x0 + 10, 10, x0 + 230, 38, 9), accent, {x0, 0, x0 + 240, 200});
    c.Text(p ? "2P" : "1P", x0 + 28, 24, 18, pal::kRimWhite, pal::kOutline, 1.6f);
    for (int row = 0; row < 5; ++row) {
      const float y = 58 + row * 27.0f;
      c.Fill(RoundRect(x0 + 14, y + 19, x0 + 226, y + 20, 0.5f), WithAlpha(pal::kRimWhite, 0.2f),
             {x0, y + 18, x0 + 240, y + 21});
    }
  }
  out.Save(c, "resultboard");
}

void Marks(const Out& out) {
  Canvas full(150, 44);
  full.Outlined(RoundRect(3, 4, 147, 40, 18), Mix(pal::kGold, pal::kOrange, 0.3f), {0, 0, 150, 44},
                2.0f, WithAlpha(Hex(0xFFFFFF), 0.5f));
  full.Text("フルコンボ!", 75, 22, 22, pal::kRimWhite, pal::kOutline, 2.0f);
  out.Save(full, "resultmark_fullcombo");
  Canvas record(120, 34);
  record.Outlined(RoundRect(3, 3, 117, 31, 13), pal::kCoral, {0, 0, 120, 34}, 2.0f,
                  WithAlpha(Hex(0xFFFFFF), 0.5f));
  record.Text("新記録!", 60, 17, 19, pal::kRimWhite, pal::kOutline, 1.8f);
  out.Save(record, "resultmark_newrecord");
}

void Gauge(const Out& out) {
  Canvas c(256, 36);
  for (int row = 0; row < 2; ++row) {
    const float y0 = row * 18.0f;
    const Box b{0, y0, 256, y0 + 18};
    if (row == 0) {
      c.Outlined(RoundRect(3, y0 + 4, 253, y0 + 14, 5), pal::kGaugeEmpty, b, 2.0f);
    } else {
      c.Fill(RoundRect(1, y0 + 2, 255, y0 + 16, 7), pal::kOutline, b);
      c.Fill(
          RoundRect(3, y0 + 4, 253, y0 + 14, 5),
          [](float x, float) {
            return Mix(pal::kDon, pal::kGold, std::clamp((x - 150) / 60, 0.0f, 1.0f));
          },
          b);
      c.Fill(RoundRect(4, y0 + 5, 252, y0 + 7.5f, 1), WithAlpha(pal::kRimWhite, 0.4f), b);
    }
  }
  out.Save(c, "resultgauge");
}

void Messages(const Out& out) {
  Canvas c(240, 112);
  c.Text("クリア成功!", 120, 28, 34, pal::kGold, pal::kOutline, 3.0f);
  c.Text("クリア失敗…", 120, 84, 34, Hex(0x9DB4D6), pal::kOutline, 3.0f);
  out.Save(c, "resultmsg");
}

void SelectBackground(const Out& out) {
  Canvas c = Sky(pal::kSkyTop, Hex(0x5A2E5E), false);
  c.Fill(RoundRect(-2, 0, 514, 30, 0), WithAlpha(pal::kOutline, 0.6f), {0, 0, 512, 31});
  c.Fill(RoundRect(-2, 29, 514, 31, 0), WithAlpha(pal::kGold, 0.7f), {0, 28, 512, 32});
  c.Text("曲をえらぼう", 256, 15, 18, pal::kRimWhite, pal::kOutline, 1.8f);
  out.Save(c, "songselectbg");
}

}  // namespace

void DrawResultPictures(const Out& out) {
  out.Save(Sky(Hex(0x3A2A6A), Hex(0xF0A060), true), "resultbg_clear");
  out.Save(Sky(Hex(0x1E1A2A), Hex(0x4A4458), false), "resultbg_failure");
  Boards(out);
  Marks(out);
  Gauge(out);
  Messages(out);
  SelectBackground(out);
}

}  // namespace gen
