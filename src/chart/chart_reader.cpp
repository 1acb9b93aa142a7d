// readChart: choosing the file, the two passes over it per player, the finishing steps, the
// window title and the score parameters.
#include "chart/chart_reader.h"

#include <algorithm>

#include "chart/chart_body.h"
#include "chart/chart_finish.h"
#include "chart/chart_header.h"
#include "chart/chart_text.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "play/high_score.h"
#include "play/player_state.h"
#include "play/score_parameters.h"
#include "play/score_rules.h"
#include "select/course_file.h"
#include "select/song_header.h"
#include "settings/language.h"
#include "settings/options.h"

namespace kb {
namespace {

// "Give a chart (.kba or .kbf)" in the system's own words.
constexpr std::string_view kWrongExtensionText =
    "\x95\x88\x96\xca\x83\x66\x81\x5b\x83\x5e\x81\x69"
    ".kba"
    "\x82\xdc\x82\xbd\x82\xcd"
    ".kbf"
    "\x8c\x60\x8e\xae\x81\x6a\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2";
constexpr uint64_t kChartFileLimit = 64ull << 20;
// A course file naming course files in turn is followed this many times at most.
constexpr int kCourseFileDepth = 4;

std::string Extension(const std::string& path) {
  return path.size() >= 4 ? path.substr(path.size() - 4) : path;
}

std::string LevelMarks(const LanguageTexts& texts, const std::array<Chart, 2>& charts,
                       int playerCount) {
  static constexpr uint16_t kMaxLevel[6] = {5, 7, 8, 10, 10, 10};
  const Chart& first = charts[0];
  std::string marks = " Level :";
  if (playerCount == 2) {
    marks += texts.LevelStar_f + "x" + std::to_string(first.level) + "/" +
             std::to_string(charts[1].level);
    return marks;
  }
  const uint16_t max = first.course <= 5 ? kMaxLevel[first.course] : 10;
  if (first.level > max) return marks + texts.LevelStar_f + "x" + std::to_string(first.level);
  for (int i = 0; i < first.level; ++i) marks += texts.LevelStar_f;
  for (int i = first.level; i < max; ++i) marks += texts.LevelStar_v;
  return marks;
}

// The player's values from the BALLOON: lists: the combined list (at most 255 characters)
// holds player 1's text and a comma, then player 2's; each player reads from its own part.
std::vector<uint16_t> BalloonValues(std::string_view combined, size_t from) {
  std::string list(combined.substr(std::min(from, combined.size())));
  if (!list.empty() && !(list.back() >= '0' && list.back() <= '9')) list.pop_back();
  list.push_back(',');
  std::vector<uint16_t> values;
  std::string digits;
  for (char c : list) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c == ',' && !digits.empty()) {
      const uint32_t value = ScanUnsigned(digits).value_or(0);
      values.push_back(static_cast<uint16_t>(value));
      digits.clear();
    }
  }
  return values;
}

void ResetPlayerHeader(PlayerState& player) {
  player.scoreMode = 1;
  player.chartScoreInit = 0;
  player.chartScoreDiff = 0;
  player.chartScoreInit2 = 0;
  player.scoreInit = 0;
  player.scoreDiff = 0;
  player.scoreDiffExplicitZero = false;
  player.stats = {};
}

// Picks the path: the current song of a course file, the pending path, the select screen or
// the open-file dialog. Empty when nothing was chosen.
std::string ChoosePath(ChartReadContext& ctx, bool& passedAsPath) {
  passedAsPath = false;
  CourseModeState& course = ctx.course;
  if (course.courseMode) {
    const auto index = static_cast<size_t>(std::max<int16_t>(0, course.courseSongIndex));
    return index < course.songs.paths.size() ? course.songs.paths[index] : std::string();
  }
  std::string path;
  if (!ctx.pendingChartPath.empty()) {
    path.swap(ctx.pendingChartPath);
    passedAsPath = true;
  } else if (ctx.options.SongSelect != 0) {
    if (ctx.selectSong) path = ctx.selectSong(ctx);
  } else if (!ctx.platform.OpenFileDialog(path)) {
    path.clear();
  }
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
    path = path.substr(1, path.size() - 2);
  }
  return path;
}

