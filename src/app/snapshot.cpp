/*
 * Plays a chart by autoplay without a window and saves the play frame as a picture at chosen chart
 * times. The parsed arguments go to HeadlessPlay::Start, which prepares the game, the window sizes
 * and the stage; RunSnapshotRun then alternates PlayUntil, which ticks the engine forward, with
 * Compose, which draws from a copy of its state. The play cannot go back, so the times must be
 * ascending, and one play serves them all.
 */
#include "app/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/game_services.h"
#include "app/game_state.h"
#include "app/headless.h"
#include "app/play_screen_view.h"
#include "app/practice_play.h"
#include "app/window_layout.h"
#include "chart/song_header.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_paths.h"
#include "screen/frame_png.h"
#include "screen/frame_snapshot.h"
#include "screen/play_frame.h"

namespace kb {
namespace {

constexpr char kUsage[] =
    "usage: korinbo --snapshot PATH --at MS[,MS...] --out DIR [--course N] [--players 1|2]\n"
    "         [--mode 0|1|2] [--notedist 0|1|2] [--auto-level L] [--show-result 0|1|2]\n"
    "         [--hit-error-bar] [--practice A,B[,PERCENT]] [--after-passes N] [--ready]\n";
// Counted before duplicates are removed, so a longer list is refused even if it repeats itself.
constexpr size_t kMaxTimes = 1000;

// Turns "500,100,500" into 100 and 500. Appends to times, which may hold part of the list when the
// result is false.
bool ParseTimes(const std::string& list, std::vector<int32_t>& times) {
  size_t start = 0;
  while (start <= list.size()) {
    // With no further comma the piece ends at the end of the text, and start then moves one past
    // the size, which ends the loop. A trailing comma leaves start equal to the size, so the empty
    // piece after it is parsed too, not skipped.
    const size_t comma = std::min(list.find(',', start), list.size());
    long long v = 0;
    if (!ParseWholeNumber(list.substr(start, comma - start), INT32_MIN, INT32_MAX, v)) return false;
    if (times.size() >= kMaxTimes) return false;
    times.push_back(static_cast<int32_t>(v));
    start = comma + 1;
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return !times.empty();
}

// "A,B" or "A,B,PERCENT": measures from 1, B after A, a speed of 50 to 100 in steps of 5.
bool ParsePractice(const std::string& text, SnapshotArgs& a, std::ostream& errors) {
  std::vector<int32_t> v;
  size_t start = 0;
  // Up to four numbers are read although three are the most accepted, so that a fourth one is
  // noticed and refused.
  while (start <= text.size() && v.size() < 4) {
    const size_t comma = std::min(text.find(',', start), text.size());
    long long n = 0;
    if (!ParseWholeNumber(text.substr(start, comma - start), 1, 65535, n)) break;
    v.push_back(static_cast<int32_t>(n));
    start = comma + 1;
  }
  const bool speedOk = v.size() < 3 || (v[2] >= kPracticeSpeedMin && v[2] <= kPracticeSpeedMax &&
                                        v[2] % kPracticeSpeedStep == 0);
  // After a complete read start is past the end: "4,8,75" has 6 characters and leaves it at 7. A
  // piece that did not parse breaks out with start still within the text, so this first test
  // catches it.
  if (start <= text.size() || v.size() < 2 || v.size() > 3 || v[1] <= v[0] || !speedOk) {
    errors << "--practice: measures A,B (B after A) and a speed 50 to 100 in steps of 5 expected\n";
    return false;
  }
  a.practiceA = v[0];
  a.practiceB = v[1];
  if (v.size() == 3) a.practiceSpeed = v[2];
  return true;
}

void SetUpGame(GameState& game, const SnapshotArgs& args) {
  Options& o = game.settings.options;
  o.Windowmode = static_cast<uint16_t>(args.mode);
  if (args.mode == 2) o.Showscore = 1;
  o.Notedist = args.notedist;
  // The result screen needs the 512 x 384 screen; the strips show the compact result instead.
  o.ShowResult = args.showResult == 2 && args.mode != 2 ? 1 : args.showResult;
  o.SongSelect = 0;
  o.KeyAction = 1;
  o.Autostart = 1;
  // The skin of the program's own layout (installed: its share folder, never written).
  SetProgramPaths(game.settings, args.programDirectory.empty()
                                     ? ProgramPathsOfProcess()
                                     : PortablePaths(args.programDirectory));
  game.stage.playerCount = static_cast<int16_t>(args.players);
  game.stage.mirrorPlay = args.mirrored ? 1 : 0;
  game.settings.latency.HitErrorBar = args.hitErrorBar ? 1 : 0;
  game.stage.startMeasure = -1;
  game.engine.autoplayOn = 1;
  game.engine.autoLevel = args.autoLevel;
  for (PlayerState& p : game.players) p.autoplay = 1;
  // Measures count from 1 in the arguments and from 0 in the game, so 4,8 becomes 3 and 7. With
  // --ready and no measures, practice is on and both ends are -1.
  if (args.practiceA > 0 || args.ready) {
    game.practice.on = true;
    game.practice.loopA = args.practiceA - 1;
    game.practice.loopB = args.practiceB - 1;
    game.practice.speedPercent = args.practiceSpeed;
  }
  game.stage.pendingChartPath = args.path;
  if (SetCommandLineCourses(args.path, args.course, -1, game.charts))
    game.flags.stageMode = kStageReload;  // keep the courses set here
}

// The window's sizes as start-up works them out, without a window.
void SetUpWindow(GameState& game, StageServices& services) {
  services.skin.LoadLayoutSettings(game);
  services.skin.LoadImageSettings(game);
  const WindowLayout layout =
      ComputeWindowLayout(game.settings.options, services.skin.ScrollFieldHeight(game), false);
  game.window.frameHeight = layout.frameHeight;
  game.window.lanes = layout.lanes;
}

}  // namespace

bool ParseSnapshotArgs(int argc, char** argv, SnapshotArgs& a, std::ostream& errors) {
  CommandWords w(argc, argv, errors);
  while (w.Next()) {
    bool ok = true;
    if (w.Is("--at")) {
      std::string value;
      ok = w.Text("chart times in milliseconds, separated by commas", value);
      if (ok && !ParseTimes(value, a.times)) {
        errors << "--at: chart times in milliseconds, separated by commas expected\n";
        ok = false;
      }
    } else if (w.Is("--out")) {
      ok = w.Text("a folder", a.outDir);
    } else if (w.Is("--course")) {
      ok = w.Number(0, 5, "a course 0 to 5", a.course);
    } else if (w.Is("--players")) {
      ok = w.Number(1, 2, "1 or 2", a.players);
    } else if (w.Is("--mode")) {
      ok = w.Number(0, 2, "a window mode 0 to 2", a.mode);
    } else if (w.Is("--notedist")) {
      // Read into an int and narrowed afterwards; the range of 0 to 2 makes the cast lossless.
      int notedist = 0;
      ok = w.Number(0, 2, "0 (the wide lane), 1 or 2 (the drum and combo left of it)", notedist);
      a.notedist = static_cast<uint16_t>(notedist);
    } else if (w.Is("--auto-level")) {
      ok = w.Number(-1, 100, "a level -1 to 100", a.autoLevel);
    } else if (w.Is("--practice")) {
      std::string value;
      // ParsePractice writes its own message, so nothing is added here when it refuses the value.
      ok = w.Text("A,B[,PERCENT]", value) && ParsePractice(value, a, errors);
    } else if (w.Is("--after-passes")) {
      long long n = 0;
      ok = w.Number(0, 1000, "a pass count 0 to 1000", n);
      a.afterPasses = static_cast<int>(n);
    } else if (w.Is("--ready")) {
      a.ready = true;
    } else if (w.Is("--show-result")) {
      ok = w.Number(0, 2, "0 (none), 1 (compact) or 2 (result screen)", a.showResult);
    } else if (w.Is("--hit-error-bar")) {
      a.hitErrorBar = true;
    } else {
      ok = w.PathOrRefuse(a.path);
    }
    if (!ok) return false;
  }
  if (a.path.empty() || a.times.empty() || a.outDir.empty()) {
    errors << "a chart path, --at and --out are needed\n";
    return false;
  }
  return true;
}

std::unique_ptr<HeadlessPlay> HeadlessPlay::Start(const SnapshotArgs& args, std::ostream& errors) {
  // The constructor is private, which std::make_unique cannot reach. Owning the object from here
  // on also frees it when the stage cannot be prepared.
  std::unique_ptr<HeadlessPlay> play(new HeadlessPlay);
  HeadlessPlatform& platform = play->platform_;
  platform.now = 1;
  play->game_ = std::make_unique<GameState>();
  GameState& game = *play->game_;
  SetUpGame(game, args);
  play->services_ = CreateGameServices(platform);
  SetUpWindow(game, *play->services_);
  HeadlessStagePlan plan;
  plan.drawsFrames = true;
  plan.playOption = args.playOption;
  plan.gaugeMode = args.gaugeMode;
  if (!PrepareHeadlessStage(game, *play->services_, platform, plan, errors)) return nullptr;
  const double factor = game.settings.options.playSpeedFactor;
  play->musicStart_ = MusicStartPoint(game.clock);
  const int64_t songEnd =
      std::max<int64_t>(LastNoteTimeOfAll(game.charts) + 2000, play->musicStart_);
  // In timer milliseconds, as Tick compares it: the chart distance from the music's start to two
  // seconds after the last note, times the speed factor.
  game.clock.musicLength =
      static_cast<int32_t>(factor * static_cast<double>(songEnd - play->musicStart_));
  play->step_ = std::max<uint32_t>(1, 1000 / game.settings.options.Framerate);
  play->chartStep_ = play->step_ / factor;
  play->tickLimit_ =
      static_cast<uint64_t>((songEnd - game.clock.chartTime) / play->chartStep_) + 10000;
  // A loop passes the same chart times again, so the limit grows by the length of one pass for
  // each pass to finish and for the one drawn. With afterPasses 2, a pass from 8000 to 12000 and a
  // chart step of 16, that is 3 * 4000 / 16 = 750 ticks more.
  const PracticeRun& run = game.practiceRun;
  if (run.looping)
    play->tickLimit_ += static_cast<uint64_t>(
        (args.afterPasses + 1) * (run.span.bMs - run.span.leadInMs) / play->chartStep_);
  play->afterPasses_ = args.afterPasses;
  play->ready_ = args.ready;
  return play;
}

// Defined here and not in the header because the unique_ptr members need the full types to delete
// them, and the header only declares these.
HeadlessPlay::~HeadlessPlay() = default;

// Advances the clock, reads the keys, plays the tick and then runs the practice step on the
// result, in that order. False means that no tick was played, which is what ends PlayUntil when
// its time is out of reach.
bool HeadlessPlay::Tick() {
  GameState& game = *game_;
  if (game.flags.quitRequested || ticks_ >= tickLimit_) return false;
  platform_.Advance(step_);
  platform_.ReadKeyFrame(game.input);
  services_->play.PlayTick(game);
  PracticeTick(game, services_->music, platform_.now);
  ++ticks_;
  const double factor = game.settings.options.playSpeedFactor;
  if (game.clock.musicStarted &&
      factor * (int64_t{game.clock.chartTime} - musicStart_) >= game.clock.musicLength)
    game.clock.musicFinished = 1;
  // Once the result is settled the ticks go on as the stage's do (the wipe, the result), on
  // a chart time of their own.
  if (game.clock.playPhase >= 3) {
    // Starts from the chart time and adds a step per tick, so time goes on even if chartTime
    // stands still. From 62000 with a step of 16 it runs 62016, 62032 and so on, and times after
    // the song's end can still be reached.
    if (afterEnd_ < game.clock.chartTime) afterEnd_ = game.clock.chartTime;
    afterEnd_ += chartStep_;
  }
  return true;
}

double HeadlessPlay::ShownTime() const {
  return game_->clock.playPhase >= 3 ? std::max<double>(afterEnd_, game_->clock.chartTime)
                                     : game_->clock.chartTime;
}

void HeadlessPlay::PlayUntil(int32_t t) {
  // The last tick drawn from is the one the next tick would pass t after.
  // A loop's frames are of a later pass: its chart times come round again. A time the loop
  // never reaches is drawn as the pass after the asked one begins, not after every pass to come.
  const PracticeRun& run = game_->practiceRun;
  // Passes still to be finished are played whatever t is. After that, ticks go on while the next
  // one would not pass t: with a step of 16 and t at 1010, play stops at 1000 and Compose covers
  // the other 10 ms. In a loop, a pass count beyond the asked one also stops it.
  auto before = [&] {
    if (run.passCount < afterPasses_) return true;
    return t >= ShownTime() + chartStep_ && (!run.looping || run.passCount == afterPasses_);
  };
  while (before() && Tick()) {
  }
}

// The frame returned belongs to the game and is drawn over by the next call, so use it before
// composing again.
const FrameBuffer& HeadlessPlay::Compose(int32_t t, FrameTimings* timings, bool takeSnapshot) {
  GameState& game = *game_;
  FrameSnapshot& snap = game.render.snapshot;
  if (takeSnapshot) TakeFrameSnapshot(SnapshotSourcesOf(game, platform_.now.load()), snap);
  // Puts the asked time in place of the last tick's. This and the settings below are applied on
  // every call, so a kept copy can be drawn at another t.
  snap.chartTime = t;
  snap.clockRunning = false;
  if (ready_) {
    // As the ready screen shows the chart before Space: no practice play under way yet.
    snap.stageStatus = kStageMusicReady;
    snap.practice.active = false;
    snap.startMeasure = game.stage.startMeasure;
  }
  // Kept in a member because the screen description below is given its address.
  text_ = PreparePlayText(game.skin.frame, game.skin.images);
  ComposePlayFrame(game.skin.frame, PlayScreenOf(game, &text_), snap, game.render.screen,
                   platform_.now.load(), timings);
  return game.skin.frame;
}

int RunSnapshotRun(const SnapshotArgs& args, std::ostream& out, std::ostream& errors) {
  // This error is not examined: a folder that could not be made shows up as a picture that cannot
  // be written.
  std::error_code made;
  std::filesystem::create_directories(args.outDir, made);
  std::unique_ptr<HeadlessPlay> play = HeadlessPlay::Start(args, errors);
  if (!play) return 1;
  for (int32_t t : args.times) {
    play->PlayUntil(t);
    const std::string file = args.outDir + "/frame-" + std::to_string(t) + ".png";
    // The first failure ends the run. Pictures written before it stay on disk and have already
    // been listed.
    if (WriteFramePng(file, play->Compose(t)) != 0) {
      errors << "cannot write " << file << "\n";
      return 1;
    }
    out << file << "\n";
  }
  return 0;
}

int RunSnapshot(int argc, char** argv) {
  SnapshotArgs args;
  if (!ParseSnapshotArgs(argc, argv, args, std::cerr)) {
    std::cerr << kUsage;
    return 2;
  }
  return RunSnapshotRun(args, std::cout, std::cerr);
}

}  // namespace kb
