// What a stage asks of the music: its kind, loading and the "tmpsng" cache, the background
// decode, the cut to the start point, and the audio's release. The defaults are a stage
// without music.
#pragma once

#include <cstdint>

#include "app/game_state.h"

namespace kb {

class MusicServices {
 public:
  virtual ~MusicServices() = default;
  virtual int MusicKind(const GameState&) { return 0; }  // MusicKind: WAV, Ogg Vorbis, MP3
  virtual int MusicLoader(GameState&) { return 1; }      // the new stageStatus
  virtual void SaveMusicCache(GameState&) {}
  virtual void LoadMusicCache(GameState&) {}
  virtual bool BackgroundDecodeEnded(GameState&) { return true; }
  virtual void WaitBackgroundDecode(GameState&) {}
  virtual bool HasMusicBuffer(const GameState&) { return true; }
  virtual int32_t MusicOffset(const GameState&) { return 0; }
  virtual int32_t TimingAdjust(const GameState&) { return 0; }
  virtual void TrimMusicToStart(GameState&) {}
  // A practice play at tempo (< 1 slower) with the pitch kept; false when the music cannot be
  // stretched (it plays at its own speed). keepMs: real ms of the music worth keeping, -1 all.
  virtual bool StretchMusic(GameState&, double /*tempo*/, int32_t /*keepMs*/) { return false; }
  // The practice loop jumps back: the music stops so that the clock starts it again.
  virtual void StopMusicForJump(GameState&) {}
  virtual void StopAudioThread(GameState&) {}
  // keepMusic: a retry keeps the music device and buffers.
  virtual void ReleaseStageAudio(GameState&, bool /*keepMusic*/) {}
  // Another stage follows: what it must not reuse goes ("tmpsng" too when the chart changes);
  // everything but a retry releases the sounds.
  virtual void LeaveStageAudio(GameState&) {}
  virtual void EndProgramAudio(GameState&) {}  // music, sounds and "tmpsng"
};

}  // namespace kb
