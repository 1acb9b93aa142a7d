/*
 * Turns chart text into a file, reads that file through readChart and gives the resulting notes
 * back as plain vectors for comparison. Read writes the text into the harness's own folder and
 * passes the path to ReadPath, which builds a new context from the public fields, so a test must
 * set those before it reads. Notes and the three lists built on it look only at the set filled by
 * that read.
 */
#include "chart_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace kb::test {

std::string MakeTempFolder(std::string_view name) {
  // The process id separates test programs running at once, and the counter separates calls within
  // one, so equal names never share a folder.
  static std::atomic<int> counter{0};
  const auto folder = std::filesystem::path(testing::TempDir()) /
                      ("kb_chart_" + std::string(name) + "_" + std::to_string(::getpid()) + "_" +
                       std::to_string(counter++));
  // A process id can come round again, so a folder left by an earlier run is emptied first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string WriteFile(const std::string& folder, std::string_view name, std::string_view bytes) {
  const std::string path = folder + "/" + std::string(name);
  // Binary mode keeps CR, LF and NUL bytes exactly as the test spelled them.
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

ChartHarness::ChartHarness() {
  texts.AppName = "Korinbo";
  texts.LevelStar_f = "\x81\x9a";
  texts.LevelStar_v = "\x81\x99";
  folder = MakeTempFolder("read");
}

int ChartHarness::Read(std::string_view text, std::string_view extension) {
  return ReadPath(WriteFile(folder, "chart" + std::string(extension), text));
}

int ChartHarness::ReadPath(const std::string& path, int stageMode) {
  ChartReadContext ctx{platform, texts, options, set, players, song, course};
  ctx.playerCount = playerCount;
  ctx.stageMode = stageMode;
  ctx.stableScoreMode = stable;
  ctx.programDirectory = folder;
  ctx.gaugeLength = 200;
  ctx.gaugeMargin = 8;
  ctx.dancerLoopBeats = 4;
  // Passed by pointer, so what one read stores here is still there for the next.
  ctx.notesCutSaidFor = &notesCutSaidFor;
  // As a stage does: the path it was given, else the dialog (no select screen here).
  return readChart(ctx, ChooseChartPath(course.courseMode, path, options.SongSelect != 0, platform,
                                        nullptr));
}

std::vector<Note> ChartHarness::Notes(int player, int track) const {
  const Chart& c = set.charts[player];
  std::vector<Note> notes;
  // 65535 marks a track without notes; otherwise lastNote is the last index counted from
  // firstNote, itself included: 10 and 2 give entries 10, 11 and 12.
  if (c.lastNote[track] == 65535) return notes;
  for (size_t i = 0; i <= c.lastNote[track]; ++i)
    notes.push_back(set.noteTable.at(c.firstNote[track] + i));
  return notes;
}

std::vector<int32_t> ChartHarness::Times(int player, int track) const {
  std::vector<int32_t> out;
  for (const Note& n : Notes(player, track)) out.push_back(n.timeMs);
  return out;
}

std::vector<uint16_t> ChartHarness::Kinds(int player, int track) const {
  std::vector<uint16_t> out;
  for (const Note& n : Notes(player, track)) out.push_back(n.kind);
  return out;
}

std::vector<uint16_t> ChartHarness::Labels(int player, int track) const {
  std::vector<uint16_t> out;
  for (const Note& n : Notes(player, track)) out.push_back(n.seLabel);
  return out;
}

}  // namespace kb::test
