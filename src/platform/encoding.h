// CP932 (Shift-JIS as Windows writes it) <-> Unicode, used only at the edges: window title,
// message boxes, glyph lookup, file names read from charts. Inside, text stays CP932 bytes.
#pragma once

#include <string>
#include <string_view>

namespace kb {

// Undecodable bytes become U+FFFD; never fails.
std::string Cp932ToUtf8(std::string_view cp932);
std::u32string Cp932ToUtf32(std::string_view cp932);
// Characters with no CP932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// Length in bytes of the CP932 character starting with this byte (1 or 2).
inline int Cp932CharLength(unsigned char lead) {
  return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
}

// Cuts text to at most maxBytes without splitting a two-byte character.
std::string_view Cp932Truncate(std::string_view cp932, size_t maxBytes);

}  // namespace kb
