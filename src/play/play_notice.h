// What the play screen says of what this play could not keep (a new best score, the replay),
// naming the file: the player is looking at the result when it happens, not at a terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kb {

enum class LostRecord : uint8_t { BestScore, Replay };

// Bounded: one line per kind of loss, a line cut at its buffer. A path too long for the line
// keeps its end (the file's name) after "...".
constexpr size_t kNoticeLines = 2;
constexpr size_t kNoticeLineBytes = 128;
constexpr size_t kNoticePathBytes = 40;

// Lifetime: one play (cleared when play begins); main thread writes, the frame copy takes it.
struct PlayNotice {
  std::array<std::array<char, kNoticeLineBytes>, kNoticeLines> lines{};  // CP932, NUL-ended
  uint8_t count = 0;
  std::string_view Line(size_t i) const {
    return i < count ? std::string_view(lines[i].data()) : std::string_view();
  }
};

// Adds the loss's line, once per kind: a second loss of the same kind in one play changes
// nothing.
void AddLossNotice(PlayNotice& notice, LostRecord what, std::string_view pathUtf8);

}  // namespace kb
