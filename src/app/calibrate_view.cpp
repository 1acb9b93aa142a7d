/*
 * Paints the calibration session and its result into a caller's buffer of 0xRRGGBB pixels, kW by
 * kH, row after row. CalibrationScreen keeps two layers, the fixed words and a copy with the
 * changing ones added. Its constructor fills the first, and Draw renews the second when a text
 * differs, then copies it to the frame and adds the moving shapes. The result picture keeps
 * nothing between calls and repaints the whole buffer.
 */
#include "app/calibrate_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/encoding.h"

namespace kb {
namespace {

constexpr int kW = kCalibrationFrameWidth;
constexpr int kH = kCalibrationFrameHeight;
constexpr uint32_t kBackground = 0x2A2530;
constexpr uint32_t kCream = 0xFFF6E8;
constexpr uint32_t kGold = 0xFFC933;
constexpr uint32_t kOutline = 0x1B1420;
constexpr uint32_t kDim = 0x8A8296;

// Each channel moves from under towards over by alpha: 0x2A to 0xE8 at 0.5 is 42 + 190 * 0.5 =
// 137. Alpha must stay within 0 to 1, or a channel could spill into its neighbour's bits.
uint32_t Blend(uint32_t under, uint32_t over, double alpha) {
  auto channel = [&](int shift) {
    const double a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(a + (b - a) * alpha)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// A disc (inner radius 0) or a ring, with a one-pixel soft edge.
void DrawRing(std::vector<uint32_t>& frame, double cx, double cy, double inner, double outer,
              uint32_t color, double opacity) {
  const int x0 = std::max(0, static_cast<int>(cx - outer - 1));
  const int x1 = std::min(kW - 1, static_cast<int>(cx + outer + 1));
  const int y0 = std::max(0, static_cast<int>(cy - outer - 1));
  const int y1 = std::min(kH - 1, static_cast<int>(cy + outer + 1));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // Distance is taken from the pixel's centre: with outer 44, d = 43.5 gives 1, 44 gives 0.5
      // and 44.5 gives 0.
      double cover = std::clamp(outer + 0.5 - d, 0.0, 1.0);
      // A disc skips this, since with inner 0 a pixel right at the centre would be only half
      // covered.
      if (inner > 0) cover = std::min(cover, std::clamp(d - inner + 0.5, 0.0, 1.0));
      if (cover <= 0) continue;
      uint32_t& p = frame[static_cast<size_t>(y) * kW + x];
      p = Blend(p, color, cover * opacity);
    }
  }
}

// UTF-8 text centred on x with its cell's top at y, over a 2-pixel dark outline.
void Text(std::vector<uint32_t>& frame, const Font* font, int x, int y, const std::string& utf8,
          uint32_t colour = kCream) {
  if (!font) return;
  const std::string text = Utf8ToCp932(utf8);
  const int left = x - font->Measure(text).cx / 2;
  DrawOutlinedText(*font, frame.data(), kW, kH, left, y, text, colour, kOutline);
}

std::string Signed(int32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%+d ms", static_cast<int>(ms));
  return text;
}

}  // namespace

CalibrationFonts MakeCalibrationFonts(FontLibrary& library, std::string_view faceCp932) {
  CalibrationFonts fonts;
  fonts.text = library.CreateFont(16, 0, faceCp932);
  fonts.large = library.CreateFont(28, 0, faceCp932);
  return fonts;
}

// fonts is kept by reference, so it must outlive the screen.
CalibrationScreen::CalibrationScreen(const CalibrationFonts& fonts)
    : fonts_(fonts), plain_(static_cast<size_t>(kW) * kH, kBackground) {
  const Font* text = fonts.text.get();
  Text(plain_, text, kW / 2, 30, "音に合わせて、どれかの太鼓キーを叩いてください");
  Text(plain_, text, kW / 2, 52, "はじめの4拍はならし (数えません)", kDim);
  Text(plain_, text, kW / 2, kH - 26, "Esc:やめる (保存しません)", kDim);
}

// The mark flashes on each click; the dots below count the beats (the first four are the
// warm-up, not counted); each hit lights a blue ring for a moment.
void CalibrationScreen::Draw(std::vector<uint32_t>& frame, const CalibrationShown& shown) {
  const int32_t t = shown.chartTime;
  // Times before the first click need their own case: division truncates towards zero, so -300 /
  // 500 would already be beat 0. At 500 ms a beat, t = 1240 is beat 2, shown as 3.
  const int beat = t < 0 ? -1 : t / kCalibrationBeatMs;
  const int counted = std::clamp(beat + 1, 0, kCalibrationBeats);
  const std::string counts = "拍 " + std::to_string(counted) + " / " +
                             std::to_string(kCalibrationBeats) + "　　ヒット " +
                             std::to_string(shown.hits);
  const std::string offset =
      shown.live ? "いまのずれ " + Signed(shown.live->offsetMs) : "いまのずれ ―";
  if (words_.empty() || counts != shownCounts_ || offset != shownOffset_) {
    // Starts again from the fixed words, because new digits drawn over the old ones would leave
    // both visible.
    words_ = plain_;
    Text(words_, fonts_.text.get(), kW / 2, 316, counts);
    Text(words_, fonts_.text.get(), kW / 2, 240, offset, kGold);
    shownCounts_ = counts;
    shownOffset_ = offset;
  }
  frame = words_;
  const double cx = kW / 2.0, cy = 160;
  const int32_t sinceClick = t < 0 ? -1 : t - (t / kCalibrationBeatMs) * kCalibrationBeatMs;
  const bool running = t >= 0 && t < kCalibrationBeats * kCalibrationBeatMs;
  // The flash fades over 150 ms, so 75 ms after a click its opacity is 0.5. The smaller disc comes
  // after it and covers its middle.
  if (running && sinceClick < 150)
    DrawRing(frame, cx, cy, 0, 44, 0xE8412F, 1.0 - sinceClick / 150.0);
  DrawRing(frame, cx, cy, 0, 20, 0x3A3346, 1.0);
  DrawRing(frame, cx, cy, 44, 48, kCream, 1.0);
  // -100000 means no hit yet.
  if (shown.lastPress > -100000 && t - shown.lastPress < 120)
    DrawRing(frame, cx, cy, 54, 58, 0x2F8FE8, 1.0 - (t - shown.lastPress) / 120.0);
  for (int b = 0; b < kCalibrationBeats; ++b) {
    // Centres the row: with 24 beats the first dot is at 256 - 11.5 * 18 = 49 and the last at 463.
    const double x = kW / 2.0 + (b - (kCalibrationBeats - 1) / 2.0) * 18;
    const uint32_t color = b < kCalibrationWarmUpBeats ? kDim : kGold;
    DrawRing(frame, x, 300, 0, 5, b <= beat ? color : 0x3A3346, 1.0);
  }
}

void DrawCalibrationResult(std::vector<uint32_t>& frame, const CalibrationFonts& fonts,
                           const std::optional<CalibrationResult>& result) {
  // Fills only the pixels the frame already has, so it must come in at full size; Draw sets the
  // size by assignment.
  std::fill(frame.begin(), frame.end(), kBackground);
  const Font* text = fonts.text.get();
  if (result) {
    Text(frame, text, kW / 2, 110, "あなたの音のずれ (AudioOffset)");
    Text(frame, fonts.large.get(), kW / 2, 150, Signed(result->offsetMs), kGold);
    Text(frame, text, kW / 2, 200,
         "数えたヒット " + std::to_string(result->countedHits) + " / " +
             std::to_string(kCalibrationBeats - kCalibrationWarmUpBeats));
    Text(frame, text, kW / 2, kH - 60, "Enter:latency.ini に保存　　Esc:保存せずにやめる");
  } else {
    Text(frame, text, kW / 2, 140, "クリックの近くにヒットがありませんでした");
    Text(frame, text, kW / 2, 170, "latency.ini はそのままです", kDim);
    Text(frame, text, kW / 2, kH - 60, "Enter / Esc:やめる");
  }
}

}  // namespace kb
