/*
 * Connects a stage's chart steps to the game state: building the song list, choosing a chart,
 * reading it, and writing the replay and freeing the charts at the end. Each method gathers its
 * inputs from the game, passes them to a free function and stores the outcome back. The steps
 * depend on each other through that state: a failed listing switches off the song selection that
 * ChooseChart later asks about.
 */
#include "app/services/game_charts.h"

#include <algorithm>

#include "app/chart_loading.h"
#include "app/select_host.h"
#include "app/services/stage_replay.h"
#include "platform/files.h"
#include "select/song_list.h"
#include "select/song_list_progress.h"

namespace kb {

// No display shows more; a larger client is drawn at this size and stretched.
constexpr int kMaxProgressSide = 4096;

// A client 5000 pixels wide gets a progress picture 4096 wide. The progress callback holds a
// reference to the local progress object, so the list must be built before this method returns.
void GameCharts::BuildSongList(GameState& game) {
  Options& options = game.settings.options;
  SongListProgress progress(platform_, std::min(game.window.clientWidth, kMaxProgressSide),
                            std::min(game.window.clientHeight, kMaxProgressSide));
  SongListInputs in;
  in.programDirectory = game.settings.programDirectory;
  in.extraFolders = ListedSongFolders(game.settings);
  in.recordPaths = PathsOf(game.settings);
  in.sortMode = game.stage.sortMode;
  in.searchAllDirectory = options.SearchAllDirectory != 0;
  in.appNameCp932 = game.settings.texts.AppName;
  in.progress = [&progress](std::string_view name) { progress.Show(name); };
  in.removeStaleTemporariesAt = WallClockSeconds();
  // The level sort starts on the Oni course.
  game.charts.charts[0].course = 3;
  const SongListResult result = kb::BuildSongList(game.songList, in, platform_);
  progress.Finish();
  // A failed listing lets the program go on without the select screen, while running out of memory
  // ends it.
  if (result == SongListResult::ListingFailed) options.SongSelect = 0;
  if (result == SongListResult::NoMemory) game.flags.quitRequested = 1;
}

void GameCharts::FreeSongList(GameState& game) {
  kb::FreeSongList(game.songList);
}

ChartChoice GameCharts::ChooseChart(GameState& game) {
  // The select screen is passed as a callback, so ChooseChartPath decides whether it runs. The
  // wave output it may open is kept in audioLink, beyond this call.
  return ChooseChartPath(game.course.courseMode, game.stage.pendingChartPath,
                         game.settings.options.SongSelect != 0, platform_, [this, &game] {
                           return RunSelectScreen(game, platform_, game.audioLink.systemOut);
                         });
}

int GameCharts::ReadChart(GameState& game, const ChartChoice& choice) {
  ChartReadContext context{platform_,   game.settings.texts, game.settings.options,
                           game.charts, game.players,        game.stageSong,
                           game.course};
  context.playerCount = game.stage.playerCount;
  context.stageMode = game.flags.stageMode;
  context.stableScoreMode = game.stage.stableScoreMode;
  context.programDirectory = game.settings.programDirectory;
  context.songFolders = ListedSongFolders(game.settings);
  context.recordPaths = PathsOf(game.settings);
  context.notesCutSaidFor = &game.stage.notesCutSaidFor;
  const int result = readChart(context, choice);
  // Copied whatever the result, so after a failed read the stage holds the path the charts were
  // left with.
  game.stage.currentChartPath = game.charts.currentChartPath;
  return result;
}

// Only a panel course draws the marker cells.
bool GameCharts::MarkerImageMissing(const GameState& game) {
  // One player on a panel course is enough to need the image, and a width of zero counts as
  // missing.
  bool panel = false;
  for (int p = 0; p < game.charts.playerCount; ++p) panel |= game.charts.charts[p].gameType == 1;
  return panel && game.skin.images.pic.marker.width == 0;
}

void GameCharts::WriteReplay(GameState& game) {
  WriteStageReplay(game);
}

// The replay is written first, while the charts are still in memory.
void GameCharts::ReleaseCharts(GameState& game) {
  // A stage left before its records settled leaves its presses now.
  WriteStageReplay(game);
  freeChart(game.charts);
}

}  // namespace kb
