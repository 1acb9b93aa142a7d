// The chart reader proper: the chart's text in, both players' courses, the shared note table
// and each player's header values out. Choosing the file and filling the players' play state
// is the stage's business.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "chart/chart.h"
#include "chart/chart_header.h"
#include "chart/chart_text.h"

namespace kb {

// What the stage tells the reader. The players' courses are those already in set.charts.
struct ChartReadInputs {
  int playerCount = 1;            // 1 or 2
  bool courseFileActive = false;  // a course file plays: its COURSE: decides, not the chart's
  // Values the skin provides (the defaults are the skin files' own defaults).
  int32_t dancerLoopBeats = 2;   // the length in beats of the dancers' loop (DancerLoopBeats)
  bool notesStripHas13 = false;  // the "notes" strip holds 13 pictures: potatoes look like rolls
};

// One player's findings beside the chart: the header's score, gauge and life values and the
// course statistics of each track.
struct PlayerChartValues {
  HeaderValues header;
  std::array<CourseStats, kMaxTracks> stats{};
  bool notesCut = false;  // the course held more notes than the note table keeps
};

// Reads every player's course of the chart at path (its folder, extension and high-score file
// follow from it) into set; playStyles are the header scan's. set must have been emptied with
// freeChart.
void ReadChartCourses(ChartSet& set, const std::string& path, const ChartText& text,
                      const std::array<uint16_t, 6>& playStyles, const ChartReadInputs& inputs,
                      std::array<PlayerChartValues, kMaxPlayers>& values);

}  // namespace kb