// Starts a course file: its header, song list and LIFE: value; false when it can't be read.
bool StartCourseFile(ChartReadContext& ctx, const std::string& path) {
  SongEntry entry;
  entry.kind = kEntryCourseFile;
  entry.path = path;
  CourseSongTable table;
  if (ReadCourseFile(entry, ctx.programDirectory, table) != 0) return false;
  ReadHighScore(entry);
  ctx.stageSong = entry;
  ctx.course.courseMode = true;
  ctx.course.courseSongIndex = 0;
  ctx.course.courseSongCount = static_cast<int16_t>(std::min<size_t>(table.paths.size(), 32767));
  ctx.course.courseFilePath = path;
  ctx.course.songs = std::move(table);
  return true;
}

void ReadCourseLife(ChartReadContext& ctx) {
  ctx.players[0].lifeCount = 0;
  const auto bytes = ReadWholeFile(ctx.course.courseFilePath, kChartFileLimit);
  if (bytes) {
    for (const ChartLine& line : SplitChartLines(*bytes).lines) {
      if (line.text.compare(0, 5, "LIFE:") == 0) {
        ctx.players[0].lifeCount =
            static_cast<uint16_t>(ScanUnsigned(line.text.substr(5)).value_or(0));
        break;
      }
    }
  }
  for (int p = 0; p < kMaxPlayers; ++p) {
    PlayerState& player = ctx.players[p];
    if (player.lifeCount == 0 && player.gaugeMode == 0) player.gaugeMode = 2;
  }
}

void StoreHeader(const HeaderValues& h, int p, bool utf8File, ChartReadContext& ctx) {
  Chart& chart = ctx.set.charts[p];
  chart.gameType = h.gameType;
  chart.songVolume = h.songVolume;
  chart.seVolume = h.seVolume;
  chart.level = h.level;
  chart.offsetMs = h.offsetMs;
  chart.scrollMode = h.scrollMode;
  // A course still unset after the read (no COURSE: in the file) is Oni, as the scan has it.
  chart.course = h.course > 5 ? 3 : h.course;
  if (p == 0) {
    chart.title = h.title;
    chart.subtitle = h.subtitle;
    chart.subtitleShown = h.subtitleShown;
    if (h.waveSeen) {
      std::string name = utf8File ? h.waveOriginal : Cp932ToUtf8(h.waveOriginal);
      std::replace(name.begin(), name.end(), '\\', '/');
      chart.musicPath = ctx.set.chartFolder + name;
    }
  }
  ctx.set.initialBpm = h.bpm;
  ctx.set.musicVolumeFactor = h.musicVolumeFactor;
  PlayerState& player = ctx.players[p];
  player.scoreMode = h.scoreMode;
  player.chartScoreInit = h.scoreInit;
  player.scoreInit = h.scoreInit;
  player.chartScoreDiff = h.scoreDiff;
  player.scoreDiff = h.scoreDiff;
  player.chartScoreInit2 = h.scoreInit2;
  player.scoreDiffExplicitZero = h.scoreDiffExplicitZero;
  if (h.lifeSeen) player.lifeCount = h.lifeCount;
}

// The body pass: the same block choice as the header pass, the block's lines to the reader.
void ReadBody(const std::vector<ChartLine>& lines, const BlockChoiceInputs& in,
              const BodyConfig& config, BodyOutput& out) {
  BlockSelector selector(in);
  BodyReader reader(config, out);
  bool finished = false;
  for (const ChartLine& line : lines) {
    const LineRole role = selector.Feed(line.text);
    if (role == LineRole::Body) reader.Line(line.text);
    if (role == LineRole::BlockEnd) {
      reader.Finish();
      finished = true;
      break;
    }
  }
  if (!finished) reader.Finish();
}

// The BALLOON: lists of the taken blocks, player 1's first, cut to 255 characters.
struct BalloonLists {
  std::string combined;
  size_t player1End = 0;
};

