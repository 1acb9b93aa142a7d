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
// A command-line path that does not fit the path buffer is refused rather than cut, and the
// start ends there as for any named chart that cannot be read.
inline constexpr char kPathTooLongText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac"
    "\x82\xdc\x82\xb7";  // "ファイルのパスが長すぎます"
inline constexpr size_t kMaxPathBytes = 255;
inline constexpr int kDefaultClientWidth = 512;
// "WindowWidthの値が画面に収まらないため、ウィンドウの横幅を変更しました": the window was made
// narrower than WindowWidth asks, to fit the display (or at the default width).
inline constexpr char kWindowWidthChangedText[] =
    "WindowWidth\x82\xcc\x92\x6c\x82\xaa\x89\xe6\x96\xca\x82\xc9\x8e\xfb\x82\xdc\x82\xe7\x82"
    "\xc8\x82\xa2\x82\xbd\x82\xdf\x81\x41\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xcc\x89"
    "\xa1\x95\x9d\x82\xf0\x95\xcf\x8d\x58\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// "%s Ver.%04.2lf" with the application name and the version.
std::string WindowTitle(const std::string& appNameCp932);

// Reads config.ini, keyconf.ini, latency.ini and songfolders.ini from the config folder and the
// language file config.ini names from the program's, writing the settings files back complete.
// Installed, the user's folders are made first and a first start gets the starter config.ini.
// The song folders of the file come before those already in settings (the command line's).
void LoadRunSettings(RunSettings& settings);

// The whole program: settings, window, wait screen, song list, then stages until none is
// pending. Returns the process exit status.
int RunProgram(GameState& game, Platform& platform, StageServices& services,
               const ProgramPaths& paths, const std::string& commandLine);

}  // namespace kb
