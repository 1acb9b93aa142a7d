#include "app/chart_dump.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "app/chart_loading.h"
#include "app/headless.h"
#include "app/startup.h"
#include "chart/song_entry.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "play/player_state.h"

namespace kb {
namespace {

using nlohmann::json;

const char kUsage[] =
    "usage: korinbo --dump-chart PATH [--course N] [--players 1|2] [--p2-course N] [--stable]\n";

struct DumpArgs {
  std::string path;
  int course = -1;
  int p2Course = -1;
  int players = 1;
  bool stable = false;
};

bool ParseArgs(int argc, char** argv, DumpArgs& args) {
  std::ostringstream unused;  // a refused line is answered with the usage alone
  CommandWords w(argc, argv, unused);
  while (w.Next()) {
    bool ok = true;
    if (w.Is("--course")) {
      ok = w.Number(0, 5, "a course", args.course);
    } else if (w.Is("--p2-course")) {
      ok = w.Number(0, 5, "a course", args.p2Course);
    } else if (w.Is("--players")) {
      ok = w.Number(1, 2, "1 or 2", args.players);
    } else if (w.Is("--stable")) {
      args.stable = true;
    } else {
      ok = w.PathOrRefuse(args.path);
    }
    if (!ok) return false;
  }
  return !args.path.empty();
}

json NotesOf(const ChartSet& set, const Chart& chart, int t) {
  json notes = json::array();
  for (size_t i = 0; i < chart.noteCount[t]; ++i) {
    const size_t index = size_t{chart.firstNote[t]} + i;
    if (index >= set.noteTable.size()) break;
    const Note& n = set.noteTable[index];
    notes.push_back({{"state", n.state},
                     {"kind", n.kind},
                     {"timeMs", n.timeMs},
                     {"hitCount", n.hitCount},
                     {"potatoMs", n.potatoMs},
                     {"seLabel", n.seLabel}});
  }
  return notes;
}

template <typename T, typename F>
json Range(const std::vector<T>& records, uint16_t first, uint16_t count, F toJson) {
  json out = json::array();
  for (size_t i = first; i < size_t{first} + count && i < records.size(); ++i) {
    out.push_back(toJson(records[i]));
  }
  return out;
}

json TrackOf(const ChartSet& set, int p, int t, const PlayerState& player) {
  const Chart& c = set.charts[p];
  const CourseStats& s = player.stats[t];
  // The lists are moved in after the small fields: an initializer list copies what it holds.
  json track = {
      {"noteCount", c.noteCount[t]},
      {"firstNote", c.firstNote[t]},
      {"lastNote", c.lastNote[t]},
      {"stats",
       {{"notesFrom100", s.notesFrom100},
        {"notesFrom100Gogo", s.notesFrom100Gogo},
        {"hitNotes", s.hitNotes},
        {"hitNotesGogo", s.hitNotesGogo},
        {"weightedHitNotes", s.weightedHitNotes},
        {"balloonHits", s.balloonHits},
        {"balloonHitsGogo", s.balloonHitsGogo},
        {"balloonsGogo", s.balloonsGogo}}},
      {"balloonCount", set.balloonCounts[p][t]},
      {"denseBalloonCount", set.denseBalloonCounts[t]},
  };
  track["notes"] = NotesOf(set, c, t);
  track["scrollChanges"] = Range(c.scrollChanges, c.scrollChangeFirst[t], c.scrollChangeCount[t],
                                 [](const ScrollChange& r) {
                                   return json{{"timeMs", r.timeMs},
                                               {"factor", r.factor},
                                               {"measure", r.measure},
                                               {"atMeasureStart", r.atMeasureStart}};
                                 });
  track["gogoSpans"] = Range(c.gogoSpans, c.gogoFirst[t], c.gogoCount[t], [](const GogoSpan& r) {
    return json{{"startMs", r.startMs},
                {"endMs", r.endMs},
                {"startMeasure", r.startMeasure},
                {"endMeasure", r.endMeasure},
                {"startAtMeasureStart", r.startAtMeasureStart},
                {"endAtMeasureStart", r.endAtMeasureStart}};
  });
  track["barLineSwitches"] = Range(c.barLineSwitches, c.barLineSwitchFirst[t],
                                   c.barLineSwitchCount[t], [](const BarLineSwitch& r) {
                                     return json{{"measure", r.measure}, {"visible", r.visible}};
                                   });
  track["levelHolds"] =
      Range(c.levelHolds, c.levelHoldFirst[t], c.levelHoldCount[t], [](const LevelHold& r) {
        return json{{"measure", r.measure}, {"timeMs", r.timeMs}};
      });
  return track;
}

json PlayerOf(const ChartSet& set, int p, const PlayerState& player) {
  const Chart& c = set.charts[p];
  json tempo = json::array();
  for (const TempoChange& t : c.tempoChanges) {
    tempo.push_back({{"timeMs", t.timeMs},
                     {"bpm", t.bpm},
                     {"measure", t.measure},
                     {"posNum", t.posNum},
                     {"posDen", t.posDen},
                     {"phase2Beat", t.phase2Beat},
                     {"phaseNBeat", t.phaseNBeat}});
  }
  json measures = json::array();
  for (const MeasureChange& m : c.measureChanges) {
    measures.push_back({{"fromMeasure", m.fromMeasure}, {"ratio", m.ratio}});
  }
  json sections = json::array();
  for (const BranchSection& b : c.branchSections) {
    sections.push_back({{"startMeasure", b.startMeasure},
                        {"endMeasure", b.endMeasure},
                        {"startMs", b.startMs},
                        {"endMs", b.endMs},
                        {"presetDecided", b.presetDecided},
                        {"presetTrack", b.presetTrack},
                        {"conditionType", b.conditionType},
                        {"expertThreshold", b.expertThreshold},
                        {"masterThreshold", b.masterThreshold}});
  }
  json delays = json::array();
  for (const DelaySpan& d : c.delays) {
    delays.push_back({{"durationMs", d.durationMs}, {"timeMs", d.timeMs}, {"bpm", d.bpm}});
  }
  json tracks = json::array();
  for (int t = 0; t < kMaxTracks; ++t) tracks.push_back(TrackOf(set, p, t, player));
  json out = {
      {"title", Cp932ToUtf8(set.charts[0].title)},
      {"subtitle", Cp932ToUtf8(set.charts[0].subtitle)},
      {"subtitleShown", set.charts[0].subtitleShown},
      {"musicPath", set.charts[0].musicPath},
      {"gameType", c.gameType},
      {"course", c.course},
      {"level", c.level},
      {"offsetMs", c.offsetMs},
      {"songVolume", c.songVolume},
      {"seVolume", c.seVolume},
      {"scrollMode", c.scrollMode},
      {"trackCount", c.trackCount},
      {"measureCount", c.measureCount},
      {"beatLengths", c.beatLengths},
      {"sectionTimes", c.sectionTimes},
      {"scoreMode", player.scoreMode},
      {"scoreInit", player.scoreInit},
      {"scoreDiff", player.scoreDiff},
      {"estimatedInitScore", player.estimatedInitScore},
      {"gaugeRate", player.gaugeRate},
      {"gaugeSecond", player.gaugeSecond},
      {"clearFraction", player.clearFraction},
      {"gaugeMarks", player.gaugeMarks},
  };
  out["tempoChanges"] = std::move(tempo);
  out["measureChanges"] = std::move(measures);
  out["branchSections"] = std::move(sections);
  out["delays"] = std::move(delays);
  out["tracks"] = std::move(tracks);
  return out;
}

json SongOf(const SongEntry& e) {
  return {
      {"title", Cp932ToUtf8(e.title)},
      {"subtitle", Cp932ToUtf8(e.subtitle)},
      {"level", e.level},
      {"musicKind", e.musicKind},
      {"musicPath", e.musicPath},
      {"songVolume", e.songVolume},
      {"demoStart", e.demoStart},
      {"firstCourse", e.firstCourse},
      {"hasBranches", e.hasBranches},
      {"courseMask", e.courseMask},
      {"playStyles", e.playStyles},
      {"side", e.side},
      {"highScore", e.highScore},
      {"highScoreCounts", e.highScoreCounts},
      {"highScoreMark", e.highScoreMark},
  };
}

}  // namespace

std::string ChartDumpJson(const ChartSet& set, const std::array<PlayerState, kMaxPlayers>& players,
                          const SongEntry& song) {
  json players_json = json::array();
  for (int p = 0; p < set.playerCount; ++p) players_json.push_back(PlayerOf(set, p, players[p]));
  json doc = {
      {"windowTitle", Cp932ToUtf8(set.windowTitle)},
      {"measureStartTimes", set.measureStartTimes},
      {"song", SongOf(song)},
  };
  doc["players"] = std::move(players_json);
  // File names are filesystem bytes; anything that is not UTF-8 is replaced, never thrown on.
  return doc.dump(2, ' ', false, json::error_handler_t::replace);
}

int RunChartDump(int argc, char** argv, const ProgramPaths& paths) {
  DumpArgs args;
  if (!ParseArgs(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  HeadlessPlatform platform;
  // The settings files as start-up reads them: the title's texts follow Language=.
  RunSettings settings;
  SetProgramPaths(settings, paths);
  LoadRunSettings(settings);
  ChartSet set;
  std::array<PlayerState, kMaxPlayers> players{};
  SongEntry song;
  CourseModeState course;
  ChartReadContext ctx{platform, settings.texts, settings.options, set, players, song, course};
  ctx.playerCount = args.players;
  ctx.stableScoreMode = args.stable;
  ctx.programDirectory = settings.programDirectory;
  if (SetCommandLineCourses(args.path, args.course, args.p2Course, set)) ctx.stageMode = 1;
  if (readChart(ctx, {args.path, true}) != 0) {
    std::cerr << ChartReadFailure(platform) << "\n";
    return 1;
  }
  WriteReadMessages(platform, std::cerr);
  std::cout << ChartDumpJson(set, players, song) << "\n";
  return 0;
}

}  // namespace kb
