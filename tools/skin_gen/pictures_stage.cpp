// Backgrounds with their states and go-go light, the lane pictures and the branch layers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "pictures.h"

namespace gen {
namespace {

// A fixed sequence of pseudo-random numbers in [0, 1): the same picture on every run.
struct Lcg {
  uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0f;
  }
};

void Lantern(Canvas& c, float x, float y, float s, Col body) {
  const Box b{x - 3 * s, y - 3 * s, x + 3 * s, y + 3 * s};
  c.Fill(
      Circle(x, y, 2.6f * s),
      [=](float px, float py) {
        const float d = std::hypot(px - x, py - y) / (2.6f * s);
        return WithAlpha(pal::kGold, 0.35f * (1 - d) * (1 - d));
      },
      b);
  c.Fill(RoundRect(x - 0.5f * s, y - 1.3f * s, x + 0.5f * s, y + 1.3f * s, 0.2f * s), pal::kOutline,
         b);
  c.Outlined(Ellipse(x, y, 0.8f * s, 1.0f * s), body, b, 1.0f, WithAlpha(Hex(0xFFFFFF), 0.5f));
}

// lanternY: where the string of lanterns hangs (higher for two players, whose lanes sit higher).
Canvas Dusk(int width, int height, float lanternY) {
  Canvas c(width, height, 2);
  const float w = width, h = height;
  c.Fill(RoundRect(-2, -2, w + 2, h + 2, 0),
         [=](float, float y) {
           const float t = std::clamp(y / (h * 0.85f), 0.0f, 1.0f);
           return Mix(pal::kSkyTop, pal::kSkyLow, t * t);
         },
         {0, 0, w, h});
  Lcg rng{7};
  for (int i = 0; i < 70; ++i) {
    const float x = rng.Next() * w, y = rng.Next() * h * 0.4f, r = 0.5f + rng.Next() * 0.9f;
    c.Fill(Circle(x, y, r), WithAlpha(pal::kRimWhite, 0.35f + 0.5f * rng.Next()),
           {x - 2, y - 2, x + 2, y + 2});
  }
  // Far and near hills, with a shrine roof on the near one.
  c.Fill(Ellipse(w * 0.25f, h * 1.05f, w * 0.55f, h * 0.28f), Hex(0x4A2A58), {0, h * 0.7f, w, h});
  c.Fill(Ellipse(w * 0.85f, h * 1.1f, w * 0.5f, h * 0.3f), Hex(0x3A2048), {0, h * 0.7f, w, h});
  c.Fill(Ellipse(w * 0.55f, h * 1.18f, w * 0.7f, h * 0.32f), Hex(0x24152F), {0, h * 0.8f, w, h});
  const float rx = w * 0.72f, ry = h * 0.86f;
  c.Fill(Polygon({{rx - 40, ry}, {rx + 40, ry}, {rx + 28, ry - 12}, {rx - 28, ry - 12}}),
         Hex(0x1B1420), {rx - 44, ry - 16, rx + 44, ry + 2});
  c.Fill(RoundRect(rx - 24, ry, rx + 24, ry + 30, 0), Hex(0x1B1420),
         {rx - 26, ry, rx + 26, ry + 32});
  // A string of paper lanterns across the top.
  for (int i = 0; i <= 64; ++i) {
    const float x0 = w * i / 64, x1 = w * (i + 1) / 64;
    const auto sag = [&](float x) {
      return lanternY + 20 * std::sin(x / w * static_cast<float>(M_PI));
    };
    c.Fill(Capsule(x0, sag(x0), x1, sag(x1), 0.7f), pal::kOutline,
           {x0 - 2, lanternY - 12, x1 + 2, lanternY + 28});
  }
  const Col bodies[3] = {pal::kCoral, pal::kCream, pal::kDon};
  for (int i = 0; i < 8; ++i) {
    const float x = w * (i + 0.5f) / 8;
    Lantern(c, x, lanternY + 8 + 20 * std::sin(x / w * static_cast<float>(M_PI)) + 8, 7.0f,
            bodies[i % 3]);
  }
  return c;
}

// The states are recoloured copies: brighter, warmer, greyer.
std::vector<uint32_t> Recolour(const std::vector<uint32_t>& px, float bright, float warm,
                               float grey) {
  std::vector<uint32_t> out(px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    float r = (px[i] >> 16) & 0xFF, g = (px[i] >> 8) & 0xFF, b = px[i] & 0xFF;
    const float l = 0.3f * r + 0.59f * g + 0.11f * b;
    r += (l - r) * grey, g += (l - g) * grey, b += (l - b) * grey;
    r = r * (1 + warm) + bright * 60, g = g * (1 + warm * 0.3f) + bright * 50,
    b = b * (1 - warm) + bright * 40;
    const auto c8 = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    out[i] = (px[i] & 0xFF000000u) | (c8(r) << 16) | (c8(g) << 8) | c8(b);
  }
  return out;
}

// The background and its states (brighter, warmer, greyer), with the suffix of the player set.
void BackgroundSet(const Out& out, const std::string& suffix, float lanternY) {
  const std::vector<uint32_t> base = Dusk(512, 384, lanternY).Pixels();
  const auto save = [&](const char* name, const std::vector<uint32_t>& px) {
    WritePixelsPng(out.img + name + suffix + ".png", 512, 384, px);
  };
  save("bg", base);
  save("bg_clear", Recolour(base, 0.35f, 0.0f, 0.0f));
  save("bg_hot", Recolour(base, 0.25f, 0.25f, 0.0f));
  save("bg_miss", Recolour(base, -0.2f, 0.0f, 0.7f));
  save("bg_miss_clear", Recolour(base, 0.1f, 0.0f, 0.6f));
}

// Warm light from below; for two players from below and above, round both lanes.
void GoGoLayer(const Out& out, const std::string& name, bool fromAbove) {
  Canvas goGo(512, 384, 2);
  goGo.Fill(RoundRect(-2, -2, 514, 386, 0),
            [fromAbove](float x, float y) {
              const float below = std::clamp((y - 150) / 234, 0.0f, 1.0f);
              const float above = fromAbove ? std::clamp((120 - y) / 120, 0.0f, 1.0f) : 0.0f;
              const float t = std::max(below, above * 0.8f);
              const float rays = 0.5f + 0.5f * std::cos((x - 256) / 40.0f);
              return WithAlpha(Mix(pal::kOrange, pal::kGold, t), t * t * (0.45f + 0.2f * rays));
            },
            {0, 0, 512, 384});
  out.Save(goGo, name);
}

void Backgrounds(const Out& out) {
  BackgroundSet(out, "", 44);
  BackgroundSet(out, "_p2", 20);
  GoGoLayer(out, "bglayer_gogo", false);
  GoGoLayer(out, "bglayer_gogo_p2", true);
}

// A 512 x 56 lane picture whose colour fades from the left edge.
Canvas LaneFade(Col colour, float strength, float reach) {
  Canvas c(512, 56, 1);
  c.Fill(RoundRect(-2, -2, 514, 58, 0),
         [=](float x, float) {
           const float t = std::clamp(1 - x / reach, 0.0f, 1.0f);
           return WithAlpha(colour, strength * t);
         },
         {0, 0, 512, 56});
  return c;
}

void LanePictures(const Out& out) {
  Canvas field(512, 56, 2);
  field.Fill(RoundRect(-2, -2, 514, 58, 0),
             [](float, float y) { return Mix(pal::kLane, Hex(0x221E28), std::abs(y - 28) / 28); },
             {0, 0, 512, 56});
  field.Fill(RoundRect(-2, 0, 514, 1.5f, 0), WithAlpha(pal::kRimWhite, 0.35f), {0, 0, 512, 2});
  field.Fill(RoundRect(-2, 54.5f, 514, 56, 0), WithAlpha(pal::kRimWhite, 0.25f), {0, 54, 512, 56});
  out.Save(field, "sfieldbg");
  out.Save(LaneFade(pal::kDon, 0.35f * 1.6f, 300), "sfieldflash_red");
  out.Save(LaneFade(pal::kKa, 0.35f * 1.6f, 300), "sfieldflash_blue");
  out.Save(LaneFade(pal::kRoll, 0.35f * 1.6f, 300), "sfieldflash_yellow");
  Canvas goGo(512, 56, 1);
  goGo.Fill(RoundRect(-2, -2, 514, 58, 0),
            [](float x, float y) {
              const float t = std::clamp(1 - x / 512, 0.0f, 1.0f);
              const float edge = std::abs(y - 28) / 28;
              return WithAlpha(Mix(pal::kOrange, pal::kGold, t),
                               0.25f + 0.35f * t * (0.6f + 0.4f * edge));
            },
            {0, 0, 512, 56});
  out.Save(goGo, "sfieldbg_gogo");
  Canvas hit(80, 56);
  hit.Fill(Ellipse(40, 28, 40, 30),
           [](float x, float y) {
             const float d = std::hypot((x - 40) / 40, (y - 28) / 30);
             return WithAlpha(pal::kRimWhite, 0.8f * std::pow(std::max(0.0f, 1 - d), 1.4f));
           },
           {0, 0, 80, 56});
  out.Save(hit, "sfieldflash_hit");
}

// A branch's lane tint: stripes of its own slant and width, and edges of its own weight, so that
// the three tracks tell apart at a glance even where the notes cover most of the lane.
struct BranchLook {
  Col tint;
  float strength;
  float slant;   // +1 rising to the right, -1 falling
  float period;  // stripe period in pixels
  float edge;    // edge band height
  Col inner;     // a thin line inside the edge bands (alpha 0: none)
};

void BranchLayer(const Out& out, const char* name, const BranchLook& look) {
  Canvas c(512, 56, 1);
  c.Fill(RoundRect(-2, -2, 514, 58, 0),
         [=](float x, float y) {
           const float at = std::fmod(x + look.slant * y + 512, look.period);
           const float stripe = at < look.period / 2 ? 1.0f : 0.6f;
           return WithAlpha(look.tint, look.strength * stripe);
         },
         {0, 0, 512, 56});
  const float e = look.edge;
  c.Fill(RoundRect(-2, 0, 514, e, 0), WithAlpha(look.tint, 0.9f), {0, 0, 512, e});
  c.Fill(RoundRect(-2, 56 - e, 514, 56, 0), WithAlpha(look.tint, 0.9f), {0, 56 - e, 512, 56});
  if (look.inner.a > 0) {
    c.Fill(RoundRect(-2, e, 514, e + 1, 0), look.inner, {0, e, 512, e + 1});
    c.Fill(RoundRect(-2, 55 - e, 514, 56 - e, 0), look.inner, {0, 55 - e, 512, 56 - e});
  }
  out.Save(c, name);
}

}  // namespace

