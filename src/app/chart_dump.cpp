/*
 * Reads a chart through the stage's own readChart on a headless platform and prints what the read
 * left behind as JSON. RunChartDump parses the words, loads the settings, lets readChart fill the
 * set, players and song, then hands these to ChartDumpJson. From there the writers nest, players
 * around tracks around records, all through one JsonWriter. Within each object the keys go out in
 * ASCII order, capitals before small letters (noteCount before notes), so a new field has its
 * place in that order.
 */
#include "app/chart_dump.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/chart_loading.h"
#include "app/headless.h"
#include "app/json_writer.h"
#include "app/startup.h"
#include "chart/song_entry.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "play/player_state.h"

namespace kb {
namespace {

const char kUsage[] =
    "usage: korinbo --dump-chart PATH [--course N] [--players 1|2] [--p2-course N] [--stable]\n";

// A course stays at -1 when its option is not given.
struct DumpArgs {
  std::string path;
  int course = -1;
  int p2Course = -1;
  int players = 1;
  bool stable = false;
};

// False at the first word refused, and also when the words are fine but none was a path. Options
// and the path may come in any order.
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

// A track's notes are a run inside the set's one noteTable: noteCount[t] of them from
// firstNote[t]. With firstNote 300 and noteCount 5 in a table of 303, entries 300 to 302 are
// written and the loop stops, so the array can be shorter than the noteCount field beside it.
void WriteNotes(JsonWriter& w, const ChartSet& set, const Chart& chart, int t) {
  w.Array([&] {
    for (size_t i = 0; i < chart.noteCount[t]; ++i) {
      const size_t index = size_t{chart.firstNote[t]} + i;
      if (index >= set.noteTable.size()) break;
      const Note& n = set.noteTable[index];
      w.Object([&] {
        w.Field("hitCount", n.hitCount);
        w.Field("kind", n.kind);
        w.Field("potatoMs", n.potatoMs);
        w.Field("seLabel", n.seLabel);
        w.Field("state", n.state);
        w.Field("timeMs", n.timeMs);
      });
    }
  });
}

// One track's share of a list that holds the records of several tracks, found by first and count
// as for notes. The end is computed in size_t: first 65000 with count 1000 ends at 66000, beyond
// uint16_t. A run past the list's end is cut there, and one starting past it gives an empty array.
template <typename T, typename F>
void Range(JsonWriter& w, const std::vector<T>& records, uint16_t first, uint16_t count, F write) {
  w.Array([&] {
    for (size_t i = first; i < size_t{first} + count && i < records.size(); ++i) {
      w.Object([&] { write(records[i]); });
    }
  });
}

void WriteStats(JsonWriter& w, const CourseStats& s) {
  w.Object([&] {
    w.Field("balloonHits", s.balloonHits);
    w.Field("balloonHitsGogo", s.balloonHitsGogo);
    w.Field("balloonsGogo", s.balloonsGogo);
    w.Field("hitNotes", s.hitNotes);
    w.Field("hitNotesGogo", s.hitNotesGogo);
    w.Field("notesFrom100", s.notesFrom100);
    w.Field("notesFrom100Gogo", s.notesFrom100Gogo);
    w.Field("weightedHitNotes", s.weightedHitNotes);
  });
}

// p picks the player's chart and t the track in it. Each Key call is followed by the one value it
// names, so the two must be moved together.
void WriteTrack(JsonWriter& w, const ChartSet& set, int p, int t, const PlayerState& player) {
  const Chart& c = set.charts[p];
  w.Object([&] {
    w.Field("balloonCount", set.balloonCounts[p][t]);
    w.Key("barLineSwitches");
    Range(w, c.barLineSwitches, c.barLineSwitchFirst[t], c.barLineSwitchCount[t],
          [&](const BarLineSwitch& r) {
            w.Field("measure", r.measure);
            w.Field("visible", r.visible);
          });
    // Indexed by track alone, so both players show the same number.
    w.Field("denseBalloonCount", set.denseBalloonCounts[t]);
    w.Field("firstNote", c.firstNote[t]);
    w.Key("gogoSpans");
    Range(w, c.gogoSpans, c.gogoFirst[t], c.gogoCount[t], [&](const GogoSpan& r) {
      w.Field("endAtMeasureStart", r.endAtMeasureStart);
      w.Field("endMeasure", r.endMeasure);
      w.Field("endMs", r.endMs);
      w.Field("startAtMeasureStart", r.startAtMeasureStart);
      w.Field("startMeasure", r.startMeasure);
      w.Field("startMs", r.startMs);
    });
    w.Field("lastNote", c.lastNote[t]);
    w.Key("levelHolds");
    Range(w, c.levelHolds, c.levelHoldFirst[t], c.levelHoldCount[t], [&](const LevelHold& r) {
      w.Field("measure", r.measure);
      w.Field("timeMs", r.timeMs);
    });
    w.Field("noteCount", c.noteCount[t]);
    w.Key("notes");
    WriteNotes(w, set, c, t);
    w.Key("scrollChanges");
    Range(w, c.scrollChanges, c.scrollChangeFirst[t], c.scrollChangeCount[t],
          [&](const ScrollChange& r) {
            w.Field("atMeasureStart", r.atMeasureStart);
            w.Field("factor", r.factor);
            w.Field("measure", r.measure);
            w.Field("timeMs", r.timeMs);
          });
    w.Key("stats");
    WriteStats(w, player.stats[t]);
  });
}

// Every record of the list, as one object each.
template <typename T, typename F>
void All(JsonWriter& w, const std::vector<T>& records, F write) {
  w.Array([&] {
    for (const T& r : records) w.Object([&] { write(r); });
  });
}

void WriteBranchSections(JsonWriter& w, const Chart& c) {
  w.Key("branchSections");
  All(w, c.branchSections, [&](const BranchSection& b) {
    w.Field("conditionType", b.conditionType);
    w.Field("endMeasure", b.endMeasure);
    w.Field("endMs", b.endMs);
    w.Field("expertThreshold", b.expertThreshold);
    w.Field("masterThreshold", b.masterThreshold);
    w.Field("presetDecided", b.presetDecided);
    w.Field("presetTrack", b.presetTrack);
    w.Field("startMeasure", b.startMeasure);
    w.Field("startMs", b.startMs);
  });
}

void WritePlayer(JsonWriter& w, const ChartSet& set, int p, const PlayerState& player) {
  const Chart& c = set.charts[p];
  // Title, subtitle and music path come from player 1's chart for both players; the other chart
  // fields are the player's own.
  const Chart& first = set.charts[0];
  w.Object([&] {
    w.Field("beatLengths", c.beatLengths);
    WriteBranchSections(w, c);
    w.Field("clearFraction", player.clearFraction);
    w.Field("course", c.course);
    w.Key("delays");
    All(w, c.delays, [&](const DelaySpan& d) {
      w.Field("bpm", d.bpm);
      w.Field("durationMs", d.durationMs);
      w.Field("timeMs", d.timeMs);
    });
    w.Field("estimatedInitScore", player.estimatedInitScore);
    w.Field("gameType", c.gameType);
    w.Field("gaugeMarks", player.gaugeMarks);
    w.Field("gaugeRate", player.gaugeRate);
    w.Field("gaugeSecond", player.gaugeSecond);
    w.Field("level", c.level);
    w.Key("measureChanges");
    All(w, c.measureChanges, [&](const MeasureChange& m) {
      w.Field("fromMeasure", m.fromMeasure);
      w.Field("ratio", m.ratio);
    });
    w.Field("measureCount", c.measureCount);
    w.Field("musicPath", first.musicPath);
    w.Field("offsetMs", c.offsetMs);
    w.Field("scoreDiff", player.scoreDiff);
    w.Field("scoreInit", player.scoreInit);
    w.Field("scoreMode", player.scoreMode);
    w.Field("scrollMode", c.scrollMode);
    w.Field("seVolume", c.seVolume);
    w.Field("sectionTimes", c.sectionTimes);
    w.Field("songVolume", c.songVolume);
    // The chart's texts are CP932 and JSON needs UTF-8; musicPath goes out as it is.
    w.Field("subtitle", Cp932ToUtf8(first.subtitle));
    w.Field("subtitleShown", first.subtitleShown);
    w.Key("tempoChanges");
    All(w, c.tempoChanges, [&](const TempoChange& t) {
      w.Field("bpm", t.bpm);
      w.Field("measure", t.measure);
      w.Field("phase2Beat", t.phase2Beat);
      w.Field("phaseNBeat", t.phaseNBeat);
      w.Field("posDen", t.posDen);
      w.Field("posNum", t.posNum);
      w.Field("timeMs", t.timeMs);
    });
    w.Field("title", Cp932ToUtf8(first.title));
    w.Field("trackCount", c.trackCount);
    w.Key("tracks");
    w.Array([&] {
      // Writes kMaxTracks tracks even when trackCount is smaller, so the array's length does not
      // tell the track count.
      for (int t = 0; t < kMaxTracks; ++t) WriteTrack(w, set, p, t, player);
    });
  });
}

// The entry the read left as the stage's song. For a .kbc path that is the course file itself,
// while the players' part describes the course's song that was read.
void WriteSong(JsonWriter& w, const SongEntry& e) {
  w.Object([&] {
    w.Field("courseMask", e.courseMask);
    w.Field("demoStart", e.demoStart);
    w.Field("firstCourse", e.firstCourse);
    w.Field("hasBranches", e.hasBranches);
    w.Field("highScore", e.highScore);
    w.Field("highScoreCounts", e.highScoreCounts);
    w.Field("highScoreMark", e.highScoreMark);
    w.Field("level", e.level);
    w.Field("musicKind", e.musicKind);
    w.Field("musicPath", e.musicPath);
    w.Field("playStyles", e.playStyles);
    w.Field("side", e.side);
    w.Field("songVolume", e.songVolume);
    w.Field("subtitle", Cp932ToUtf8(e.subtitle));
    w.Field("title", Cp932ToUtf8(e.title));
  });
}

}  // namespace

// players is indexed up to set.playerCount, which must not exceed kMaxPlayers.
std::string ChartDumpJson(const ChartSet& set, const std::array<PlayerState, kMaxPlayers>& players,
                          const SongEntry& song) {
  JsonWriter w;
  w.Object([&] {
    w.Field("measureStartTimes", set.measureStartTimes);
    w.Key("players");
    w.Array([&] {
      for (int p = 0; p < set.playerCount; ++p) WritePlayer(w, set, p, players[p]);
    });
    w.Key("song");
    WriteSong(w, song);
    w.Field("windowTitle", Cp932ToUtf8(set.windowTitle));
  });
  return w.Take();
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
  // The paths go in first, since LoadRunSettings gets nothing but settings to find the files by.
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
  // With stageMode 0 the read would replace the courses with the file's first one, so courses set
  // from the command line need 1. A course file still plays the course it names.
  if (SetCommandLineCourses(args.path, args.course, args.p2Course, set)) ctx.stageMode = 1;
  // true marks the path as given, so with stageMode 0 the file's first course is chosen whatever
  // SongSelect says.
  if (readChart(ctx, {args.path, true}) != 0) {
    std::cerr << ChartReadFailure(platform) << "\n";
    return 1;
  }
  // A read that succeeds can still have messages, such as that notes were cut. They go to stderr
  // to keep stdout one JSON document.
  WriteReadMessages(platform, std::cerr);
  std::cout << ChartDumpJson(set, players, song) << "\n";
  return 0;
}

}  // namespace kb
