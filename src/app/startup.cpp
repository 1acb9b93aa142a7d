#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/pad_sync.h"
#include "app/stage.h"
#include "app/window_layout.h"
#include "app/window_proc.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/gdi.h"

namespace kb {
namespace {

void ReadSettings(GameState& game, StageServices& services) {
  RunSettings& settings = game.settings;
  LoadRunSettings(settings);
  services.skin.LoadLayoutSettings(game);
  services.skin.LoadImageSettings(game);
  game.stage.sortMode = settings.options.SortMode;
  // Playmode 0 means autoplay for both players.
  for (PlayerState& player : game.players) player.autoplay = settings.options.Playmode == 0;
  game.engine.autoplayOn = settings.options.Playmode == 0 ? 1 : 0;
}

void SizeWindow(GameState& game, Platform& platform, StageServices& services) {
  Options& options = game.settings.options;
  if (options.Windowmode == 2) options.Showscore = 1;
  if (options.FullScreen) {
    if (platform.TestFullScreenMode(640, 480)) {
      platform.SetCursorVisible(false);
    } else {
      platform.ShowMessageBox(kFullScreenFailedText, "");
      options.FullScreen = 0;
    }
  }
  WindowState& window = game.window;
  const WindowLayout layout =
      ComputeWindowLayout(options, services.skin.ScrollFieldHeight(game), options.FullScreen != 0);
  window.frameHeight = layout.frameHeight;
  window.clientWidth = layout.clientWidth;
  window.clientHeight = layout.clientHeight;
  window.lanes = layout.lanes;
  window.fullScreen = options.FullScreen != 0;
  window.popup = options.Windowmode == 1 || window.fullScreen;
}

void SetClientWidth(WindowState& window, int width) {
  window.clientWidth = width;
  window.clientHeight = static_cast<int>(static_cast<long long>(width) * window.frameHeight / 512);
}

// A client larger than the display (a mistyped WindowWidth) becomes the widest one that fits
// it. Only the window changes: config.ini keeps the value as the user wrote it.
void FitWindowToDisplay(GameState& game, Platform& platform) {
  WindowState& window = game.window;
  int width = 0, height = 0;
  if (window.fullScreen || !platform.DisplaySize(width, height)) return;
  if (window.clientWidth <= width && window.clientHeight <= height) return;
  const long long fit =
      std::min<long long>(width, static_cast<long long>(height) * 512 / window.frameHeight);
  SetClientWidth(window, fit >= 1 ? static_cast<int>(fit) : kDefaultClientWidth);
}

WindowSpec SpecOf(const GameState& game) {
  WindowSpec spec;
  spec.clientWidth = game.window.clientWidth;
  spec.clientHeight = game.window.clientHeight;
  spec.popup = game.window.popup;
  spec.fullScreen = game.window.fullScreen;
  spec.titleCp932 = WindowTitle(game.settings.texts.AppName);
  return spec;
}

// The window at the fitted size, or at the default width when the display refuses that too.
bool CreateWindowThatFits(GameState& game, Platform& platform) {
  const int wanted = game.window.clientWidth;
  FitWindowToDisplay(game, platform);
  bool created = platform.CreateMainWindow(SpecOf(game));
  if (!created && !game.window.fullScreen && game.window.clientWidth != kDefaultClientWidth) {
    SetClientWidth(game.window, kDefaultClientWidth);
    created = platform.CreateMainWindow(SpecOf(game));
  }
  if (!created) return false;
  if (game.window.clientWidth != wanted) {
    std::fprintf(
        stderr, "korinbo: a window %d wide (WindowWidth) does not fit the display; it is %d wide\n",
        wanted, game.window.clientWidth);
    platform.ShowMessageBox(kWindowWidthChangedText, game.settings.texts.AppName);
  }
  return true;
}

// No display shows more; a larger client (a mistyped WindowWidth) gets the picture stretched.
constexpr int kMaxWaitScreenSide = 4096;

// "Wait a moment..." in near-white on black, drawn at the client's own size.
void ShowWaitScreen(GameState& game, Platform& platform) {
  const int w = std::min(game.window.clientWidth, kMaxWaitScreenSide);
  const int h = std::min(game.window.clientHeight, kMaxWaitScreenSide);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
  DeviceContext dc;
  SelectBitmap(dc, pixels.data(), w, h);
  PatBlt(dc, 0, 0, w, h, RasterOp::Blackness);
  FontLibrary fonts;
  std::unique_ptr<Font> font = fonts.CreateFont(0, 0, "");
  dc.font = font.get();
  dc.textColour = Rgb(250, 250, 250);
  dc.transparentText = true;
  TextOut(dc, 2, 2, "Wait a moment...");
  platform.PresentFrame(pixels.data(), w, h);
  platform.UpdateWindow();
}

// What a run killed while writing left in the folders of the user's files (the song folders'
// are cleaned on the song list's walk). The program's own folders only in a portable layout:
// installed, they are never written.
void RemoveStaleTemporaries(const ProgramPaths& paths) {
  const int64_t now = WallClockSeconds();
  std::vector<std::string> folders = {paths.configDirectory, paths.dataDirectory,
                                      paths.dataDirectory + "/replays", paths.cacheDirectory};
  if (!paths.installed) folders.push_back(paths.programDirectory + "/img");
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) RemoveStaleTemporaryFiles(folder, now);
  // The records of charts that may not be written beside mirror the charts' absolute paths.
  RemoveStaleTemporaryFiles(paths.dataDirectory + "/scores", now, 64);
}

}  // namespace

