/*
 * Plays one chart from its start to the end of the song without a window and prints the outcome as
 * JSON. The arguments fill a SimulateArgs, an optional inputs file becomes a list of presses
 * sorted by time, and RunSimulation then steps the engine tick by tick on a clock that it moves
 * itself. Presses that fall due are put into the platform's next key frame ahead of the tick that
 * reads it. During the run the engine holds pointers into the per-player reports, so these must
 * stay in place until the loop is over; WriteReport then joins them with the final player state.
 */
#include "app/simulate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/game_services.h"
#include "app/game_state.h"
#include "app/headless.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_paths.h"
#include "play/judgement.h"
#include "play/replay.h"

namespace kb {
namespace {

// 64 MiB, or 67108864 bytes. InputsFileProblem compares with the same constant, so the reason it
// gives agrees with the limit the read was made with.
constexpr uint64_t kInputsFileLimit = 64u << 20;
// A file of bad lines is not answered line for line: the first few, then how many more.
constexpr int kLineMessages = 10;
constexpr char kUsage[] =
    "usage: korinbo --simulate PATH [--course N] [--players 1|2] [--p2-course N]\n"
    "         [--auto-level L] [--inputs FILE] [--seed S] [--stable] [--speed F]\n"
    "         [--judge-level L] [--record]\n";

// The carriage return counts as blank because getline leaves it at the end of a line from a file
// with CRLF line ends.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  // A line of blanks alone has no first character to cut from, and substr would throw on npos.
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// One line's press; false with the reason when it is not one.
bool ParseInputLine(const std::string& line, int playerCount, ScriptedPress& press,
                    std::string& why) {
  std::istringstream words(line);
  std::string t, p, s, extra;
  words >> t >> p >> s;
  // Extraction stops at the first missing word, so an empty third word covers lines of one and two
  // fields as well.
  if (s.empty()) {
    why = "expected \"time_ms player slot\"";
    return false;
  }
  if (words >> extra) {
    why = "more than three fields";
    return false;
  }
  long long time = 0, player = 0, slot = 0;
  if (!ParseWholeNumber(t, INT32_MIN, INT32_MAX, time)) {
    why = "time \"" + t + "\" is not a whole number of milliseconds within 32 bits";
    return false;
  }
  if (!ParseWholeNumber(p, 1, playerCount, player)) {
    why = "player \"" + p + "\" is not " + (playerCount == 2 ? "1 or 2" : "1");
    return false;
  }
  if (!ParseWholeNumber(s, 0, 3, slot)) {
    why = "slot \"" + s + "\" is not 0 to 3";
    return false;
  }
  // The range checks above make these casts lossless. On a refused line press is left as it was.
  press = {static_cast<int32_t>(time), static_cast<int>(player), static_cast<int>(slot)};
  return true;
}

// Why ReadWholeFile refused the inputs file.
std::string InputsFileProblem(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "it is a folder";
  const uintmax_t size = std::filesystem::file_size(path, error);
  // A failed file_size returns the largest uintmax_t, which would read as a huge file; the error
  // is therefore tested first.
  if (!error && size > kInputsFileLimit)
    return std::to_string(size) + " bytes, over the limit of " + std::to_string(kInputsFileLimit);
  // Opened again only to learn the system's reason. If the open succeeds, the trouble must have
  // come while reading.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::strerror(errno);
  std::fclose(file);
  return "a read error";
}

// A key that went down at `at` and came up again before the frame is read; a frame keeps the
// newest presses of a key only.
void TapInFrame(KeyFrame& frame, int key, uint32_t at) {
  // The key comes from the player's settings, so a number outside the table is dropped here before
  // it can index past the arrays.
  if (key < 0 || key >= kKeyCount) return;
  auto& times = frame.downTimes[key];
  uint8_t& count = frame.downCount[key];
  // A full list moves down by one place, losing its oldest time, and the new press takes the last
  // place. The times stay in order of arrival.
  if (count == kMaxKeyDownTimes) {
    std::copy(times.begin() + 1, times.end(), times.begin());
    --count;
  }
  times[count++] = at;
  frame.wentDown[key] = true;
}

// The arrays follow the slot order of ScriptedPress: left Don, right Don, left Ka, right Ka. There
// is no bounds check here; ParseInputLine has already limited the slot to 0 to 3 and the player to
// the number playing.
int KeyOf(const KeyAssignment& k, int player, int slot) {
  const std::array<uint16_t, 4> p1{k.L_DongP1, k.R_DongP1, k.L_KaP1, k.R_KaP1};
  const std::array<uint16_t, 4> p2{k.L_DongP2, k.R_DongP2, k.L_KaP2, k.R_KaP2};
  return (player == 1 ? p1 : p2)[slot];
}

const char* KindName(JudgementKind k) {
  switch (k) {
    case JudgementKind::Great:
      return "great";
    case JudgementKind::Good:
      return "good";
    case JudgementKind::Bad:
      return "bad";
    default:
      return "miss";
  }
}

// The track a player was on when the run reached the start of a branch section.
struct BranchStep {
  int32_t sectionStartMs;
  int32_t track;
};

struct PlayerReport {
  std::vector<JudgementRecord> judgements;
  std::vector<BranchStep> branchPath;
  // Index of the first section not reached yet, which keeps a section from being recorded twice.
  size_t sectionsSeen = 0;
};

// Runs after each tick and relies on the sections being in order of start time. One tick can pass
// several starts: with sections at 1000 and 1010 and a tick going from 990 to 1015, both are
// recorded, with the track the player is on after that tick.
void FollowBranches(const GameState& game, int p, PlayerReport& report) {
  const auto& sections = game.charts.charts[p].branchSections;
  while (report.sectionsSeen < sections.size() &&
         game.clock.chartTime >= sections[report.sectionsSeen].startMs) {
    report.branchPath.push_back(
        {sections[report.sectionsSeen].startMs, game.players[p].currentTrack});
    ++report.sectionsSeen;
  }
}

void WriteReport(std::ostream& out, const GameState& game, const std::vector<PlayerReport>& reports,
                 uint64_t ticks) {
  out << "{\n  \"players\": [";
  for (size_t p = 0; p < reports.size(); ++p) {
    const PlayerState& pl = game.players[p];
    char gauge[64];
    // Six significant digits, so 66.66667 is written as 66.6667.
    std::snprintf(gauge, sizeof gauge, "%.6g", pl.gauge);
    // Most numbers are taken from the player's state, but the misses are counted from the
    // judgement log, so they depend on the log having been attached for the whole run.
    out << (p ? "," : "") << "\n    {\"score\": " << pl.score
        << ", \"greatCount\": " << pl.greatCount << ", \"goodCount\": " << pl.goodCount
        << ", \"badCount\": " << pl.badCount << ", \"missCount\": "
        << std::count_if(reports[p].judgements.begin(), reports[p].judgements.end(),
                         [](const JudgementRecord& j) { return j.kind == JudgementKind::Miss; })
        << ", \"rollTotal\": " << pl.rollTotal << ", \"maxCombo\": " << pl.maxCombo
        << ", \"combo\": " << pl.combo << ", \"gauge\": " << gauge
        << ", \"clearState\": " << pl.clearState << ", \"life\": " << pl.life
        << ", \"failedFlag\": " << pl.failedFlag << ", \"fullCombo\": " << pl.fullCombo
        << ", \"scoreInit\": " << pl.scoreInit << ", \"scoreDiff\": " << pl.scoreDiff
        << ",\n     \"branchPath\": [";
    const auto& path = reports[p].branchPath;
    for (size_t i = 0; i < path.size(); ++i)
      out << (i ? ", " : "") << "{\"sectionStartMs\": " << path[i].sectionStartMs
          << ", \"track\": " << path[i].track << "}";
    out << "],\n     \"judgements\": [";
    const auto& js = reports[p].judgements;
    for (size_t i = 0; i < js.size(); ++i) {
      out << (i ? ", " : "") << "{\"timeMs\": " << js[i].timeMs << ", \"kind\": \""
          << KindName(js[i].kind) << "\"";
      if (js[i].pressed) out << ", \"offsetMs\": " << js[i].offsetMs;
      out << "}";
    }
    out << "]}";
  }
  out << "\n  ],\n  \"ticks\": " << ticks << ",\n  \"endMs\": " << game.clock.chartTime << "\n}\n";
}

// The settings a simulated stage runs with.
void SetUpGame(GameState& game, const SimulateArgs& args, bool scripted) {
  Options& o = game.settings.options;
  o.JudgeLevel = args.judgeLevel;
  // The factor is timer milliseconds per chart millisecond, the inverse of the speed: speed 2
  // gives 0.5 and speed 0.25 gives 4. The clamp also covers callers that fill SimulateArgs without
  // the parser.
  o.playSpeedFactor = std::clamp(1.0 / args.speed, 0.25, 4.0);
  o.ShowResult = 1;  // the result settles (pending additions applied) at the song's end
  o.SongSelect = 0;
  o.KeyAction = 1;
  SetProgramPaths(game.settings, ProgramPathsOfProcess());
  game.stage.playerCount = static_cast<int16_t>(args.players);
  game.stage.stableScoreMode = args.stable;
  game.stage.startMeasure = -1;
  // Autoplay is switched both for the engine and for each player, and the two must agree: off for
  // scripted presses, on without them.
  game.engine.autoplayOn = scripted ? 0 : 1;
  game.engine.autoLevel = args.autoLevel;
  for (PlayerState& p : game.players) p.autoplay = scripted ? 0 : 1;
  game.stage.pendingChartPath = args.path;
  if (SetCommandLineCourses(args.path, args.course, args.p2Course, game.charts))
    game.flags.stageMode = kStageReload;  // keep the courses set here
}

}  // namespace

std::vector<ScriptedPress> ParseInputs(const std::string& text, int playerCount,
                                       std::ostream& errors) {
  std::vector<ScriptedPress> presses;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool unordered = false;
  int64_t ignored = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Without a '#' find returns npos and substr keeps the whole line.
    const std::string body = Trim(line.substr(0, line.find('#')));
    if (body.empty()) continue;
    ScriptedPress press;
    std::string why;
    if (!ParseInputLine(body, playerCount, press, why)) {
      // Bad lines go on being counted after the messages stop. With 13 of them, ten are named and
      // the closing line speaks of 3 more.
      if (++ignored <= kLineMessages)
        errors << "inputs line " << number << ": " << why << "; line ignored\n";
      continue;
    }
    if (!presses.empty() && press.timeMs < presses.back().timeMs && !unordered) {
      errors << "inputs line " << number << ": earlier than the line before; presses are played "
             << "in time order\n";
      unordered = true;
    }
    presses.push_back(press);
  }
  if (ignored > kLineMessages)
    errors << "inputs: ... and " << ignored - kLineMessages << " more lines ignored\n";
  // A stable sort keeps presses of equal time in the order of the file, which is the order they
  // enter the key frame.
  std::stable_sort(
      presses.begin(), presses.end(),
      [](const ScriptedPress& a, const ScriptedPress& b) { return a.timeMs < b.timeMs; });
  return presses;
}

