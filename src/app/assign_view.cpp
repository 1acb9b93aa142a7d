/*
 * Paints the whole assignment picture into a 32-bit pixel buffer from the session, the current
 * settings and the device names, changing none of them. Nothing is kept between calls, so each one
 * clears the frame and paints in order: background, the bar under the asked slot, then the text
 * over it.
 */
#include "app/assign_view.h"

#include <algorithm>

#include "platform/encoding.h"

namespace kb {
namespace {

constexpr int kW = kAssignFrameWidth;
constexpr int kH = kAssignFrameHeight;
constexpr uint32_t kBackground = 0x2A2530;
constexpr uint32_t kRow = 0x3A3346;
constexpr uint32_t kCream = 0xFFF6E8;
constexpr uint32_t kGold = 0xFFC933;
constexpr uint32_t kRed = 0xFF7A66;
constexpr uint32_t kOutline = 0x1B1420;
constexpr uint32_t kDim = 0x8A8296;
constexpr int kRowTop = 52, kRowHeight = 25;

// UTF-8 text with its cell's top at y over a 2-pixel dark outline: from x (left), or centred
// on x.
void Text(std::vector<uint32_t>& frame, const Font* font, int x, int y, const std::string& utf8,
          uint32_t colour, bool centred = false) {
  // Without a font the text is left out and the rest of the picture still appears.
  if (!font) return;
  const std::string text = Utf8ToCp932(utf8);
  // Measured after the conversion, so that centring uses the width of the very bytes that are
  // drawn.
  const int left = centred ? x - font->Measure(text).cx / 2 : x;
  DrawOutlinedText(*font, frame.data(), kW, kH, left, y, text, colour, kOutline);
}

// x1 and y1 are exclusive. Clamping each row's ends keeps a wide bar from running into the next
// row, but the span must overlap the picture in x, since std::fill needs an ordered range.
void Fill(std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1, uint32_t colour) {
  for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
    std::fill(frame.begin() + y * kW + std::max(0, x0), frame.begin() + y * kW + std::min(kW, x1),
              colour);
}

}  // namespace

AssignFonts MakeAssignFonts(FontLibrary& library, std::string_view faceCp932) {
  AssignFonts fonts;
  fonts.text = library.CreateFont(14, 0, faceCp932);
  fonts.large = library.CreateFont(20, 0, faceCp932);
  return fonts;
}

void DrawAssignScreen(std::vector<uint32_t>& frame, const AssignFonts& fonts,
                      const AssignShown& shown) {
  // Sets the size as well as the colour, so the caller may pass an empty vector.
  frame.assign(static_cast<size_t>(kW) * kH, kBackground);
  const Font* text = fonts.text.get();
  const AssignSession& s = shown.session;
  Text(frame, fonts.large.get(), kW / 2, 14, "Drum keys, controllers and MIDI drums", kCream, true);
  for (int slot = 0; slot < kDrumSlots; ++slot) {
    const int y = kRowTop + slot * kRowHeight;
    const bool asked = slot == s.slot;
    // The bar covers y - 3 up to y + 20, 23 of the 25 pixels per row, which leaves a gap of two
    // between neighbours.
    if (asked) Fill(frame, 24, y - 3, kW - 24, y + kRowHeight - 5, kRow);
    Text(frame, text, 34, y, SlotName(slot), asked ? kGold : kCream);
    const AssignAnswer& a = s.answers[slot];
    // Gold marks an answer given in this session; skipped slots, the asked one and those still to
    // come show their current assignment dimmed.
    if (slot < s.slot && a.kind != AssignAnswer::None) {
      Text(frame, text, 230, y, AnswerText(a), kGold);
    } else {
      Text(frame, text, 230, y, CurrentText(slot, shown.keys, shown.pads), kDim);
    }
  }
  // With eight slots this is 52 + 8 * 25 + 10 = 262, and the refusal line below it lands at 290,
  // clear of the devices line at 334.
  const int promptY = kRowTop + kDrumSlots * kRowHeight + 10;
  if (s.slot < kDrumSlots) {
    Text(frame, fonts.large.get(), kW / 2, promptY, SlotName(s.slot) + ": hit it", kGold, true);
  } else {
    Text(frame, fonts.large.get(), kW / 2, promptY, "Enter: save    Esc: leave unchanged", kGold,
         true);
  }
  // Stays up until an accepted answer, a skip or a step back sets refusedFor to -1 again.
  if (s.refusedFor >= 0)
    Text(frame, text, kW / 2, promptY + 28,
         "That is already given to " + SlotName(s.refusedFor) + ": give another", kRed, true);
  std::string devices = "Controllers: ";
  for (size_t i = 0; i < shown.devices.size(); ++i) devices += (i ? ", " : "") + shown.devices[i];
  if (shown.devices.empty()) devices += "none";
  Text(frame, text, kW / 2, kH - 50, devices, kDim, true);
  Text(frame, text, kW / 2, kH - 26, "Tab: skip   Backspace: back   Enter: save   Esc: leave", kDim,
       true);
}

}  // namespace kb