void LoadRunSettings(RunSettings& settings) {
  const ProgramPaths paths = PathsOf(settings);
  if (!MakeUserFolders(paths))
    std::fprintf(stderr, "korinbo: the folders %s and %s could not be made\n",
                 paths.configDirectory.c_str(), paths.dataDirectory.c_str());
  // The first start of an installed program plays by hand on the select screen, as a build
  // tree's does.
  const std::string config = paths.configDirectory + "/config.ini";
  if (paths.installed && !FileExists(config)) {
    if (const auto starter = ReadWholeFile(paths.programDirectory + "/starter-config.ini", 1 << 20))
      WriteFileAtomic(config, *starter);
  }
  RemoveStaleTemporaries(paths);
  const std::string configDirectory = ConfigDirectory(settings);
  LoadOptions(configDirectory, settings.options, settings.keys);
  LoadLanguage(settings.programDirectory, settings.options.Language, settings.texts);
  LoadLatency(configDirectory, settings.latency);
  settings.pads = LoadPadSettings(configDirectory);
  std::vector<std::string> folders = ReadSongFolders(paths, XdgEnvironmentOfProcess());
  folders.insert(folders.end(), settings.songFolders.begin(), settings.songFolders.end());
  settings.songFolders = std::move(folders);
}

std::string WindowTitle(const std::string& appNameCp932) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s Ver.%04.2lf", appNameCp932.c_str(), kVersion);
  return buffer;
}

int RunProgram(GameState& game, Platform& platform, StageServices& services,
               const ProgramPaths& paths, const std::string& commandLine) {
  SetProgramPaths(game.settings, paths);
  ReadSettings(game, services);
  SizeWindow(game, platform, services);

  if (!CreateWindowThatFits(game, platform)) {
    std::fprintf(stderr, "korinbo: the window could not be created (is a display available?)\n");
    return 1;
  }
  game.window.created = true;

  if (commandLine.size() > kMaxPathBytes) {
    platform.ShowMessageBox(kPathTooLongText, game.settings.texts.AppName);
    platform.DestroyMainWindow();
    return 1;
  }
  game.stage.pendingChartPath = commandLine;
  game.window.dragAnchor = {-game.window.clientWidth, 0};
  // The skin the first stage loads is made while the song list is scanned.
  services.skin.StartSkinPreload(game);
  ShowWaitScreen(game, platform);
  const uint32_t holdStart = platform.TimeGetTime();
  while (!game.flags.quitRequested &&
         platform.TimeGetTime() - holdStart < game.settings.waitScreenHoldMs)
    PumpMessagesFor(game, platform, 10);

  services.charts.BuildSongList(game);
  services.skin.JoinSkinPreload(game);
  if (game.flags.quitRequested) {
    platform.DestroyMainWindow();
    return 0;
  }
  do {
    SyncPads(game.settings, platform);
    RunStage(game, platform, services);
  } while (game.flags.nextStagePending == 1 && !game.window.destroyed);
  services.charts.FreeSongList(game);
  platform.DestroyMainWindow();
  return game.stage.exitStatus;
}

}  // namespace kb
