// The chart reader on arbitrary bytes. The first byte picks players, courses and format; the
// rest is the chart file. Any inconsistency in the result aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/chart_dump.h"
#include "app/chart_loading.h"
#include "chart/chart_check.h"
#include "platform/fake/fake_platform.h"
#include "settings/language.h"
#include "settings/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  kb::FakePlatform platform;
  kb::LanguageTexts texts;
  texts.AppName = "Korinbo";
  texts.LevelStar_f = "\x81\x9a";
  texts.LevelStar_v = "\x81\x99";
  kb::Options options;
  kb::ChartSet set;
  std::array<kb::PlayerState, kb::kMaxPlayers> players{};
  kb::SongEntry song;
  kb::CourseModeState course;
  kb::ChartReadContext ctx(platform, texts, options, set, players, song, course);
  ctx.playerCount = (mode & 1) + 1;
  ctx.stableScoreMode = (mode & 0x20) != 0;
  const int firstCourse = (mode >> 1) % 7;  // 6: no course chosen yet
  set.charts[0].course = static_cast<uint16_t>(firstCourse == 6 ? 255 : firstCourse);
  set.charts[1].course = static_cast<uint16_t>((mode >> 4) % 3 + 3);
  ctx.stageMode = (mode & 0x80) ? 0 : 1;
  const char* path = (mode & 0x40) ? "/nonexistent/fuzz.kbf" : "/nonexistent/fuzz.kba";
  if (kb::ReadChartText(ctx, path, bytes) == 0) {
    const std::string fault = kb::CheckChartSet(set);
    if (!fault.empty()) {
      std::fprintf(stderr, "inconsistent chart: %s\n", fault.c_str());
      std::abort();
    }
    // The dump costs more than the read; it runs for one input in eight.
    if ((data[size - 1] & 7) == 0 && kb::ChartDumpJson(set, players, song).empty()) std::abort();
  }
  return 0;
}
