// The chart reader's state for a fuzz input, shared by the reader and dump targets. The first
// byte picks players, courses and format; the rest is the chart file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/chart_loading.h"
#include "chart/chart_check.h"
#include "platform/fake/fake_platform.h"
#include "settings/language.h"
#include "settings/options.h"

namespace kb::fuzz {

struct ChartInput {
  FakePlatform platform;
  LanguageTexts texts;
  Options options;
  ChartSet set;
  std::array<PlayerState, kMaxPlayers> players{};
  SongEntry song;
  CourseModeState course;

  // Reads the input as a chart; true when the reader took it. A chart the reader took that
  // fails the consistency check aborts.
  bool Read(const uint8_t* data, size_t size) {
    if (size < 1) return false;
    const uint8_t mode = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    texts.AppName = "Korinbo";
    texts.LevelStar_f = "\x81\x9a";
    texts.LevelStar_v = "\x81\x99";
    ChartReadContext ctx(platform, texts, options, set, players, song, course);
    ctx.playerCount = (mode & 1) + 1;
    ctx.stableScoreMode = (mode & 0x20) != 0;
    const int firstCourse = (mode >> 1) % 7;  // 6: no course chosen yet
    set.charts[0].course = static_cast<uint16_t>(firstCourse == 6 ? 255 : firstCourse);
    set.charts[1].course = static_cast<uint16_t>((mode >> 4) % 3 + 3);
    ctx.stageMode = (mode & 0x80) ? 0 : 1;
    const char* path = (mode & 0x40) ? "/nonexistent/fuzz.kbf" : "/nonexistent/fuzz.kba";
    if (ReadChartText(ctx, path, bytes) != 0) return false;
    const std::string fault = CheckChartSet(set);
    if (!fault.empty()) {
      std::fprintf(stderr, "inconsistent chart: %s\n", fault.c_str());
      std::abort();
    }
    return true;
  }
};

}  // namespace kb::fuzz
