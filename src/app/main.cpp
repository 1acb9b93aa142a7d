// korinbo [CHART]           play a chart or course file (or pick one)
// korinbo --dump-chart ...  print a chart as the game reads it, as JSON
// korinbo --simulate ...    play a chart headless (autoplay or an inputs file), result as JSON
// korinbo --calibrate       measure how late the music is heard, into latency.ini
// korinbo --list-songs ...  print the song list in display order, as JSON
// korinbo --snapshot ...    play a chart headless by autoplay, the play frame at chosen times as
// PNG
#include <cstdlib>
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
#include "platform/files.h"
#include "platform/sdl/sdl_platform.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--dump-chart")
    return kb::RunChartDump(argc, argv, kb::GetProgramDirectory());
  if (argc >= 2 && std::string(argv[1]) == "--simulate") return kb::RunSimulate(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "--calibrate") {
    std::unique_ptr<kb::Platform> platform = kb::CreateSdlPlatform();
    std::unique_ptr<kb::WaveOut> waveOut = kb::OpenSystemWaveOut(platform.get());
    return kb::RunCalibrate(*platform, waveOut.get(), kb::GetProgramDirectory());
  }
  if (argc >= 2 && std::string(argv[1]) == "--list-songs")
    return kb::RunSongListDump(argc, argv, kb::GetProgramDirectory());
  if (argc >= 2 && std::string(argv[1]) == "--snapshot") return kb::RunSnapshot(argc, argv);
  // The command line names one file; words split by the shell are joined back into it.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  auto game = std::make_unique<kb::GameState>();
  if (const char* hold = std::getenv("KORINBO_HOLD_WAIT_SCREEN_MS"))
    game->settings.waitScreenHoldMs = static_cast<uint32_t>(std::strtoul(hold, nullptr, 10));
  std::unique_ptr<kb::Platform> platform = kb::CreateSdlPlatform();
  std::unique_ptr<kb::StageServices> services = kb::CreateGameServices(*platform);
  return kb::RunProgram(*game, *platform, *services, kb::GetProgramDirectory(), commandLine);
}
