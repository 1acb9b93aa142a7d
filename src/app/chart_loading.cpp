#include "app/chart_loading.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "chart/chart_reader.h"
#include "chart/chart_text.h"
#include "chart/course_file.h"
#include "chart/song_header.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "play/high_score.h"
#include "play/score_parameters.h"
#include "play/score_rules.h"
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
// "譜面ファイルを開けません": a course's song that cannot be read (caption: its path).
constexpr std::string_view kCannotOpenChartText =
    "\x95\x88\x96\xca\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82"
    "\xb9\x82\xf1";
// "コースファイル自身を曲に指定することはできません": a course file listing itself, directly
// or through the course files it lists (caption: its path).
constexpr std::string_view kCourseListsItselfText =
    "\x83\x52\x81\x5b\x83\x58\x83\x74\x83\x40\x83\x43\x83\x8b\x8e\xa9\x90\x67\x82\xf0\x8b"
    "\xc8\x82\xc9\x8e\x77\x92\xe8\x82\xb7\x82\xe9\x82\xb1\x82\xc6\x82\xcd\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1";
// "指定されたコースの譜面がありません": a course's song with no block for the course the course
// file names (caption: the song's path); the course goes on without it.
constexpr std::string_view kNoChartForCourseText =
    "\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xbd\x83\x52\x81\x5b\x83\x58\x82\xcc\x95\x88"
    "\x96\xca\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "譜面の音符が多すぎるため、入りきらない分を省きました": the course held more notes than the
// note table keeps (caption: the chart's path).
constexpr std::string_view kNotesCutText =
    "\x95\x88\x96\xca\x82\xcc\x89\xb9\x95\x84\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xe9"
    "\x82\xbd\x82\xdf\x81\x41\x93\xfc\x82\xe8\x82\xab\x82\xe7\x82\xc8\x82\xa2\x95\xaa"
    "\x82\xf0\x8f\xc8\x82\xab\x82\xdc\x82\xb5\x82\xbd";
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

std::string ChartWindowTitle(const LanguageTexts& texts, const ChartSet& set) {
  const Chart& first = set.charts[0];
  std::string title = texts.AppName + " >> " + first.title;
  if (first.subtitleShown && !first.subtitle.empty()) title += " " + first.subtitle;
  return title + LevelMarks(texts, set.charts, set.playerCount);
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

// The header's score, gauge and life values and the course statistics become the player's.
void ApplyPlayerValues(ChartReadContext& ctx, int p, const PlayerChartValues& values) {
  const HeaderValues& h = values.header;
  PlayerState& player = ctx.players[p];
  player.scoreMode = h.scoreMode;
  player.chartScoreInit = h.scoreInit;
  player.scoreInit = h.scoreInit;
  player.chartScoreDiff = h.scoreDiff;
  player.scoreDiff = h.scoreDiff;
  player.chartScoreInit2 = h.scoreInit2;
  player.scoreDiffExplicitZero = h.scoreDiffExplicitZero;
  if (h.lifeSeen) player.lifeCount = h.lifeCount;
  player.stats = values.stats;
  const Chart& chart = ctx.set.charts[p];
  SetGaugeConstants(player, chart.course, chart.level, h.total);
  player.gaugeMarks = GaugeMarks(ctx.gaugeLength, ctx.gaugeMargin, player.clearFraction);
}

// The current song of the course that runs; empty when the course has no song there.
std::string CourseSongPath(const CourseModeState& course) {
  const auto index = static_cast<size_t>(std::max<int16_t>(0, course.courseSongIndex));
  return index < course.songs.paths.size() ? course.songs.paths[index] : std::string();
}

// True when the chart at path has no block player 1 takes for course: a course's song that
// would play nothing. Files that are not charts or cannot be read are left to the read.
bool LacksCourse(const std::string& path, uint16_t course, int playerCount) {
  const std::string extension = Extension(path);
  if (extension != ".kba" && extension != ".kbf") return false;
  const auto bytes = ReadWholeFile(path, kChartFileLimit);
  if (!bytes) return false;
  const ChartText text = SplitChartLines(*bytes, kChartLineBytes);
  SongEntry scanned;
  scanned.kind = kEntryChart;
  scanned.path = path;
  ScanSongHeaderLines(scanned, text);
  BlockChoiceInputs in;
  in.playerCount = std::clamp(playerCount, 1, 2);
  in.courses = {course, course};
  in.playStyles = scanned.playStyles;
  return !ReadChartHeader(text.lines, in, true).blockTaken;
}

// Leaves out of the course the songs that lack its course, naming each, so that the song
// count the course's end relies on counts only songs that play.
void DropSongsWithoutTheCourse(Platform& platform, CourseSongTable& table, uint16_t course,
                               int playerCount) {
  std::erase_if(table.paths, [&](const std::string& path) {
    if (!LacksCourse(path, course, playerCount)) return false;
    platform.ShowMessageBox(kNoChartForCourseText, Utf8ToCp932(path));
    return true;
  });
}

void AssignRecordsPath(const ChartReadContext& ctx, SongEntry& entry) {
  entry.recordsPath = ctx.recordPaths ? HighScorePathIn(entry.path, *ctx.recordPaths) : "";
}

// Starts a course file: its header, song list and LIFE: value; false when it can't be read.
bool StartCourseFile(ChartReadContext& ctx, const std::string& path) {
  SongEntry entry;
  entry.kind = kEntryCourseFile;
  entry.path = path;
  AssignRecordsPath(ctx, entry);
  CourseSongTable table;
  const std::string root = CollectionRootOf(path, ctx.programDirectory, ctx.songFolders);
  if (ReadCourseFile(entry, root, table) != 0) return false;
  // A course file plays the course it names (its first COURSE:, Oni when none).
  if (entry.firstCourse <= 5)
    DropSongsWithoutTheCourse(ctx.platform, table, entry.firstCourse, ctx.playerCount);
  if (table.paths.empty()) return false;
  ReadHighScore(entry);
  ctx.stageSong = entry;
  ctx.course.courseMode = true;
  ctx.course.courseSongIndex = 0;
  ctx.course.courseSongCount = static_cast<int16_t>(std::min<size_t>(table.paths.size(), 32767));
  ctx.course.courseFilePath = path;
  ctx.course.songs = std::move(table);
  return true;
}

// The course ends where it stands: nothing of it is played further.
void EndCourse(ChartReadContext& ctx) {
  ctx.course.courseMode = false;
  ctx.course.courseSongIndex = 0;
}

// True when the course file is one this read has already started (the same file, however its
// path is written).
bool StartedBefore(const std::vector<std::string>& started, const std::string& path) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::weakly_canonical(path, error);
  for (const std::string& other : started) {
    std::error_code e;
    if (other == path || (!error && std::filesystem::weakly_canonical(other, e) == self && !e))
      return true;
  }
  return false;
}

