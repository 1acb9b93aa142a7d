/*
 * Builds the fixed-size CP932 lines that tell the player which file could not be saved. The text
 * in front of the path also serves as the key by which a repeated kind of loss is recognised.
 */
#include "play/play_notice.h"

#include <cstring>
#include <string>

#include "platform/encoding.h"

namespace kb {
namespace {

std::string_view TextOf(LostRecord what) {
  switch (what) {
    case LostRecord::BestScore:
      return "ハイスコアを保存できません: ";
    case LostRecord::Replay:
    default:
      return "リプレイを保存できません: ";
  }
}

// The path's last bytes, starting on a character (no UTF-8 continuation byte first).
std::string PathTail(std::string_view path) {
  if (path.size() <= kNoticePathBytes) return std::string(path);
  // The three dots count toward the limit: a 50-byte path is cut at byte 13, and its last 37 bytes
  // plus the dots make 40.
  size_t from = path.size() - (kNoticePathBytes - 3);
  while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) ++from;
  return "..." + std::string(path.substr(from));
}

}  // namespace

void AddLossNotice(PlayNotice& notice, LostRecord what, std::string_view pathUtf8) {
  const std::string line = Utf8ToCp932(std::string(TextOf(what)) + PathTail(pathUtf8));
  const std::string head = Utf8ToCp932(TextOf(what));
  for (size_t i = 0; i < notice.count; ++i)
    if (notice.Line(i).substr(0, head.size()) == head) return;
  if (notice.count >= kNoticeLines) return;
  // One byte stays free for the NUL that Line() stops at.
  const std::string_view kept = Cp932Truncate(line, kNoticeLineBytes - 1);
  auto& out = notice.lines[notice.count++];
  std::memcpy(out.data(), kept.data(), kept.size());
  out[kept.size()] = '\0';
}

}  // namespace kb
