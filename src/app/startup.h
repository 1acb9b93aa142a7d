#pragma once

#include <string>

#include "app/game_state.h"
#include "app/stage_services.h"
#include "platform/platform.h"

namespace kb {

inline constexpr double kVersion = 2.92;
inline constexpr char kFullScreenFailedText[] =
    "\x83\x74\x83\x8b\x83\x58\x83\x4e\x83\x8a\x81\x5b\x83\x93\x89\xbb\x82\xc9\x8e\xb8\x94\x73"
    "\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // "フルスクリーン化に失敗しました"
// A command-line path that does not fit the path buffer is refused rather than cut.
inline constexpr char kPathTooLongText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac"
    "\x82\xdc\x82\xb7";  // "ファイルのパスが長すぎます"
inline constexpr size_t kMaxPathBytes = 255;

// "%s Ver.%04.2lf" with the application name and the version.
std::string WindowTitle(const std::string& appNameCp932);

// Reads config.ini, keyconf.ini and the language file they name, writing the settings files
// back complete.
void LoadRunSettings(RunSettings& settings);

// The whole program: settings, window, wait screen, song list, then stages until none is
// pending. Returns the process exit status.
int RunProgram(GameState& game, Platform& platform, StageServices& services,
               const std::string& programDirectory, const std::string& commandLine);

}  // namespace kb
