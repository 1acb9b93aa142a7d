/*
 * Turns command words into settings and runs a stage up to the start of play with no window.
 * PrepareHeadlessStage reads the chart, loads the skin if the plan draws, sets up the players and
 * then calls StartHeadlessPlay. Both work on the GameState they are handed, while message boxes
 * gathered by the HeadlessPlatform become error text.
 */
#include "app/headless.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/practice_play.h"
#include "chart/song_entry.h"
#include "chart/song_header.h"
#include "platform/encoding.h"
#include "play/judgement.h"

namespace kb {

bool ParseWholeNumber(const std::string& word, long long lo, long long hi, long long& out) {
  if (word.empty()) return false;
  // strtoll sets errno on overflow but never clears it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  // The end check refuses trailing text: "12x" stops at the x. out keeps its old value on failure.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool CommandWords::Number(long long lo, long long hi, const char* what, long long& out) {
  const std::string option = Word();
  if (i_ + 1 >= argc_ || !ParseWholeNumber(argv_[i_ + 1], lo, hi, out)) {
    errors_ << option << ": " << what << " expected\n";
    return false;
  }
  // Steps onto the value only once it is accepted, so the following Next() moves past it.
  ++i_;
  return true;
}

bool CommandWords::Text(const char* what, std::string& out) {
  if (i_ + 1 >= argc_) {
    errors_ << Word() << ": " << what << " expected\n";
    return false;
  }
  // The word is taken as it stands, even if it begins with "--".
  out = argv_[++i_];
  return true;
}

bool CommandWords::PathOrRefuse(std::string& path) {
  const std::string& word = Word();
  // Once path is filled, a second plain word is refused too.
  if (path.empty() && word.rfind("--", 0) != 0) {
    path = word;
    return true;
  }
  errors_ << "unknown argument: " << word << "\n";
  return false;
}

bool SetCommandLineCourses(const std::string& path, int course, int p2Course, ChartSet& set) {
  if (course < 0 && p2Course < 0) return false;
  int first = course;
  // The file is scanned only when player 1's course is not named: course -1 with p2Course 2 gives
  // the scanned first course and 2, while 3 with -1 gives 3 and 3.
  if (first < 0) {
    SongEntry scan;
    scan.kind = kEntryChart;
    scan.path = path;
    ScanSongHeader(scan);
    first = scan.firstCourse;
  }
  set.charts[0].course = static_cast<uint16_t>(first);
  set.charts[1].course = static_cast<uint16_t>(p2Course >= 0 ? p2Course : first);
  return true;
}

void WriteReadMessages(const HeadlessPlatform& platform, std::ostream& errors) {
  for (const auto& box : platform.messageBoxes) {
    if (!box.caption.empty()) errors << Cp932ToUtf8(box.caption) << ": ";
    errors << Cp932ToUtf8(box.text) << "\n";
  }
}

std::string ChartReadFailure(const HeadlessPlatform& platform) {
  if (platform.messageBoxes.empty()) return "cannot read the chart";
  // With several boxes, the last one shown is reported.
  return Cp932ToUtf8(platform.messageBoxes.back().text);
}

int32_t LastNoteTimeOfAll(const ChartSet& set) {
  // Starting from 0 means notes with negative times never lower the result.
  int32_t last = 0;
  for (int p = 0; p < set.playerCount; ++p)
    for (int t = 0; t < set.charts[p].trackCount && t < kMaxTracks; ++t) {
      const TrackRange r = TrackNotes(set, p, t);
      for (size_t i = r.first; i < r.end; ++i) last = std::max(last, set.noteTable[i].timeMs);
    }
  return last;
}

bool PrepareHeadlessStage(GameState& game, StageServices& services,
                          const HeadlessPlatform& platform, const HeadlessStagePlan& plan,
                          std::ostream& errors) {
  services.play.ComputeJudgeWindows(game);
  if (plan.drawsFrames) services.skin.InstallBlitters(game);
  services.play.ResetPlayersForStage(game);
  if (services.charts.ReadChart(game, services.charts.ChooseChart(game)) != 0) {
    errors << ChartReadFailure(platform) << "\n";
    return false;
  }
  WriteReadMessages(platform, errors);
  if (plan.drawsFrames) {
    services.skin.LoadSkin(game);
    if (!game.skin.images.pic.notes.pixels) {
      errors << "the skin in " << game.settings.programDirectory << " has no notes picture\n";
      return false;
    }
  }
  // The records are read and kept in memory only, unless the plan lets the play count.
  if (!plan.writeRecords) game.stageSong.path.clear();
  for (PlayerState& p : game.players) p.autoplay = plan.autoplay ? 1 : 0;
  services.play.CopyGreatWindowOverGood(game);
  services.play.PreparePlayers(game);
  // These overrides follow PreparePlayers and precede the ApplyPlayOptions call in
  // StartHeadlessPlay, so the plan's choice is the one in place there.
  for (PlayerState& p : game.players) {
    if (plan.playOption) p.playOption = *plan.playOption;
    if (plan.gaugeMode) p.gaugeMode = *plan.gaugeMode;
  }
  StartHeadlessPlay(game, services);
  return true;
}

void StartHeadlessPlay(GameState& game, StageServices& services) {
  services.play.ClearJudgementCounts(game);
  game.stage.stageStatus = kStageMusicReady;
  // The clock starts 2000 ms before the first measure: a measure at 1500 gives -500.
  game.clock.chartTime =
      game.charts.measureStartTimes.empty() ? -2000 : game.charts.measureStartTimes[0] - 2000;
  game.input = KeyFrame{};  // nothing is pressed before a headless play begins
  services.play.PlayTick(game);
  services.play.ClearSharedBalloonState(game);
  services.play.ResetTimingAdjustments(game);
  services.play.ApplyPlayOptions(game);
  PracticeStartPoint(game);
  PreparePracticePlay(game, services.music);
  // The tick above ran under kStageMusicReady; the status changes only after options and practice
  // are set up, just before BeginPlay.
  game.stage.stageStatus = kStagePlaying;
  services.play.BeginPlay(game);
}

}  // namespace kb
