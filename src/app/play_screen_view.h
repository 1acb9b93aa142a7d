// The play screen's view of the game: what the frame routine reads, taken from the GameState.
#pragma once

#include "app/game_state.h"
#include "gfx/text_drawers.h"
#include "platform/gdi.h"
#include "play/high_score.h"
#include "screen/frame_snapshot.h"
#include "screen/play_frame.h"
#include "skin/text_render.h"

namespace kb {

inline PlayScreen PlayScreenOf(const GameState& game, const TextFallback* text) {
  PlayScreen screen{game.charts,       game.skin.images,
                    game.skin.layout,  game.skin.imageSettings,
                    game.window.lanes, game.settings.options};
  screen.playerCount = game.stage.playerCount;
  screen.mirrorPlay = game.stage.mirrorPlay;
  screen.audioOffsetMs = game.settings.latency.AudioOffset;
  screen.videoOffsetMs = game.settings.latency.VideoOffset;
  screen.text = text;
  screen.wipe = {game.render.wipeStart.load(), game.render.wipeOpening.load()};
  return screen;
}

// What the frame copy is taken from at platform time now (main thread, renderer idle). The
// record compared with is the stage's song record for player 1's course: the select screen's
// entry, or the file read beside the chart or course file when the play was not chosen there.
inline SnapshotSources SnapshotSourcesOf(const GameState& game, uint32_t now) {
  SnapshotSources from{game.clock, game.charts, game.players, game.engine, game.stage.stageStatus,
                       now};
  from.startMeasure = game.stage.startMeasure;
  from.stableScoreMode = game.stage.stableScoreMode;
  from.storedHighScore = StoredHighScore(game.stageSong, game.charts.charts[0].course);
  from.highScoreBeforePlay = game.stage.highScoreBeforePlay;
  from.feedback = {game.settings.latency.AudioOffset, game.stage.offerTaken, game.stage.offerFailed,
                   game.stage.writtenAudioOffset, game.settings.latency.HitErrorBar != 0};
  from.practice = &game.practice;
  from.practiceRun = &game.practiceRun;
  from.factor = game.settings.options.playSpeedFactor;
  return from;
}

// The play screen's text output: the system's text in the 16-pixel select font, cream, without
// a background box. The renderer selects it into the frame's context before each frame (the
// context belongs to the frame buffer it draws), so nothing on the main thread races with it.
inline const TextOutputFn kPlayTextOutput = DrawTextHorizontal;
inline TextFallback PreparePlayText(FrameBuffer& frame, const Skin& skin) {
  const Font* font =
      skin.objects.selectFont ? skin.objects.selectFont.get() : skin.objects.songTitleFont.get();
  if (font) frame.dc.font = font;
  frame.dc.textColour = Rgb(250, 250, 250);
  frame.dc.transparentText = true;
  return {skin.present.font, &kPlayTextOutput};
}

}  // namespace kb