BodyConfig MakeBodyConfig(const ChartReadContext& ctx, const HeaderValues& header, int p,
                          int players, BalloonLists& balloons) {
  if (header.blockTaken) {
    balloons.combined += header.takenBalloonText + ",";
    if (balloons.combined.size() > 255) balloons.combined.resize(255);
  }
  if (p == 0) balloons.player1End = balloons.combined.size();
  const std::string_view combined = balloons.combined;
  BodyConfig config;
  config.gameType = header.gameType;
  config.kbf = ctx.set.kbfChart;
  config.trackCount = header.blockHasBranches && !ctx.set.kbfChart ? 3 : 1;
  config.initialBpm = header.bpm > 0 ? header.bpm : 120.0;
  config.notesStripHas13 = ctx.notesStripHas13;
  config.balloonValues = p == 0 ? BalloonValues(combined.substr(0, balloons.player1End), 0)
                                : BalloonValues(combined, balloons.player1End);
  // Both players' notes and every track's spare entries fit the u16 note table.
  config.noteBudget = (kNoteTableLimit - 1 - 2 * 3 * 3) / static_cast<size_t>(players);
  return config;
}

// Moves a player's read into the chart set and the player's state.
void StorePlayerResults(ChartReadContext& ctx, int p, const HeaderValues& header, BodyOutput& out,
                        int trackCount) {
  ChartSet& set = ctx.set;
  StoreChartArrays(out, trackCount, set.charts[p]);
  for (int t = 0; t < kMaxTracks; ++t) {
    ctx.players[p].stats[t] = out.tracks[t].stats;
    set.balloonCounts[p][t] = out.tracks[t].balloonCount;
    set.denseBalloonCounts[t] = static_cast<uint16_t>(
        std::min(65535, set.denseBalloonCounts[t] + out.tracks[t].denseCount));
  }
  // The shared table keeps the last player's values where it has them.
  auto& table = set.measureStartTimes;
  const auto& own = out.measureStartTimes;
  if (table.size() < own.size()) table.resize(own.size(), 0);
  std::copy(own.begin(), own.end(), table.begin());
  PlayerState& player = ctx.players[p];
  SetGaugeConstants(player, set.charts[p].course, set.charts[p].level, header.total);
  player.gaugeMarks = GaugeMarks(ctx.gaugeLength, ctx.gaugeMargin, player.clearFraction);
}

// Reads player p's course: the header pass, the body pass and the finishing steps.
HeaderValues ReadPlayer(ChartReadContext& ctx, const ChartText& text, const SongEntry& scanned,
                        int p, int players, BalloonLists& balloons, BodyOutput& out) {
  ChartSet& set = ctx.set;
  BlockChoiceInputs in;
  in.player = p;
  in.playerCount = players;
  in.courses = {set.charts[0].course, set.charts[1].course};
  in.playStyles = scanned.playStyles;
  const HeaderValues header = ReadChartHeader(text.lines, in, ctx.course.courseMode);
  StoreHeader(header, p, text.utf8, ctx);
  in.courses[p] = header.course;
  const BodyConfig config = MakeBodyConfig(ctx, header, p, players, balloons);
  ReadBody(text.lines, in, config, out);
  FinishBody(out, config.trackCount, ctx.dancerLoopBeats);
  StorePlayerResults(ctx, p, header, out, config.trackCount);
  return header;
}

// Player 2 plays on player 1's tempo records (as far as it has records) and both count the
// larger number of measures.
void ShareBetweenPlayers(ChartSet& set) {
  Chart& second = set.charts[1];
  Chart& first = set.charts[0];
  const size_t copied = std::min(second.tempoChanges.size(), first.tempoChanges.size());
  std::copy_n(first.tempoChanges.begin(), copied, second.tempoChanges.begin());
  const uint16_t measures = std::max(first.measureCount, second.measureCount);
  first.measureCount = measures;
  second.measureCount = measures;
}

