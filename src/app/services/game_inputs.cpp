/*
 * Gathers values scattered over the GameState into the input structs of the audio, the skin and
 * the play engine. Each struct is filled afresh at the call, so a later change to an option, a
 * chart or the stage shows in it only once it is taken again. PlayContextOf joins the live parts
 * of the state with such a fresh set of settings and with the caller's sounds object, whose
 * methods pass the engine's hits and calls on to the audio functions.
 */
#include "app/services/game_inputs.h"

#include <algorithm>

#include "audio/sounds.h"

namespace kb {

SearchPaths SearchPathsOf(const GameState& game) {
  SearchPaths paths;
  paths.courseMode = game.course.courseMode;
  paths.courseFilePath = game.course.courseFilePath;
  paths.currentChartPath = game.stage.currentChartPath;
  paths.programDirectory = game.settings.programDirectory;
  paths.programDirectoryReadOnly = game.settings.installed;
  return paths;
}

namespace {

// Player 1's last timed note of track 0, 0 when the course has none.
int32_t LastNoteTime(const ChartSet& set) {
  const Chart& chart = set.charts[0];
  if (chart.lastNote[0] == kNoLastNote) return 0;
  // lastNote counts from the chart's own first note, so the two are added to reach the shared
  // table: firstNote 120 and lastNote 30 give entry 150. With only 150 entries (0 to 149) the
  // result is 0, not a read past the end.
  const size_t index = static_cast<size_t>(chart.firstNote[0]) + chart.lastNote[0];
  return index < set.noteTable.size() ? set.noteTable[index].timeMs : 0;
}

}  // namespace

std::string MusicCacheFileOf(const GameState& game) {
  return MusicCacheFile(game.stage.currentChartPath, CacheDirectory(game.settings));
}

AudioInputs AudioInputsOf(const GameState& game) {
  const Options& options = game.settings.options;
  const Chart& p1 = game.charts.charts[0];
  AudioInputs in;
  in.factor = options.playSpeedFactor;
  in.wavBufferSize = options.WavBufferSize;
  in.playerCount = game.stage.playerCount;
  in.gameType = {game.charts.charts[0].gameType, game.charts.charts[1].gameType};
  // Volumes, offset and music path come from player 1's chart alone; only the game type is taken
  // for both players.
  in.songVolume = p1.songVolume;
  in.seVolume = p1.seVolume;
  in.offsetMs = p1.offsetMs;
  in.timingAdjust = game.clock.timingAdjust;
  in.lastNoteTime = LastNoteTime(game.charts);
  // Percent to factor: 75 gives 0.75, and dividing by 100.0 keeps the fraction. Outside a practice
  // run streamTempo keeps its initial value.
  if (game.practiceRun.active) in.streamTempo = game.practiceRun.speedPercent / 100.0;
  in.musicPath = p1.musicPath;
  in.chartPath = game.stage.currentChartPath;
  in.musicCachePath = MusicCacheFileOf(game);
  in.courseFilePath = game.course.courseFilePath;
  in.courseMode = game.course.courseMode;
  in.programDirectory = game.settings.programDirectory;
  in.appNameCp932 = game.settings.texts.AppName;
  return in;
}

PlaySettings PlaySettingsOf(const GameState& game) {
  const Options& o = game.settings.options;
  PlaySettings s;
  s.framerate = o.Framerate;
  s.factor = o.playSpeedFactor;
  s.keyAction = o.KeyAction != 0;
  s.windowmode = o.Windowmode;
  s.judgeLevel = o.JudgeLevel;
  s.playerCount = game.stage.playerCount;
  s.courseMode = game.course.courseMode;
  s.courseSongIndex = game.course.courseSongIndex;
  s.songSelect = o.SongSelect;
  s.chartPathPending = !game.stage.pendingChartPath.empty();
  s.mirrorPlay = game.stage.mirrorPlay;
  s.audioOffsetMs = game.settings.latency.AudioOffset;
  s.videoOffsetMs = game.settings.latency.VideoOffset;
  for (int p = 0; p < kMaxPlayers; ++p) {
    const LaneViewport& lane = game.window.lanes[p];
    // The hit position is stored relative to its lane, so a lane at 40 with hitX 100 gives 140.
    s.fields[p] = {lane.left + lane.hitX, lane.width};
  }
  return s;
}

// The first song of a course has index 0 and counts as a fresh start; the answer is true from
// index 1 on.
bool CourseContinues(const GameState& game) {
  return game.course.courseMode && game.course.courseSongIndex > 0;
}

SkinInputs SkinInputsOf(const GameState& game) {
  SkinInputs in;
  in.paths = SearchPathsOf(game);
  in.playerCount = game.stage.playerCount;
  for (int p = 0; p < 2; ++p) {
    // Courses above 3 share index 3: course 4 gives 3, course 2 stays 2.
    in.courseIndex[p] = std::min<int>(game.charts.charts[p].course, 3);
    in.gaugeChoice[p] = game.players[p].gaugeMode;
    in.normaClearFraction[p] = game.players[p].clearFraction;
  }
  const Chart& p1 = game.charts.charts[0];
  in.titleCp932 = p1.title;
  in.subtitleCp932 = p1.subtitle;
  in.subtitleShown = p1.subtitleShown;
  in.courseMode = game.course.courseMode;
  in.courseTitleCp932 = game.stageSong.title;
  in.mirrorPlay = game.stage.mirrorPlay;
  in.keys = game.settings.keys;
  in.pads = game.settings.pads;
  return in;
}

void AudioPlaySounds::Hit(int player, int colour, bool big) {
  if (colour == 0) {
    PlayCentreHit(audio_, player, big);
  } else {
    PlayRimHit(audio_, player, big);
  }
}
void AudioPlaySounds::Burst(bool potato) {
  PlayBurst(audio_, potato);
}
void AudioPlaySounds::ComboCall(int player, int combo) {
  PlayComboCall(audio_, player, combo);
}
void AudioPlaySounds::FullComboCall(int player) {
  PlayFullComboCall(audio_, player);
}

// The caller declares sounds before the context, so that it outlives it. The settings are computed
// here, which is why each step of the play builds a new context.
PlayContext PlayContextOf(GameState& game, PlaySounds& sounds) {
  PlayContext c{game.random,          sounds,
                game.engine,          game.clock,
                game.charts,          game.players,
                game.settings.keys,   game.input,
                PlaySettingsOf(game), game.stage.stableScoreMode};
  c.windowActive = game.flags.windowActive != 0;
  c.stageSong = &game.stageSong;
  c.recordedPlay.course = game.charts.charts[0].course;
  return c;
}

}  // namespace kb
