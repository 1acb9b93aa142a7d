// A chart read with a scripted platform: the chart text is written to a temporary file and
// read as a stage would read it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/chart_loading.h"
#include "chart/chart.h"
#include "chart/song_entry.h"
#include "platform/fake/fake_platform.h"
#include "play/player_state.h"
#include "settings/language.h"
#include "settings/options.h"

namespace kb::test {

// A fresh folder under the test temporary directory.
std::string MakeTempFolder(std::string_view name);
// Writes bytes to folder/name and returns the path.
std::string WriteFile(const std::string& folder, std::string_view name, std::string_view bytes);

struct ChartHarness {
  FakePlatform platform;
  LanguageTexts texts;
  Options options;
  ChartSet set;
  std::array<PlayerState, kMaxPlayers> players{};
  SongEntry song;
  CourseModeState course;
  int playerCount = 1;
  bool stable = false;
  std::string folder;
  std::string notesCutSaidFor;  // as the stage keeps it across its reads

  ChartHarness();
  // Writes the text as a chart named "chart" + extension and reads it; returns readChart's
  // result.
  int Read(std::string_view text, std::string_view extension = ".kba");
  // Reads an existing path.
  int ReadPath(const std::string& path, int stageMode = 0);

  // The real notes of a track (without the spare entries).
  std::vector<Note> Notes(int player, int track) const;
  std::vector<int32_t> Times(int player, int track) const;
  std::vector<uint16_t> Kinds(int player, int track) const;
  std::vector<uint16_t> Labels(int player, int track) const;
  const Chart& chart(int player = 0) const { return set.charts[player]; }
};

}  // namespace kb::test
