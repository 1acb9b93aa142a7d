#pragma once

#include <string>

namespace kb {

// A virtual key's name as printed on the key: "F", "Space", "Comma", "F5"; "Key 0x3A" for a
// code without a name.
std::string VirtualKeyName(int virtualKey);

}  // namespace kb