void ReadCourseLife(ChartReadContext& ctx) {
  ctx.players[0].lifeCount = 0;
  const auto bytes = ReadWholeFile(ctx.course.courseFilePath, kChartFileLimit);
  if (bytes) {
    for (const ChartLine& line : SplitChartLines(*bytes).lines) {
      if (line.text.starts_with("LIFE:")) {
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

// A course cut to the note table is said once per chart: its retries read it again silently.
void SayNotesCut(ChartReadContext& ctx, const std::string& path,
                 const std::array<PlayerChartValues, kMaxPlayers>& values) {
  if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.notesCut; })) return;
  if (ctx.notesCutSaidFor && *ctx.notesCutSaidFor == path) return;
  ctx.platform.ShowMessageBox(kNotesCutText, Utf8ToCp932(path));
  if (ctx.notesCutSaidFor) *ctx.notesCutSaidFor = path;
}

int ReadChosenFile(ChartReadContext& ctx, const std::string& path, std::string_view bytes,
                   bool passedAsPath) {
  ChartSet& set = ctx.set;
  const ChartText text = SplitChartLines(bytes, kChartLineBytes);
  SongEntry scanned;
  scanned.kind = kEntryChart;
  scanned.path = path;
  AssignRecordsPath(ctx, scanned);
  ScanSongHeaderLines(scanned, text);
  if (!ctx.course.courseMode) {
    ReadHighScore(scanned);
    ctx.stageSong = scanned;
  }
  ChooseCourses(ctx, scanned, passedAsPath);

  ChartReadInputs inputs;
  inputs.playerCount = ctx.playerCount;
  inputs.courseFileActive = ctx.course.courseMode;
  inputs.dancerLoopBeats = ctx.dancerLoopBeats;
  inputs.notesStripHas13 = ctx.notesStripHas13;
  std::array<PlayerChartValues, kMaxPlayers> values;
  ReadChartCourses(set, path, text, scanned.playStyles, inputs, values);
  const int players = set.playerCount;
  for (int p = 0; p < players; ++p) ApplyPlayerValues(ctx, p, values[p]);
  SayNotesCut(ctx, path, values);
  set.windowTitle = ChartWindowTitle(ctx.texts, set);
  ctx.platform.SetWindowTitle(set.windowTitle);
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

int readChart(ChartReadContext& ctx, const ChartChoice& choice) {
  freeChart(ctx.set);
  for (PlayerState& player : ctx.players) {
    ResetPlayerHeader(player);
    // A course file's LIFE: lasts for all its songs; a single chart states its own.
    if (!ctx.course.courseMode) player.lifeCount = 0;
  }
  std::vector<std::string> startedCourses;
  for (int depth = 0; depth <= kCourseFileDepth; ++depth) {
    const bool courseSongPicked = ctx.course.courseMode;
    if (courseSongPicked && ctx.course.courseSongIndex == 0) ReadCourseLife(ctx);
    // A course's song is the course's to pick; only the first file read can be the choice.
    const bool chosen = !courseSongPicked && depth == 0;
    const std::string path = courseSongPicked ? CourseSongPath(ctx.course) : chosen ? choice.path : "";
    const bool passedAsPath = chosen && choice.passedAsPath;
    if (path.empty()) return -1;
    const std::string extension = Extension(path);
    if (extension == ".kbc") {
      if (StartedBefore(startedCourses, path)) {
        ctx.platform.ShowMessageBox(kCourseListsItselfText, Utf8ToCp932(path));
        EndCourse(ctx);
        return -1;
      }
      if (!StartCourseFile(ctx, path)) {
        if (courseSongPicked) {
          ctx.platform.ShowMessageBox(kCannotOpenChartText, Utf8ToCp932(path));
          EndCourse(ctx);
        }
        return -1;
      }
      startedCourses.push_back(path);
      continue;
    }
    if (extension != ".kba" && extension != ".kbf") {
      ctx.platform.ShowMessageBox(kWrongExtensionText, Utf8ToCp932(path));
      if (courseSongPicked) EndCourse(ctx);
      return -1;
    }
    const auto bytes = ReadWholeFile(path, kChartFileLimit);
    if (!bytes) {
      // A course's song that cannot be read is named, and the course ends there.
      if (courseSongPicked) {
        ctx.platform.ShowMessageBox(kCannotOpenChartText, Utf8ToCp932(path));
        EndCourse(ctx);
      }
      return -1;
    }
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