bool ParseSimulateArgs(int argc, char** argv, SimulateArgs& a, std::ostream& errors) {
  CommandWords w(argc, argv, errors);
  while (w.Next()) {
    bool ok = true;
    if (w.Is("--course")) {
      ok = w.Number(0, 5, "a course 0 to 5", a.course);
    } else if (w.Is("--p2-course")) {
      ok = w.Number(0, 5, "a course 0 to 5", a.p2Course);
    } else if (w.Is("--players")) {
      ok = w.Number(1, 2, "1 or 2", a.players);
    } else if (w.Is("--auto-level")) {
      ok = w.Number(-1, 100, "a level -1 to 100", a.autoLevel);
    } else if (w.Is("--seed")) {
      ok = w.Number(0, UINT32_MAX, "a seed 0 to 4294967295", a.seed);
    } else if (w.Is("--judge-level")) {
      ok = w.Number(0, 9, "a level 0 to 9", a.judgeLevel);
    } else if (w.Is("--inputs")) {
      ok = w.Text("a file", a.inputsPath);
    } else if (w.Is("--speed")) {
      std::string value;
      char* end = nullptr;
      ok = w.Text("a play speed 0.25 to 4", value);
      const double f = ok ? std::strtod(value.c_str(), &end) : 0;
      // Trailing characters are refused through end. The range test is written as a negated
      // "inside", so NaN, for which both comparisons are false, is refused too.
      if (ok && (*end != '\0' || !(f >= 0.25 && f <= 4))) {
        errors << "--speed: a play speed 0.25 to 4 expected\n";
        ok = false;
      }
      a.speed = f;
    } else if (w.Is("--stable")) {
      a.stable = true;
    } else if (w.Is("--record")) {
      a.record = true;
    } else {
      ok = w.PathOrRefuse(a.path);
    }
    if (!ok) return false;
  }
  if (a.path.empty()) {
    errors << "no chart path given\n";
    return false;
  }
  return true;
}

