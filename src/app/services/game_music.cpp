#include "app/services/game_music.h"

#include <filesystem>

#include "app/services/game_inputs.h"
#include "audio/music_cache.h"
#include "audio/music_loader.h"
#include "audio/practice_music.h"
#include "audio/stage_music.h"

namespace kb {

int GameMusic::MusicKind(const GameState& game) {
  return MusicKindOf(game.charts.charts[0].musicPath);
}

int GameMusic::MusicLoader(GameState& game) {
  AudioLink& link = game.audioLink;
  // Opened with the first song, not at start-up: looking for a sound device can take a tenth
  // of a second, and the window should not wait for it.
  if (!link.systemOut && !link.givenOut) link.systemOut = OpenSystemWaveOut(&platform_);
  game.audio.waveOut = link.givenOut ? link.givenOut : link.systemOut.get();
  link.inputs = AudioInputsOf(game);
  return loadMusic(platform_, game.audio, link.inputs, false);
}

void GameMusic::SaveMusicCache(GameState& game) {
  // Made when first needed: a run that never plays a song leaves no folder behind.
  std::error_code error;
  std::filesystem::create_directories(CacheDirectory(game.settings), error);
  kb::SaveMusicCache(platform_, game.audio, MusicCacheFileOf(game), game.settings.texts.AppName);
}

void GameMusic::LoadMusicCache(GameState& game) {
  kb::LoadMusicCache(platform_, game.audio, MusicCacheFileOf(game), game.settings.texts.AppName);
}

bool GameMusic::BackgroundDecodeEnded(GameState& game) {
  return kb::BackgroundDecodeEnded(game.audio);
}

void GameMusic::WaitBackgroundDecode(GameState& game) {
  WaitForBackgroundDecode(game.audio);
}

bool GameMusic::HasMusicBuffer(const GameState& game) {
  return game.audio.musicBufferExists || game.audio.streaming;
}

int32_t GameMusic::MusicOffset(const GameState& game) {
  return game.charts.charts[0].offsetMs;
}

int32_t GameMusic::TimingAdjust(const GameState& game) {
  return game.clock.timingAdjust;
}

void GameMusic::TrimMusicToStart(GameState& game) {
  AudioLink& link = game.audioLink;
  link.inputs = AudioInputsOf(game);
  TrimRequest trim;
  trim.startMeasure = game.stage.startMeasure;
  trim.measureStartTimes = &game.charts.measureStartTimes;
  trim.musicOffset = game.charts.charts[0].offsetMs;
  trim.timingAdjust = game.clock.timingAdjust;
  trim.factor = game.settings.options.playSpeedFactor;
  game.clock.musicLength = PrepareMusicForPlay(platform_, game.audio, link.inputs, trim);
}

bool GameMusic::StretchMusic(GameState& game, double tempo, int32_t keepMs) {
  // A stream is stretched as it plays, at the tempo the play's inputs name when it opens.
  if (game.audio.streaming) return game.audio.waveOut != nullptr;
  return StretchStageMusic(game.audio, tempo, keepMs);
}

void GameMusic::StopMusicForJump(GameState& game) {
  kb::StopMusicForJump(game.audio);
}

void GameMusic::StopAudioThread(GameState& game) {
  StopStageAudio(game.audio);
}

void GameMusic::ReleaseStageAudio(GameState& game, bool keepMusic) {
  DropPracticeSource(game.audio);
  kb::ReleaseStageAudio(game.audio, keepMusic);
}

void GameMusic::LeaveStageAudio(GameState& game) {
  kb::LeaveStageAudio(game.audio, AudioInputsOf(game), game.flags.stageMode);
}

void GameMusic::EndProgramAudio(GameState& game) {
  kb::EndProgramAudio(game.audio, AudioInputsOf(game));
}

}  // namespace kb
