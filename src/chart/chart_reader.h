// What readChart needs from the stage and what it fills, passed explicitly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "chart/chart.h"
#include "play/player_state.h"
#include "select/course_file.h"
#include "select/song_entry.h"

namespace kb {

class Platform;
struct LanguageTexts;
struct Options;

// Course-file play state. Lifetime: the run (a course runs over several stages).
struct CourseModeState {
  bool courseMode = false;
  int16_t courseSongIndex = 0;
  int16_t courseSongCount = 0;
  std::string courseFilePath;
  CourseSongTable songs;
};

struct ChartReadContext {
  ChartReadContext(Platform& platform_, const LanguageTexts& texts_, const Options& options_,
                   ChartSet& set_, std::array<PlayerState, kMaxPlayers>& players_,
                   SongEntry& stageSong_, CourseModeState& course_)
      : platform(platform_),
        texts(texts_),
        options(options_),
        set(set_),
        players(players_),
        stageSong(stageSong_),
        course(course_) {}

  Platform& platform;
  const LanguageTexts& texts;
  const Options& options;
  ChartSet& set;
  std::array<PlayerState, kMaxPlayers>& players;
  SongEntry& stageSong;  // the stage's song record (header scan + high scores)
  CourseModeState& course;

  int playerCount = 1;           // 1 or 2
  int stageMode = 0;             // 0 open the pending path; odd: reload; 2: back to select
  bool stableScoreMode = false;  // F6: every note worth the same
  std::string pendingChartPath;  // consumed by the read
  std::string programDirectory;  // SONG: paths are relative to it
  // The select screen: returns the chosen path ("" when none) and may set the players'
  // courses. Unset: no select screen is available.
  std::function<std::string(ChartReadContext&)> selectSong;

  // Values the skin provides (the defaults are the skin files' own defaults).
  int32_t gaugeLength = 256;     // G: NormaGaugeWidth
  int32_t gaugeMargin = 16;      // K: NormaGaugeUnitWidth
  int32_t dancerLoopBeats = 2;   // N of the N-beat phase: DancerLoopBeats
  bool notesStripHas13 = false;  // the "notes" strip holds 13 pictures: potatoes look like rolls
};

// Reads a chart as readChart does once the file is chosen, from bytes already read; path names
// the chart (folder, extension, high-score file). For tools and benchmarks.
int ReadChartText(ChartReadContext& context, const std::string& path, std::string_view fileBytes);

}  // namespace kb
