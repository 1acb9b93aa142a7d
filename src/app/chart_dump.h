// korinbo --dump-chart PATH [--course N] [--players 1|2] [--p2-course N] [--stable]
// Reads the chart as a stage would, without a window or an audio device, and prints it as one
// JSON document on stdout. On failure the message the stage would show goes to stderr.
#pragma once

#include <string>

#include "chart/chart.h"
#include "chart/song_entry.h"
#include "platform/program_paths.h"
#include "play/player_state.h"

namespace kb {

// argv as main's, argv[1] == "--dump-chart"; the settings files are those of the layout.
// Returns the process exit status: 0, 1 when the chart could not be read, 2 for a bad command
// line.
int RunChartDump(int argc, char** argv, const ProgramPaths& paths);

// The JSON document of a read (UTF-8 texts).
std::string ChartDumpJson(const ChartSet& set, const std::array<PlayerState, kMaxPlayers>& players,
                          const SongEntry& song);

}  // namespace kb