// Chooses the players' courses from the file's first course when the stage asks for it.
void ChooseCourses(ChartReadContext& ctx, const SongEntry& scanned, bool passedAsPath) {
  auto setBoth = [&](uint32_t course) {
    for (Chart& chart : ctx.set.charts) chart.course = static_cast<uint16_t>(course);
  };
  if ((passedAsPath || ctx.options.SongSelect == 0) && ctx.stageMode == 0) {
    setBoth(scanned.firstCourse);
  }
  // A course file plays the course it names.
  if (ctx.course.courseMode && ctx.stageSong.firstCourse <= 5) setBoth(ctx.stageSong.firstCourse);
}

int ReadChosenFile(ChartReadContext& ctx, const std::string& path, std::string_view bytes,
                   bool passedAsPath) {
  ChartSet& set = ctx.set;
  set.currentChartPath = path;
  set.chartFolder = FolderOf(path);
  set.kbfChart = Extension(path) == ".kbf";
  const ChartText text = SplitChartLines(bytes, kChartLineBytes);
  SongEntry scanned;
  scanned.kind = kEntryChart;
  scanned.path = path;
  ScanSongHeaderLines(scanned, text);
  if (!ctx.course.courseMode) {
    ReadHighScore(scanned);
    ctx.stageSong = scanned;
  }
  ChooseCourses(ctx, scanned, passedAsPath);

  const int players = std::clamp(ctx.playerCount, 1, 2);
  set.playerCount = players;
  std::array<BodyOutput, kMaxPlayers> outputs;
  BalloonLists balloons;
  std::string title = ctx.texts.AppName + " >> ";
  for (int p = 0; p < players; ++p) {
    const HeaderValues header = ReadPlayer(ctx, text, scanned, p, players, balloons, outputs[p]);
    if (p == 0) {
      title += header.title;
      if (header.subtitleShown && !header.subtitle.empty()) title += " " + header.subtitle;
    }
  }
  if (players == 2) ShareBetweenPlayers(set);
  BuildNoteTable(set, {&outputs[0], &outputs[1]}, players);
  title += LevelMarks(ctx.texts, set.charts, players);
  set.windowTitle = title;
  ctx.platform.SetWindowTitle(title);
  set.towerCourse = set.charts[0].course == 5;
  const bool courseContinues = ctx.course.courseMode && ctx.course.courseSongIndex > 0;
  for (int p = 0; p < players; ++p) {
    ComputeScoreParameters(set, p, ctx.players[p], ctx.stableScoreMode, courseContinues);
    for (int t = 0; t < kMaxTracks; ++t) {
      ctx.players[p].noteCursor[t] = set.charts[p].firstNote[t];
      set.barLineCursor[p][t] = 0;
    }
  }
  return 0;
}

}  // namespace

int readChart(ChartReadContext& ctx) {
  freeChart(ctx.set);
  for (PlayerState& player : ctx.players) {
    ResetPlayerHeader(player);
    // A course file's LIFE: lasts for all its songs; a single chart states its own.
    if (!ctx.course.courseMode) player.lifeCount = 0;
  }
  for (int depth = 0; depth <= kCourseFileDepth; ++depth) {
    const bool courseSongPicked = ctx.course.courseMode;
    if (courseSongPicked && ctx.course.courseSongIndex == 0) ReadCourseLife(ctx);
    bool passedAsPath = false;
    const std::string path = ChoosePath(ctx, passedAsPath);
    if (path.empty()) return -1;
    const std::string extension = Extension(path);
    if (extension == ".kbc") {
      if (!StartCourseFile(ctx, path)) return -1;
      continue;
    }
    if (extension != ".kba" && extension != ".kbf") {
      ctx.platform.ShowMessageBox(kWrongExtensionText, Utf8ToCp932(path));
      return -1;
    }
    const auto bytes = ReadWholeFile(path, kChartFileLimit);
    if (!bytes) return -1;
    return ReadChosenFile(ctx, path, *bytes, passedAsPath);
  }
  return -1;
}

int ReadChartText(ChartReadContext& ctx, const std::string& path, std::string_view fileBytes) {
  freeChart(ctx.set);
  for (PlayerState& player : ctx.players) ResetPlayerHeader(player);
  return ReadChosenFile(ctx, path, fileBytes, true);
}

}  // namespace kb
