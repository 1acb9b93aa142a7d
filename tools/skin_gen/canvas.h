// A small vector painter for the default skin: shapes as signed distances, painted at four
// times the picture's size and boxed down, so edges come out smooth with real alpha.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace gen {

struct Col {
  float r = 0, g = 0, b = 0, a = 1;
};
// "#RRGGBB" as a colour; alpha from the second argument.
Col Hex(uint32_t rgb, float a = 1.0f);
Col Mix(Col a, Col b, float t);
Col WithAlpha(Col c, float a);

// Signed distance in picture pixels: negative inside.
using Shape = std::function<float(float x, float y)>;
using Paint = std::function<Col(float x, float y)>;

Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Capsule(float ax, float ay, float bx, float by, float r);
Shape Polygon(std::vector<std::pair<float, float>> points);
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Grow(Shape a, float by);  // positive grows
// A star of n points between the two radii, the first point at angle a0 (radians).
Shape Star(float cx, float cy, float outer, float inner, int n, float a0);

struct Box {
  float x0, y0, x1, y1;
};

// The colours used everywhere.
namespace pal {
extern const Col kDon, kDonHi, kRimWhite, kKa, kKaHi, kOutline, kRoll, kRollHi, kCoral, kCream;
extern const Col kGold, kOrange, kGaugeEmpty, kLane, kSkyTop, kSkyLow, kWood;
}  // namespace pal

class Canvas {
 public:
  Canvas(int width, int height, int scale = 4);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void Fill(const Shape& shape, const Paint& paint, Box bounds);
  void Fill(const Shape& shape, Col colour, Box bounds);
  // The shape in its colour with a dark outline around it and a soft highlight from the top
  // left.
  void Outlined(const Shape& shape, Col fill, Box bounds, float outline = 2.0f,
                Col highlight = Col{1, 1, 1, 0});
  // Text centred on (cx, cy) in the Japanese face, cream over a dark outline by default.
  void Text(std::string_view utf8, float cx, float cy, float height, Col fill, Col outline,
            float outlineWidth, float squeeze = 1.0f);
  // Another canvas of the same scale painted over this one at (x, y) picture pixels.
  void Draw(const Canvas& other, int x, int y, float alpha = 1.0f);
  // Multiplies every pixel's alpha by a factor.
  void Fade(float factor);

  // The picture as 0xAARRGGBB with straight alpha, width x height.
  std::vector<uint32_t> Pixels() const;
  void WritePng(const std::string& path) const;

  static void SetFonts(kb::FontLibrary* fonts);

 private:
  void Over(int hx, int hy, Col c, float coverage);
  int width_, height_, scale_;
  std::vector<float> px_;  // premultiplied r, g, b, a at scale
};

// Writes 0xAARRGGBB pixels as an RGBA PNG; the same pixels give the same bytes.
void WritePixelsPng(const std::string& path, int width, int height,
                    const std::vector<uint32_t>& pixels);

}  // namespace gen
