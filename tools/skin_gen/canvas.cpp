/*
 * Draws antialiased pictures from shapes given as signed distance functions: negative inside, 0 on
 * the edge, positive outside, in pixels with y downwards. The canvas holds several samples per
 * pixel as premultiplied float RGBA, and each drawing call blends over what is already there, so
 * the order of calls is the stacking order. Pixels averages the samples into straight-alpha ARGB
 * for the PNG writer. Text turns glyphs into a distance field as well, and draws nothing until
 * SetFonts has supplied a library.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include "gfx/png_writer.h"
#include "platform/encoding.h"

namespace gen {

Col Hex(uint32_t rgb, float a) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}
// t is not clamped here, so callers keep it within 0 to 1.
Col Mix(Col a, Col b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
Col WithAlpha(Col c, float a) {
  return {c.r, c.g, c.b, a};
}

namespace pal {
const Col kDon = Hex(0xE8412F), kDonHi = Hex(0xFF8A6E), kRimWhite = Hex(0xFFF6E8);
const Col kKa = Hex(0x2F8FE8), kKaHi = Hex(0x7CC4FF), kOutline = Hex(0x1B1420);
const Col kRoll = Hex(0xF5B82E), kRollHi = Hex(0xFFE08A), kCoral = Hex(0xFF7A59);
const Col kCream = Hex(0xFFE9C7), kGold = Hex(0xFFC933), kOrange = Hex(0xFF8A1F);
const Col kGaugeEmpty = Hex(0x3A3346), kLane = Hex(0x2A2530), kSkyTop = Hex(0x2B1B4A);
const Col kSkyLow = Hex(0xE86A5A), kWood = Hex(0x8B4A2B);
}  // namespace pal

Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
// Not the exact distance: scaling by the smaller radius keeps it at or below the true one outside,
// as Fill needs. With radii 10 and 5, the point 20 along the long axis gives 5 where the truth is
// 10. Neither radius may be 0.
Shape Ellipse(float cx, float cy, float rx, float ry) {
  return [=](float x, float y) {
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
  };
}
// Measures the distance to a box shrunk by the radius, then takes the radius off, which rounds the
// corners. For (0, 0, 10, 10) with radius 2 the half extent is 3; at (10, 5) qx is 2 and qy is -3,
// so the result is 2 - 2 = 0, on the edge. The radius should not exceed half the shorter side.
Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return [=](float x, float y) {
    const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           radius;
  };
}
Shape Capsule(float ax, float ay, float bx, float by, float r) {
  return [=](float x, float y) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len = dx * dx + dy * dy;
    // t is the nearest point along the segment, held between its ends. `len` is the squared
    // length; when both ends coincide, t stays 0 and the capsule is a circle.
    const float t = len > 0 ? std::clamp((px * dx + py * dy) / len, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - dx * t, py - dy * t) - r;
  };
}
// Takes the distance to the nearest edge and its sign from an even-odd crossing count, so points
// may run in either direction. An empty list is outside everywhere.
Shape Polygon(std::vector<std::pair<float, float>> pts) {
  return [pts](float x, float y) {
    float d = std::numeric_limits<float>::max();
    bool inside = false;
    // j trails i and starts at the last point, which closes the outline without repeating the
    // first.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto [xi, yi] = pts[i];
      const auto [xj, yj] = pts[j];
      const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
      const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
      d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
      // Exactly one end must lie below y, so a vertex shared by two edges is not counted twice,
      // and a level edge never reaches the division by yj - yi.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -d : d;
  };
}
Shape Union(Shape a, Shape b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
// Near a corner where both edges meet, the larger distance is less than the true one, which Fill
// tolerates.
Shape Intersect(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
// Negating b swaps its inside and outside, so only the part of a outside b remains.
Shape Subtract(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
// A negative amount shrinks the shape.
Shape Grow(Shape a, float by) {
  return [=](float x, float y) { return a(x, y) - by; };
}
// Outer and inner points alternate, pi / n apart: for n = 5 that is ten points, 36 degrees from
// one to the next. a0 is the angle of the first outer point in radians; with y downwards, -pi / 2
// points it up.
Shape Star(float cx, float cy, float outer, float inner, int n, float a0) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i < 2 * n; ++i) {
    const float a = a0 + static_cast<float>(M_PI) * i / n;
    const float r = i % 2 ? inner : outer;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return Polygon(pts);
}

namespace {
// Borrowed, not owned: the library must stay alive for as long as Text may ask it for fonts.
kb::FontLibrary* g_fonts = nullptr;

// Squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher).
void Edt1(const std::vector<float>& f, std::vector<float>& d, int n) {
  // Each input value is a parabola standing at its position, and the result is their lower
  // envelope. v lists the positions that form it, and v[k] is lowest between z[k] and z[k + 1].
  std::vector<int> v(n);
  std::vector<float> z(n + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -1e20f;
  z[1] = 1e20f;
  for (int q = 1; q < n; ++q) {
    float s;
    while (true) {
      // Where parabola q crosses the last one kept. For two zeros at 0 and 4 this is 16 / 8 = 2,
      // half way. A crossing at or before z[k] means that the last one is hidden, so it is dropped
      // and the test repeats.
      s = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2.0f * q - 2.0f * v[k]);
      if (s > z[k] || k == 0) break;
      --k;
    }
    if (s <= z[k]) {
      v[0] = q;
      z[0] = -1e20f;
      z[1] = 1e20f;
      k = 0;
      continue;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = 1e20f;
  }
  // q only rises, so k only moves forward and the readout stays linear.
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    d[q] = (q - v[k]) * (q - v[k]) + f[v[k]];
  }
}

// Distance in pixels from each pixel to the nearest pixel of the mask at least half covered.
std::vector<float> DistanceTo(const std::vector<float>& mask, int w, int h) {
  std::vector<float> grid(static_cast<size_t>(w) * h);
  // Seeds start at 0 and the rest at a value far above any squared distance. A mask without seeds
  // therefore ends with huge distances, which give no coverage.
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = mask[i] >= 0.5f ? 0.0f : 1e20f;
  const int n = std::max(w, h);
  std::vector<float> f(n), d(n);
  // Squared distances add across the axes, so columns and then rows suffice. For a pixel 3 across
  // and 4 down from a lone seed, the first pass gives 16 in the seed's column and the second 9 +
  // 16 = 25. The root, 5, is taken only at the end.
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[y] = grid[static_cast<size_t>(y) * w + x];
    Edt1(f, d, h);
    for (int y = 0; y < h; ++y) grid[static_cast<size_t>(y) * w + x] = d[y];
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f[x] = grid[static_cast<size_t>(y) * w + x];
    Edt1(f, d, w);
    for (int x = 0; x < w; ++x) grid[static_cast<size_t>(y) * w + x] = std::sqrt(d[x]);
  }
  return grid;
}
}  // namespace

void Canvas::SetFonts(kb::FontLibrary* fonts) {
  g_fonts = fonts;
}

Canvas::Canvas(int width, int height, int scale)
    : width_(width),
      height_(height),
      scale_(scale),
      px_(static_cast<size_t>(width) * scale * height * scale * 4, 0.0f) {}

// Source-over on premultiplied colour: half-opaque over half-opaque gives alpha 0.5 + 0.5 * 0.5 =
// 0.75. hx and hy are sample positions and are not checked here, so callers clip first.
void Canvas::Over(int hx, int hy, Col c, float coverage) {
  const float a = c.a * coverage;
  if (a <= 0) return;
  float* p = &px_[(static_cast<size_t>(hy) * width_ * scale_ + hx) * 4];
  p[0] = c.r * a + p[0] * (1 - a);
  p[1] = c.g * a + p[1] * (1 - a);
  p[2] = c.b * a + p[2] * (1 - a);
  p[3] = a + p[3] * (1 - a);
}

// The shape and the paint are asked in pixel coordinates while the loops run in samples. The box
// must enclose the shape, because painting stops about two samples beyond it.
void Canvas::Fill(const Shape& shape, const Paint& paint, Box b) {
  const int hx0 = std::max(0, static_cast<int>(std::floor(b.x0 * scale_)) - 2);
  const int hy0 = std::max(0, static_cast<int>(std::floor(b.y0 * scale_)) - 2);
  const int hx1 = std::min(width_ * scale_, static_cast<int>(std::ceil(b.x1 * scale_)) + 2);
  const int hy1 = std::min(height_ * scale_, static_cast<int>(std::ceil(b.y1 * scale_)) + 2);
  const float inv = 1.0f / scale_;
  // Blocks of 8 x 8 samples whose centre lies farther outside than the block reaches are
  // skipped whole: the distances are never larger than the true ones.
  constexpr int kBlock = 8;
  // Half a block's diagonal, 8 * 0.7072 samples, plus one sample for the soft edge, in pixels:
  // about 1.66 at scale 4. A shape that overstated its distance would lose whole blocks here.
  const float reach = kBlock * 0.7072f * inv + inv;
  for (int by = hy0; by < hy1; by += kBlock) {
    for (int bx = hx0; bx < hx1; bx += kBlock) {
      const float centreX = (bx + kBlock / 2.0f) * inv, centreY = (by + kBlock / 2.0f) * inv;
      if (shape(centreX, centreY) > reach) continue;
      for (int hy = by; hy < std::min(by + kBlock, hy1); ++hy) {
        const float y = (hy + 0.5f) * inv;
        for (int hx = bx; hx < std::min(bx + kBlock, hx1); ++hx) {
          const float x = (hx + 0.5f) * inv;
          const float d = shape(x, y) * scale_;
          // The edge is a ramp one sample wide: a sample centred on it gets 0.5, and one a quarter
          // sample outside gets 0.25.
          const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
          if (coverage > 0) Over(hx, hy, paint(x, y), coverage);
        }
      }
    }
  }
}

void Canvas::Fill(const Shape& shape, Col colour, Box b) {
  Fill(
      shape, [colour](float, float) { return colour; }, b);
}

// The dark outline goes down first as a grown copy, and the body then covers all but the ring
// outside it. Shading and highlight are placed by the box and not by the shape, so parts that
// share a box share one light.
void Canvas::Outlined(const Shape& shape, Col fill, Box b, float outline, Col highlight) {
  const Box grown{b.x0 - outline - 1, b.y0 - outline - 1, b.x1 + outline + 1, b.y1 + outline + 1};
  if (outline > 0) Fill(Grow(shape, outline), pal::kOutline, grown);
  // Flat body, darker towards the bottom right: light from the top left.
  const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  const float span = std::max(b.x1 - b.x0, b.y1 - b.y0);
  Fill(
      shape,
      [=](float x, float y) {
        // The centre and everything towards the top left keep the plain fill. At the bottom right
        // corner of a square box t reaches 0.5, which mixes 0.7 of the way to 72 percent
        // brightness, about 0.80 of the fill.
        const float t = std::clamp(((x - cx) + (y - cy)) / span, -0.5f, 0.5f);
        return Mix(fill, Col{fill.r * 0.72f, fill.g * 0.72f, fill.b * 0.72f, fill.a},
                   std::max(0.0f, t) * 1.4f);
      },
      b);
  if (highlight.a > 0) {
    const float w = b.x1 - b.x0, h = b.y1 - b.y0;
    const Shape spot = Ellipse(b.x0 + w * 0.36f, b.y0 + h * 0.3f, w * 0.26f, h * 0.16f);
    // Shrinking the shape by 1.5 pixels keeps the highlight off the outline.
    Fill(Intersect(spot, Grow(shape, -1.5f)), highlight, b);
  }
}

void Canvas::Text(std::string_view utf8, float cx, float cy, float height, Col fill, Col outline,
                  float outlineWidth, float squeeze) {
  if (!g_fonts) return;
  const int px = std::max(4, static_cast<int>(height * scale_));
  // Shared by all canvases and keyed by size alone, so a size once made keeps its font even after
  // another SetFonts. A failed creation leaves a null entry, which the next call tries again.
  static std::map<int, std::unique_ptr<kb::Font>> cache;
  std::unique_ptr<kb::Font>& font = cache[px];
  if (!font) font = g_fonts->CreateFont(px, 0, "");
  if (!font) return;
  const std::string text = kb::Utf8ToCp932(utf8);
  const kb::TextSize size = font->Measure(text);
  // Room for the outline, the thickening and the soft edge. At height 20, outline 2 and scale 4
  // this is 8 + 4 + 4 = 16 samples, against a radius of 11.6 below.
  const int pad = static_cast<int>(outlineWidth * scale_ + height * 0.05f * scale_) + 4;
  const int w = size.cx + 2 * pad, h = size.cy + 2 * pad;
  std::vector<uint32_t> buffer(static_cast<size_t>(w) * h, 0xFF000000u);
  // White on black, so any one colour channel can be read back as the glyph coverage.
  font->Draw(buffer.data(), w, h, pad, pad, text, 0xFFFFFF);
  std::vector<float> mask(buffer.size());
  for (size_t i = 0; i < buffer.size(); ++i) mask[i] = ((buffer[i] >> 16) & 0xFF) / 255.0f;
  const std::vector<float> dist = DistanceTo(mask, w, h);
  // A heavier face than the font's own: the glyphs are grown by a little of their height.
  const float bold = height * 0.045f * scale_;
  const float radius = outlineWidth * scale_ + bold;
  // Placed so the text's cell centre lands on (cx, cy), squeezed across by the factor.
  const float originX = cx * scale_ - w * squeeze / 2, originY = cy * scale_ - h / 2.0f;
  const int x0 = std::max(0, static_cast<int>(originX)),
            x1 = std::min(width_ * scale_, static_cast<int>(originX + w * squeeze) + 1);
  const int y0 = std::max(0, static_cast<int>(originY)),
            y1 = std::min(height_ * scale_, static_cast<int>(originY + h) + 1);
  for (int hy = y0; hy < y1; ++hy) {
    const int sy = static_cast<int>(hy - originY);
    if (sy < 0 || sy >= h) continue;
    for (int hx = x0; hx < x1; ++hx) {
      // Maps the output sample back to the nearest buffer column: at a squeeze of 0.5,
      // neighbouring samples read columns two apart. The squeeze must be above 0.
      const int sx = static_cast<int>((hx - originX) / squeeze);
      if (sx < 0 || sx >= w) continue;
      const size_t i = static_cast<size_t>(sy) * w + sx;
      // The outline also runs beneath the glyph, so the fill's soft edge blends into it and not
      // into the background.
      if (radius > 0) Over(hx, hy, outline, std::clamp(radius + 0.5f - dist[i], 0.0f, 1.0f));
      // The larger of the two keeps the font's own antialiasing where the thickening adds less.
      Over(hx, hy, fill, std::max(mask[i], std::clamp(bold + 0.5f - dist[i], 0.0f, 1.0f)));
    }
  }
}

// Copies sample for sample with x and y in pixels, so both canvases need the same scale for the
// picture to keep its size. The source colour is already premultiplied, hence only `alpha`
// multiplies it.
void Canvas::Draw(const Canvas& o, int x, int y, float alpha) {
  for (int hy = 0; hy < o.height_ * o.scale_; ++hy) {
    const int ty = hy + y * scale_;
    if (ty < 0 || ty >= height_ * scale_) continue;
    for (int hx = 0; hx < o.width_ * o.scale_; ++hx) {
      const int tx = hx + x * scale_;
      if (tx < 0 || tx >= width_ * scale_) continue;
      const float* s = &o.px_[(static_cast<size_t>(hy) * o.width_ * o.scale_ + hx) * 4];
      float* d = &px_[(static_cast<size_t>(ty) * width_ * scale_ + tx) * 4];
      const float a = s[3] * alpha;
      for (int k = 0; k < 3; ++k) d[k] = s[k] * alpha + d[k] * (1 - a);
      d[3] = a + d[3] * (1 - a);
    }
  }
}

// Scaling all four channels alike is a plain fade only because the colours are premultiplied.
void Canvas::Fade(float factor) {
  for (float& v : px_) v *= factor;
}

std::vector<uint32_t> Canvas::Pixels() const {
  std::vector<uint32_t> out(static_cast<size_t>(width_) * height_);
  const int n = scale_ * scale_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < scale_; ++sy) {
        for (int sx = 0; sx < scale_; ++sx) {
          const float* p =
              &px_[(static_cast<size_t>(y * scale_ + sy) * width_ * scale_ + x * scale_ + sx) * 4];
          for (int k = 0; k < 4; ++k) sum[k] += p[k];
        }
      }
      const float a = sum[3] / n;
      const auto ch = [&](float premul) {
        // Dividing by the mean alpha undoes the premultiplication, so clear samples do not darken
        // an edge. With two of four samples opaque red, alpha is 0.5 and red is 2 / 4 / 0.5 = 1,
        // giving 0x80FF0000.
        const float v = a > 0 ? premul / n / a : 0.0f;
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      };
      const uint32_t alpha = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
      out[static_cast<size_t>(y) * width_ + x] =
          alpha == 0 ? 0 : (alpha << 24) | (ch(sum[0]) << 16) | (ch(sum[1]) << 8) | ch(sum[2]);
    }
  }
  return out;
}

void Canvas::WritePng(const std::string& path) const {
  WritePixelsPng(path, width_, height_, Pixels());
}

void WritePixelsPng(const std::string& path, int width, int height,
                    const std::vector<uint32_t>& pixels) {
  const int written = kb::WritePng(path, width, height, true, [&](int x, int y) {
    return pixels[static_cast<size_t>(y) * width + x];
  });
  // A failure is only reported on stderr; the caller gets no result to test.
  if (written != 0) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

}  // namespace gen
