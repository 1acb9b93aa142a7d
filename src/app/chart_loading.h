// The stage's chart loading: the chosen file (or a course file's song), the course file's songs
// and life, the high scores, the window title, and the players' header values and score
// parameters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chart_choice.h"
#include "chart/chart.h"
#include "chart/course_file.h"
#include "chart/song_entry.h"
#include "platform/program_paths.h"
#include "play/player_state.h"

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
  std::string programDirectory;  // SONG: paths are relative to it
  // A course file in one of these collections takes its SONG: paths from that folder instead.
  std::vector<std::string> songFolders;
  // Where the records of charts in folders that may not be written go; unset: beside each.
  std::optional<ProgramPaths> recordPaths;
  // The chart whose note cut was said last, so a retry does not say it again; unset: always.
  std::string* notesCutSaidFor = nullptr;

  // Values the skin provides (the defaults are the skin files' own defaults).
  int32_t gaugeLength = 256;     // the norma gauge's length in pixels (NormaGaugeWidth)
  int32_t gaugeMargin = 16;      // the width of one gauge unit (NormaGaugeUnitWidth)
  int32_t dancerLoopBeats = 2;   // the length in beats of the dancers' loop (DancerLoopBeats)
  bool notesStripHas13 = false;  // the "notes" strip holds 13 pictures: potatoes look like rolls
};

// Reads the chosen chart (or, while a course runs, the course's current song; a chosen course
// file starts its first) with every player's course into context.set and context.players. 0 on
// success, -1 when nothing was chosen, its extension is wrong or it cannot be opened.
int readChart(ChartReadContext& context, const ChartChoice& choice);

// Reads a chart as readChart does once the file is chosen, from bytes already read; path names
// the chart (folder, extension, high-score file). For tools and benchmarks.
int ReadChartText(ChartReadContext& context, const std::string& path, std::string_view fileBytes);

}  // namespace kb
