// The demo songs the build writes: every chart reads as the game reads it (through the
// program's own --dump-chart), holds what it is there to show, and its music plays for the
// whole chart.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace kb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every chart and music path in the tests below is built on this folder, which the tests only
// read.
const fs::path kSongs = fs::path(KB_PROGRAM_DIR) / "songs";

// Runs the program on one chart through the shell and parses what it prints. A command that can't
// start gives a null value and unparsable output a discarded one; neither is an object, so callers
// test is_object() before they index into the result.
json Dump(const fs::path& chart, const std::string& options = "") {
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "\"" + std::string(...).
  std::string command(1, '"');
  // The paths stand in quotes so that spaces in them survive the shell; the options stay bare so
  // that "--players 2" splits into two arguments.
  command.append(KB_PROGRAM_DIR).append("/korinbo\" --dump-chart \"").append(chart.string());
  command.append("\" ").append(options).append(" 2>/dev/null");
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  // Appends exactly the n bytes read, so the buffer needs no terminator and a short last block is
  // kept.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // A failed exit status is recorded with its command, but whatever was printed is still parsed.
  EXPECT_EQ(pclose(pipe), 0) << command;
  // The false turns off exceptions, so bad output fails the caller's check instead of ending the
  // test with a throw.
  return json::parse(out, nullptr, false);
}

// Seconds of the Ogg Vorbis file, or -1 when it does not decode.
double MusicSeconds(const fs::path& path) {
  OggVorbis_File vf;
  // Nothing was opened on failure, so there is nothing to clear before returning.
  if (ov_fopen(path.string().c_str(), &vf) != 0) return -1;
  const double seconds = ov_time_total(&vf, -1);
  // Decode it all once: a stream that breaks part way fails here.
  char pcm[8192];
  int section = 0;
  // Declared outside the loop because its last value decides the result: 0 is the normal end, a
  // negative value a decoding error.
  long n;
  while ((n = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section)) > 0) {
  }
  // Also closes the file that ov_fopen opened.
  ov_clear(&vf);
  return n < 0 ? -1 : seconds;
}

// Every note lies on a sixteenth of its measure: the charts follow the band's steps.
void ExpectNotesOnTheGrid(const json& dump, double bpm) {
  const auto& starts = dump["measureStartTimes"];
  // Milliseconds in a sixteenth at one fixed tempo: 60000 / 128 / 4 is about 117.19.
  const double step = 60000.0 / bpm / 4;
  for (const auto& player : dump["players"]) {
    for (const auto& track : player["tracks"]) {
      for (const auto& note : track["notes"]) {
        const double t = note["timeMs"].get<double>();
        // Finds the last measure starting at or before the note. The search begins anew for each
        // note, so the notes need no order, and measuring from that start keeps rounding errors
        // from adding up over the song.
        size_t m = 0;
        while (m + 1 < starts.size() && starts[m + 1].get<double>() <= t) ++m;
        const double steps = (t - starts[m].get<double>()) / step;
        EXPECT_NEAR(steps, std::round(steps), 0.1) << "note at " << t;
      }
    }
  }
}

// A file that does not decode comes back as -1 and fails the lower bound.
void ExpectMusicCoversTheChart(const fs::path& ogg, const json& dump) {
  const double seconds = MusicSeconds(ogg);
  EXPECT_GE(seconds, 60.0) << ogg;
  EXPECT_LE(seconds, 90.0) << ogg;
  // The last entry is where a measure starts, not where it ends, so the music must run beyond that
  // start.
  EXPECT_GT(seconds * 1000, dump["measureStartTimes"].back().get<double>());
}

TEST(DemoSongs, TheGenreFolderNamesItsGenre) {
  std::FILE* f = std::fopen((kSongs / "genre.ini").string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[256] = {};
  std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_NE(std::string(text).find("[Genre]"), std::string::npos);
  EXPECT_NE(std::string(text).find("GenreName="), std::string::npos);
}

TEST(DemoSongs, ThePlainSongHasFourCoursesThatGrowDenser) {
  const fs::path chart = kSongs / "01_hajimete" / "01_hajimete.kba";
  // Starting at 0 also demands at least one note of the first course.
  size_t previous = 0;
  for (int course = 0; course <= 3; ++course) {
    const json d = Dump(chart, "--course " + std::to_string(course));
    ASSERT_TRUE(d.is_object()) << course;
    const json& p = d["players"][0];
    EXPECT_EQ(p["course"], course);
    EXPECT_EQ(p["trackCount"], 1);
    const size_t notes = p["tracks"][0]["notes"].size();
    EXPECT_GT(notes, previous) << course;
    previous = notes;
    ExpectNotesOnTheGrid(d, 128);
    if (course == 3) ExpectMusicCoversTheChart(chart.parent_path() / "01_hajimete.ogg", d);
  }
}

TEST(DemoSongs, TheBranchSongShowsBranchesScrollGoGoBalloonsAPotatoAndMeasureChanges) {
  const fs::path chart = kSongs / "02_wakaremichi" / "02_wakaremichi.kba";
  const json d = Dump(chart);
  ASSERT_TRUE(d.is_object());
  const json& p = d["players"][0];
  EXPECT_EQ(p["trackCount"], 3);
  ASSERT_EQ(p["branchSections"].size(), 1u);
  EXPECT_EQ(p["branchSections"][0]["conditionType"], 0) << "accuracy";
  EXPECT_GE(p["measureChanges"].size(), 3u);
  const json& track = p["tracks"][0];
  EXPECT_GE(track["scrollChanges"].size(), 3u);
  EXPECT_GE(track["gogoSpans"].size(), 2u);
  int balloons = 0, potatoes = 0;
  for (const auto& n : track["notes"]) {
    if (n["kind"] == 6) ++balloons;
    if (n["kind"] == 8) ++potatoes;
    // These two kinds are struck several times, so they need a positive hit count.
    if (n["kind"] == 6 || n["kind"] == 8) {
      EXPECT_GT(n["hitCount"].get<int>(), 0);
    }
  }
  EXPECT_EQ(balloons, 2);
  EXPECT_EQ(potatoes, 1);
  // The three tracks differ in the section only.
  EXPECT_LT(p["tracks"][0]["noteCount"], p["tracks"][1]["noteCount"]);
  EXPECT_LT(p["tracks"][1]["noteCount"], p["tracks"][2]["noteCount"]);
  ExpectMusicCoversTheChart(chart.parent_path() / "02_wakaremichi.ogg", d);
}

TEST(DemoSongs, TheDuetGivesEachPlayerItsOwnPart) {
  const fs::path chart = kSongs / "03_futari" / "03_futari.kba";
  const json single = Dump(chart);
  const json duet = Dump(chart, "--players 2");
  ASSERT_TRUE(single.is_object() && duet.is_object());
  ASSERT_EQ(duet["players"].size(), 2u);
  const size_t one = single["players"][0]["tracks"][0]["notes"].size();
  const size_t p1 = duet["players"][0]["tracks"][0]["notes"].size();
  const size_t p2 = duet["players"][1]["tracks"][0]["notes"].size();
  EXPECT_LT(p1, one);
  EXPECT_LT(p2, one);
  // Differing counts prove that the two parts aren't copies of each other.
  EXPECT_NE(p1, p2);
  ExpectNotesOnTheGrid(duet, 140);
  ExpectMusicCoversTheChart(chart.parent_path() / "03_futari.ogg", duet);
}

}  // namespace
}  // namespace kb::test
