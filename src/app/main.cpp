// korinbo [--songs DIR]... [CHART]  play a chart or course file (or pick one)
// korinbo --dump-chart ...  print a chart as the game reads it, as JSON
// korinbo --simulate ...    play a chart headless (autoplay or an inputs file), result as JSON
// korinbo --calibrate       measure how late the music is heard, into latency.ini
// korinbo --list-songs ...  print the song list in display order, as JSON
// korinbo --snapshot ...    play a chart headless by autoplay, the play frame at chosen times as
// PNG
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/calibrate.h"
#include "app/chart_dump.h"
#include "app/game_services.h"
#include "app/game_state.h"
#include "app/simulate.h"
#include "app/snapshot.h"
#include "app/song_list_dump.h"
#include "app/startup.h"
#include "platform/program_paths.h"
#include "platform/sdl/sdl_platform.h"

namespace {

uint64_t SteadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Leading "--songs DIR" pairs add song folders; the rest of the command line names one file,
// its words split by the shell joined back into it.
std::string TakeCommandLine(int argc, char** argv, std::vector<std::string>& songFolders) {
  int i = 1;
  while (i + 1 < argc && std::string(argv[i]) == "--songs") {
    songFolders.push_back(kb::AbsolutePath(argv[i + 1]));
    i += 2;
  }
  std::string commandLine;
  for (int first = i; i < argc; ++i) {
    if (i > first) commandLine += ' ';
    commandLine += argv[i];
  }
  return commandLine;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t startedAtUs = SteadyMicroseconds();
  const kb::ProgramPaths paths = kb::ProgramPathsOfProcess();
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command == "--dump-chart") return kb::RunChartDump(argc, argv, paths);
  if (command == "--simulate") return kb::RunSimulate(argc, argv);
  if (command == "--calibrate") {
    std::unique_ptr<kb::Platform> platform = kb::CreateSdlPlatform();
    std::unique_ptr<kb::WaveOut> waveOut = kb::OpenSystemWaveOut(platform.get());
    return kb::RunCalibrate(*platform, waveOut.get(), paths);
  }
  if (command == "--list-songs") return kb::RunSongListDump(argc, argv, paths);
  if (command == "--snapshot") return kb::RunSnapshot(argc, argv);
  auto game = std::make_unique<kb::GameState>();
  const std::string commandLine = TakeCommandLine(argc, argv, game->settings.songFolders);
  game->settings.startedAtUs = startedAtUs;
  if (const char* quit = std::getenv("KORINBO_QUIT_AFTER_FIRST_SELECT_FRAME"))
    game->settings.quitAfterFirstSelectFrame = std::strcmp(quit, "1") == 0;
  if (const char* hold = std::getenv("KORINBO_HOLD_WAIT_SCREEN_MS"))
    game->settings.waitScreenHoldMs = static_cast<uint32_t>(std::strtoul(hold, nullptr, 10));
  std::unique_ptr<kb::Platform> platform = kb::CreateSdlPlatform();
  std::unique_ptr<kb::StageServices> services = kb::CreateGameServices(*platform);
  return kb::RunProgram(*game, *platform, *services, paths, commandLine);
}
