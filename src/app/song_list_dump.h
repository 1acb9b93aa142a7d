// korinbo --list-songs [--sort 0|1|2] [--songs DIR]...
// Builds the song list from the program directory and the song folders as start-up does, sorts it,
// and prints it in display order as one JSON document on stdout, without a window or an audio
// device.
#pragma once

#include <string>

#include "platform/program_paths.h"
#include "select/song_list.h"

namespace kb {

// argv as main's, argv[1] == "--list-songs". Returns the process exit status: 0, 1 when the
// program directory cannot be listed, 2 for a bad command line.
int RunSongListDump(int argc, char** argv, const ProgramPaths& paths);

// The JSON document of a built list (UTF-8 texts, paths relative to the program directory).
std::string SongListJson(const SongList& list, const std::string& programDirectory);

}  // namespace kb
