// Every piece of audio run-time state, in one record the game state holds: the wave output,
// the audio heap's accounting, the sound effects, the music (whole or streamed), the decode
// and stream threads and the preview.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/decode_worker.h"
#include "audio/music_stream.h"
#include "audio/pcm_sound.h"
#include "platform/wave_out.h"

namespace kb {

constexpr int kVoicesPerPlayer = 16;

// One playback voice: a centre pair on one device and a rim pair on another.
struct DrumVoice {
  PcmSound centreSmall, centreBig, rimSmall, rimBig;
  WaveHandle centreDevice = 0;
  WaveHandle rimDevice = 0;
};

// Lifetime: from the first loadSounds of a run until a stage end releases the drum voices.
struct SoundSet {
  std::array<DrumVoice, 2 * kVoicesPerPlayer> voices;
  std::array<uint16_t, 2> voiceCount{kVoicesPerPlayer, kVoicesPerPlayer};
  PcmSound balloon, potato;
  WaveHandle balloonDevice = 0;
  std::array<std::vector<uint16_t>, 2> comboNumbers;  // ascending combo counts with a call
  std::array<std::vector<PcmSound>, 2> comboCalls;    // in the order of comboNumbers
  std::array<PcmSound, 2> fullCombo;
  std::array<WaveHandle, 2> voiceDevice{};
  // Rotating voice indexes of the hits (reset when a stage is left).
  std::array<uint16_t, 2> centreIndex{};
  std::array<uint16_t, 2> rimIndex{};
};

// What the audio code reads from the chart, the options and the stage; filled by the stage.
struct AudioInputs {
  double factor = 1.0;     // play-speed factor, 1 / Playspeed
  long wavBufferSize = 0;  // KB; >= 1 streams Ogg songs
  int playerCount = 1;
  std::array<uint16_t, 2> gameType{};  // per player
  int songVolume = 100;                // player 1's SONGVOL:
  int seVolume = 100;                  // player 1's SEVOL:
  int32_t offsetMs = 0;                // player 1's OFFSET:
  int32_t timingAdjust = 0;
  int32_t lastNoteTime = 0;  // player 1's last timed note of track 0, 0 when none
  double streamTempo = 1.0;  // a slowed practice play: the stream is stretched this much
  std::string musicPath;     // chart folder + WAVE:, filesystem bytes
  std::string chartPath;     // the chart being played
  // The file the decoded music is kept in (in the user's cache folder); empty: "tmpsng"
  // beside the chart.
  std::string musicCachePath;
  std::string courseFilePath;  // the course file when one is played
  bool courseMode = false;
  std::string programDirectory;
  std::string appNameCp932;  // caption of some messages
};

enum MusicKind : uint16_t { kMusicWav = 0, kMusicOgg = 1, kMusicMp3 = 2 };

// Lifetime: one run. Music parts are renewed per stage; the heap, sounds and (on a retry) the
// music buffer survive a stage.
struct AudioState {
  WaveOut* waveOut = nullptr;  // owned by the run
  AudioHeap heap;
  SoundSet sounds;
  uint16_t warningFlag = 0;  // 1 a voice device failed, 2 the warning was shown

  // Music.
  uint16_t musicKind = kMusicWav;
  std::string musicPath;           // after the trailing control character was removed
  std::string decodedWavPath;      // MP3: the decoder's output
  bool streaming = false;          // Ogg with WavBufferSize >= 1
  PcmSound music;                  // the whole song (WAV, decoded Ogg or MP3, silence)
  bool musicBufferExists = false;  // the music buffer record array was taken
  WaveHandle musicDevice = 0;
  // The cache file the music buffer matches byte for byte, as it was written or read back
  // (empty when it may not): reading that file again would only copy the same bytes.
  std::string musicCacheMatch;
  MusicStream stream;  // streamed song or preview
  PcmSound preview;    // the select screen's WAV preview
  // A slowed practice play: the music as trimmed to its start (and cut after its loop), which
  // every speed is stretched from. Empty otherwise.
  std::vector<uint8_t> practiceSource;

  // The background decode: the Ogg song decoded whole, or the wait for the outside decoder
  // (MP3).
  std::atomic<bool> decodeEnded{false};
  std::atomic<int> decodeResult{0};
  bool decodePending = false;         // started; its result not taken yet
  std::vector<uint8_t> decodedBytes;  // written by the decode thread before decodeEnded
  PcmFormat decodedFormat;
  std::string decodedSongPath;  // the Ogg song the music buffer holds decoded, if any
  std::string decoderCommand;   // the outside decoder's command, for its message
  // Its thread, kept for the run. Declared after all a decode writes, so that it is destroyed
  // first: it waits for a decode still running before those go.
  DecodeWorker decoder;

  // The stream thread of play and the preview thread of the select screen.
  std::thread streamThread;
  std::thread previewThread;
  std::atomic<bool> previewStop{false};
  std::atomic<bool> stageLeaving{false};  // set when the stage or the program ends
};

}  // namespace kb