int RunSimulation(const SimulateArgs& args, std::ostream& out, std::ostream& errors) {
  std::vector<ScriptedPress> presses;
  const bool scripted = !args.inputsPath.empty();
  if (scripted) {
    const auto text = ReadWholeFile(args.inputsPath, kInputsFileLimit);
    if (!text) {
      errors << "cannot read the inputs file " << args.inputsPath << ": "
             << InputsFileProblem(args.inputsPath) << "\n";
      return 1;
    }
    presses = ParseInputs(*text, args.players, errors);
  }
  HeadlessPlatform platform;  // its clock moves only with the ticks
  platform.now = 1;
  auto game = std::make_unique<GameState>();
  game->random.state = args.seed;
  SetUpGame(*game, args, scripted);
  std::unique_ptr<StageServices> services = CreateGameServices(platform);

  HeadlessStagePlan plan;
  plan.writeRecords = args.record;
  plan.autoplay = !scripted;
  if (!PrepareHeadlessStage(*game, *services, platform, plan, errors)) return 1;

  // Sized once and not grown afterwards: the engine gets the addresses of the judgement lists in
  // the next line, and a reallocation would leave them dangling.
  std::vector<PlayerReport> reports(static_cast<size_t>(args.players));
  for (int p = 0; p < args.players; ++p) game->engine.judgementLog[p] = &reports[p].judgements;
  const double factor = game->settings.options.playSpeedFactor;
  const int32_t k = MusicStartPoint(game->clock);
  // The song is taken to last two seconds beyond the last note, but not to end before the music's
  // start point.
  const int64_t songEnd = std::max<int64_t>(LastNoteTimeOfAll(game->charts) + 2000, k);
  // The length is in timer milliseconds, not chart time. With k at 0, a last note at 60000 and a
  // factor of 0.5, songEnd is 62000 and the length 31000.
  game->clock.musicLength = static_cast<int32_t>(factor * static_cast<double>(songEnd - k));
  // Whole milliseconds, so 60 frames a second give 16. The lower bound of 1 keeps the clock moving
  // at rates above 1000.
  const uint32_t step = std::max<uint32_t>(1, 1000 / game->settings.options.Framerate);
  const double chartStep = step / factor;
  uint64_t ticks = 0;
  size_t next = 0;
  // The ticks needed to reach the end plus 10000 to spare, so a stage that does not get to phase 3
  // still ends. From -1000 to 62000 at 32 chart milliseconds a tick this is 1968 + 10000.
  const uint64_t tickLimit =
      static_cast<uint64_t>((songEnd - game->clock.chartTime) / chartStep) + 10000;
  while (game->clock.playPhase < 3 && !game->flags.quitRequested && ticks < tickLimit) {
    // The presses due before the next tick go into its key frame as taps at their own moments
    // on the virtual timer, which the engine turns back into chart time.
    const double due = game->clock.chartTime + chartStep;
    while (next < presses.size() && presses[next].timeMs <= due) {
      // Chart distance turned into timer distance: a press 10 ms ahead at factor 2 is stamped 20
      // ms after now. One that is already past gives a negative distance, which the next line
      // raises to 0, since a negative double must not be cast to an unsigned type.
      const double ahead = (presses[next].timeMs - game->clock.chartTime) * factor;
      const uint32_t at = platform.now + static_cast<uint32_t>(std::max(0.0, ahead));
      const int key = KeyOf(game->settings.keys, presses[next].player, presses[next].slot);
      TapInFrame(platform.nextKeys, key, at);
      ++next;
    }
    // The order matters: due was worked out from the chart time before this step, and the taps
    // must be in nextKeys before ReadKeyFrame hands the frame to the tick.
    platform.Advance(step);
    platform.ReadKeyFrame(game->input);
    services->play.PlayTick(*game);
    ++ticks;
    // Elapsed chart time is scaled by the factor to compare with musicLength, which is in timer
    // milliseconds. The subtraction is done in 64 bits so that it cannot overflow.
    if (game->clock.musicStarted &&
        factor * (int64_t{game->clock.chartTime} - k) >= game->clock.musicLength)
      game->clock.musicFinished = 1;
    for (int p = 0; p < args.players; ++p) FollowBranches(*game, p, reports[p]);
  }
  // Takes the engine's pointers away before the reports they lead to are destroyed; reports goes
  // before game when the function returns.
  game->engine.judgementLog = {};
  if (!args.replayOut.empty())
    WriteFileAtomic(args.replayOut, ReplayText(game->engine.recordedPresses, args.path,
                                               game->charts.charts[0].course));
  // Also reached when the loop ended by a quit request or the tick limit. The result is still 0,
  // and "ticks" and "endMs" show where the run stopped.
  WriteReport(out, *game, reports, ticks);
  return 0;
}

int RunSimulate(int argc, char** argv) {
  SimulateArgs args;
  if (!ParseSimulateArgs(argc, argv, args, std::cerr)) {
    std::cerr << kUsage;
    return 2;
  }
  return RunSimulation(args, std::cout, std::cerr);
}

}  // namespace kb
