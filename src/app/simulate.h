// korinbo --simulate: one stage played headless on the fake platform's virtual clock, as fast
// as it goes, by autoplay or by the presses of an inputs file; the result as JSON on stdout.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kb {

// One press of an inputs file.
struct ScriptedPress {
  int32_t timeMs = 0;  // chart time
  int player = 1;      // 1 or 2
  int slot = 0;        // 0 left Don, 1 right Don, 2 left Ka, 3 right Ka
};

// Parses "time_ms player slot" lines ('#' starts a comment). A bad line is reported on
// `errors` with its number and left out; the presses come back sorted by time.
std::vector<ScriptedPress> ParseInputs(const std::string& text, int playerCount,
                                       std::ostream& errors);

struct SimulateArgs {
  std::string path;
  int course = -1;  // -1: the file's first course
  int players = 1;
  int p2Course = -1;
  int autoLevel = 100;
  std::string inputsPath;
  uint32_t seed = 1;
  bool stable = false;
  double speed = 1.0;  // Playspeed
  int judgeLevel = 0;
  std::string replayOut;  // when set, the presses played by hand are written there as a replay
  // The play counts for the records as a stage played by hand does: a better score or mark is
  // written to the chart's high-score file (beside it, or in the data folder).
  bool record = false;
};
// False (with a message on `errors`) when the arguments are wrong.
bool ParseSimulateArgs(int argc, char** argv, SimulateArgs& args, std::ostream& errors);

// Runs the stage; 0 with the JSON written, 1 when the chart or the inputs file cannot be read.
int RunSimulation(const SimulateArgs& args, std::ostream& out, std::ostream& errors);
// The command: arguments, then the run; 2 on wrong arguments.
int RunSimulate(int argc, char** argv);

}  // namespace kb
