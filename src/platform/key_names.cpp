/*
 * Builds the display name of a virtual key. Letters, digits, function keys and number-pad digits
 * are worked out from the code itself, other known keys come from a table, and a code that matches
 * nothing is written in hex, so the result is never empty.
 */
#include "platform/key_names.h"

#include <cstdio>

#include "platform/key_frame.h"

namespace kb {
namespace {

struct Named {
  int key;
  const char* name;
};
constexpr Named kNames[] = {
    {vk::Back, "Backspace"},
    {vk::Tab, "Tab"},
    {vk::Return, "Enter"},
    {vk::Shift, "Shift"},
    {vk::Control, "Ctrl"},
    {vk::Menu, "Alt"},
    {vk::Escape, "Esc"},
    {vk::Space, "Space"},
    {vk::Prior, "Page Up"},
    {vk::Next, "Page Down"},
    {vk::End, "End"},
    {vk::Home, "Home"},
    {vk::Left, "Left"},
    {vk::Up, "Up"},
    {vk::Right, "Right"},
    {vk::Down, "Down"},
    {vk::Insert, "Insert"},
    {vk::Delete, "Delete"},
    {vk::LShift, "Left Shift"},
    {vk::RShift, "Right Shift"},
    {0xA2, "Left Ctrl"},
    {0xA3, "Right Ctrl"},
    {0xA4, "Left Alt"},
    {0xA5, "Right Alt"},
    {vk::Oem1, ";"},
    {vk::OemPlus, "="},
    {vk::OemComma, "Comma"},
    {vk::OemMinus, "-"},
    {vk::OemPeriod, "Period"},
    {vk::Oem2, "/"},
    {vk::Oem3, "`"},
    {vk::Oem4, "["},
    {vk::Oem5, "\\"},
    {vk::Oem6, "]"},
    {vk::Oem7, "'"},
    {vk::Oem102, "<"},
};

}  // namespace

std::string VirtualKeyName(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
  // Appended rather than "F" + ...: g++ 12 warns falsely on that form at -O2.
  if (key >= vk::F1 && key <= vk::F1 + 23)
    return std::string("F").append(std::to_string(key - vk::F1 + 1));
  // The number pad's digits run from 0x60, so 0x65 gives "Num 5", distinct from the plain "5" of
  // the top row.
  if (key >= 0x60 && key <= 0x69) return std::string("Num ").append(std::to_string(key - 0x60));
  for (const Named& n : kNames)
    if (n.key == key) return n.name;
  char text[16];
  // The mask caps the number at four hex digits, so the text fits the buffer even for a negative
  // code: -1 gives "Key 0xFFFF".
  std::snprintf(text, sizeof text, "Key 0x%02X", key & 0xFFFF);
  return text;
}

}  // namespace kb
