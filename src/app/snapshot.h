// korinbo --snapshot: a chart played headless by autoplay on the fake platform's virtual clock
// (as --simulate plays it), with the play frame written as a PNG picture at each chosen chart
// time. No window, no audio device.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "gfx/text_drawers.h"
#include "platform/headless/headless_platform.h"
#include "screen/play_frame.h"

namespace kb {

struct SnapshotArgs {
  std::string path;
  std::vector<int32_t> times;  // chart milliseconds, ascending
  std::string outDir;
  int course = -1;  // -1: the file's first course
  int players = 1;
  int mode = 2;  // Windowmode: 0 captioned strip, 1 border-less strip, 2 the 512 x 384 screen
  int autoLevel = 100;
  uint16_t playOption = 0;       // every player's play option (Doron 8, Stealth 16, ...)
  uint16_t gaugeMode = 0;        // every player's gauge: 0 normal, 1 hard
  uint16_t notedist = 0;         // the Notedist option: above 0 the drum and combo stand left
  uint16_t showResult = 1;       // the ShowResult option: 1 the compact result, 2 the full one
  bool mirrored = false;         // the field runs from left to right (the Turn option's field)
  bool hitErrorBar = false;      // the hit-error bar under the lane (latency.ini's HitErrorBar)
  std::string programDirectory;  // the skin's folder; empty: the program's own
  // A practice play: the loop's measures A and B (1-based, 0 none) and its speed in percent.
  int practiceA = 0, practiceB = 0, practiceSpeed = 100;
  int afterPasses = 0;  // the frames are of the pass after this many finished ones
  bool ready = false;   // the frames show the ready screen (practice panel included)
};

struct GameState;
class StageServices;

// A stage played headless by autoplay on the fake platform's virtual clock, one tick at a time.
class HeadlessPlay {
 public:
  // Reads the chart and the skin and begins play; null (with the reason on `errors`) when the
  // chart cannot be read or the skin has no notes picture.
  static std::unique_ptr<HeadlessPlay> Start(const SnapshotArgs& args, std::ostream& errors);
  ~HeadlessPlay();
  // Plays ticks while the next tick would still come at or before chart time t.
  void PlayUntil(int32_t t);
  // The frame at exactly chart time t from the last tick's state (copied anew unless
  // takeSnapshot is false: a benchmark draws the same copy again and again).
  const FrameBuffer& Compose(int32_t t, FrameTimings* timings = nullptr, bool takeSnapshot = true);
  GameState& game() { return *game_; }

 private:
  HeadlessPlay() = default;
  bool Tick();
  double ShownTime() const;  // the chart time the next frame follows
  HeadlessPlatform platform_;
  std::unique_ptr<GameState> game_;
  std::unique_ptr<StageServices> services_;
  TextFallback text_;
  int32_t musicStart_ = 0;
  uint32_t step_ = 1;
  double chartStep_ = 1;
  double afterEnd_ = 0;
  uint64_t ticks_ = 0, tickLimit_ = 0;
  int afterPasses_ = 0;
  bool ready_ = false;
};

// False (with a message on `errors`) when the arguments are wrong.
bool ParseSnapshotArgs(int argc, char** argv, SnapshotArgs& args, std::ostream& errors);

// Writes DIR/frame-<MS>.png for every time and lists the files on `out`. 0, or 1 when the chart
// cannot be read, the skin cannot be loaded or a picture cannot be written.
int RunSnapshotRun(const SnapshotArgs& args, std::ostream& out, std::ostream& errors);
// The command: arguments, then the run; 2 on wrong arguments.
int RunSnapshot(int argc, char** argv);

}  // namespace kb