void DrawStage(const Out& out) {
  Backgrounds(out);
  LanePictures(out);
  const Col none{0, 0, 0, 0};
  BranchLayer(out, "normallayer", {Hex(0x8A8296), 0.06f, 1, 24, 2, none});
  // Expert: sky blue, wide rising stripes, heavier edges.
  BranchLayer(out, "expertlayer", {Hex(0x3F8FE8), 0.30f, 1, 28, 3, none});
  // Master: violet, narrow falling stripes, heavy edges lined in gold.
  BranchLayer(out, "masterlayer", {Hex(0xC04FD0), 0.36f, -1, 14, 3, WithAlpha(pal::kGold, 0.85f)});
}

// The select screen: the play screen's dusk with its lanterns under the header, and the tab that
// marks a row with its genre's colour (drawn white, tinted by the screen).
void DrawSelectPictures(const Out& out) {
  Canvas c = Dusk(512, 384, 40);
  c.Fill(RoundRect(-2, 0, 514, 30, 0), WithAlpha(pal::kOutline, 0.75f), {0, 0, 512, 31});
  c.Fill(RoundRect(-2, 29, 514, 31, 0), WithAlpha(pal::kGold, 0.8f), {0, 28, 512, 32});
  c.Text("曲をえらぼう", 256, 15, 18, pal::kRimWhite, pal::kOutline, 2.0f);
  out.Save(c, "songselectbg");
  Canvas tab(20, 14);
  tab.Outlined(RoundRect(0.5f, 0.5f, 19.5f, 13.5f, 4), Hex(0xFFFFFF), {0, 0, 20, 14}, 1.0f,
               WithAlpha(Hex(0xFFFFFF), 0.6f));
  out.Save(tab, "songselectrow");
  // The course symbols of the course rows, six frames by course index, in the colours of the
  // play screen's course badges (易 普 難 鬼, then 裏 and 塔).
  struct Symbol {
    const char* text;
    uint32_t colour;
  } symbols[] = {{"易", 0xF08A3C}, {"普", 0x6CBF5A}, {"難", 0x4F8FD8},
                 {"鬼", 0xB04FC0}, {"裏", 0x6A3FA0}, {"塔", 0xC9A227}};
  constexpr int kSide = 18;
  Canvas course(kSide * 6, kSide);
  for (int f = 0; f < 6; ++f) {
    const float cx = f * kSide + kSide / 2.0f;
    const Box frame{static_cast<float>(f * kSide), 0, static_cast<float>(f * kSide + kSide),
                    static_cast<float>(kSide)};
    course.Outlined(RoundRect(cx - 8, 1, cx + 8, kSide - 1, 4.5f), Hex(symbols[f].colour), frame,
                    1.2f, WithAlpha(Hex(0xFFFFFF), 0.4f));
    course.Text(symbols[f].text, cx, kSide / 2.0f, 12, pal::kRimWhite, pal::kOutline, 1.2f);
  }
  out.Save(course, "songselectcourse");
}

}  // namespace gen
