// The high-score file decoder on arbitrary bytes: decoding never fails, and what it decodes
// survives an encode and a second decode unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "play/high_score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kb::HighScoreTable table = kb::DecodeHighScoreFile(bytes);
  const kb::HighScoreTable again = kb::DecodeHighScoreFile(kb::EncodeHighScoreFile(table));
  for (int c = 0; c < kb::kHighScoreCourses; ++c) {
    if (table.highScore[c] == 0) continue;  // courses without a score are not written
    if (again.highScore[c] != table.highScore[c] ||
        again.highScoreCounts[c] != table.highScoreCounts[c] ||
        again.highScoreMark[c] != table.highScoreMark[c]) {
      std::abort();
    }
  }
  return 0;
}
