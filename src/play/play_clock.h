// The play clock: chartTime from the timer during the pre-roll and from the music device's
// position once the song runs; the measure cursors; the song's end and the result phases; the
// hand-over of a frame to the render thread. The tick calls these in order; the judgement and
// scoring parts of the tick sit between them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/wave_out.h"

namespace kb {

// Lifetime: one stage; PreparePlayClock starts each play.
struct PlayClock {
  int32_t chartTime = -2000;
  uint32_t stageBaseTime = 0;         // timer value at raw clock 0; 0 = not playing
  std::atomic<int> musicStarted{0};   // read by the stream thread
  std::atomic<int> musicFinished{0};  // set by the buffer-done event and the stream thread
  int32_t musicLength = 0;            // real ms
  int32_t musicOffset = 0;            // player 1's OFFSET:
  int32_t timingAdjust = 0;
  int32_t playStartMeasure = -1;
  int32_t playStartTime = 0;
  int16_t playPhase = 0;  // 0 not started, 1 running, 2 song over, 3 result settled
  WavePosition position{kTimeMs, 0};
  uint16_t measureCursor = 0;  // trails the current measure by a second
  uint16_t barCursor = 0;
  int firstTick = 0;
  bool timerOnly = false;  // the device gave no usable position: the timer decides
  // Whether the music is really heard: the last position read and when it last moved on, and
  // whether this tick's clock came from the timer once the music had started.
  int64_t lastPositionMs = 0;
  uint32_t positionMovedAt = 0;
  bool onTimer = false;
  // Copied for the renderer when a frame is requested.
  std::atomic<int32_t> snapshotChartTime{0};
  std::atomic<uint16_t> snapshotMeasureCursor{0};
};

// What the clock asks of the music. The stage fills it from the audio state.
struct ClockAudio {
  WaveOut* waveOut = nullptr;
  WaveHandle musicDevice = 0;         // whole song
  WaveHeader* musicBuffer = nullptr;  // whole song
  bool streamed = false;
  std::function<WaveHandle()> streamDevice;  // the stream's device once opened
  const PcmFormat* format = nullptr;         // what positions are converted with (read each tick)
  // Opens the stream at startMs (song time) and starts its thread; its length or -1.
  std::function<int32_t(int32_t startMs)> startStreaming;
  std::function<void()> stopStreaming;  // asks the stream to stop
  std::function<void()> forgetAudioThread;
  // The chart's length in real ms (the silent track's): what the clock runs on when the stream
  // does not open, and when the song is over at the latest once no music position moves.
  int32_t fallbackLengthMs = 0;
};

// A device position that stands still this long (real ms) while the music should be playing
// is an output that stopped: the clock goes on on the timer from where it stood.
constexpr uint32_t kPositionStallMs = 1000;

// Chart-clock sums are made in 64 bits and held at the ends of the 32-bit clock.
inline int32_t SaturateToClock(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

inline int32_t MusicStartPoint(const PlayClock& c) {
  return SaturateToClock(int64_t{c.musicOffset} + c.timingAdjust);
}

// playStartTime for a start measure (-1 = from the beginning).
int32_t PlayStartTimeFor(int32_t startMeasure, const std::vector<int32_t>& measureStartTimes);

// Play begins: the base time from the timer at this moment (now), the music not started, the
// first tick next.
void PreparePlayClock(PlayClock& clock, uint32_t now, double factor);

// The first play tick of a streamed song opens the stream.
void StartStreamingAtFirstTick(PlayClock& clock, ClockAudio& audio);

// The clock's part of a play tick: chartTime from the timer or the music position, the stream
// opened at the first tick, and the measure and bar cursors.
void AdvancePlayClock(PlayClock& clock, ClockAudio& audio, uint32_t now, double factor,
                      const std::vector<int32_t>& measureStartTimes);

// The ready screen: both cursors straight from chartTime.
void RecomputeCursors(PlayClock& clock, const std::vector<int32_t>& measureStartTimes);

struct SongEndInputs {
  uint32_t failedAt = 0;  // player 1's, 0 = not failed
  int showResult = 0;
  bool courseMode = false;
  int16_t courseSongCount = 0;
  bool wipeOpening = false;  // the wipe running is an opening one
};
// What the end of the song asks of the rest of the stage this tick.
struct SongEndActions {
  bool quit = false;              // quitRequested = 1
  bool settleRecords = false;     // clear the gogo state, then marks and best score; asked
                                  // on every tick from the song's end on, so the records
                                  // follow the score to its final value
  bool startResultWipe = false;   // wipe start = now, opening 0
  bool addPendingScores = false;  // every pending addition at once
  bool showResultScreen = false;  // wipe start = now, opening 1, judgement shown Great,
                                  // full-combo check; the course index was set to its count
  bool nextCourseSong = false;    // index advanced: nextStagePending 1, stageMode 2, course
                                  // score and combo take the current ones
};
// After the clock: whether the song is over (the music finished, or player 1 failed), and what
// follows — settling the records, the result wipe and screen, the next song of a course.
// courseSongIndex is updated in place. Music that gives no moving position (refused, not
// opened, stopped) ends with the chart: once the clock runs on the timer past
// audio.fallbackLengthMs (the music's own length when that is 0), the song is over whatever the
// device says.
SongEndActions CheckSongEnd(PlayClock& clock, ClockAudio& audio, uint32_t now, double factor,
                            const std::vector<int32_t>& measureStartTimes,
                            const SongEndInputs& inputs, int16_t& courseSongIndex);

// The word the main thread and the render thread hand frames over with.
enum RenderRequest : int16_t {
  kRenderStopped = 0,    // no render thread, or it is to stop
  kRenderIdle = 1,       // waiting for a request
  kRenderRequested = 2,  // a frame is asked for
  kRenderDrawing = 3,    // the renderer took the request and draws
};

// Where a stage stands.
enum StageStatus : int16_t {
  kStageLoadFailed = -1,  // the chart or the skin could not be loaded
  kStageDecoding = 0,     // the music is still being decoded
  kStageMusicReady = 1,   // the ready screen can start play
  kStagePlaying = 2,
};

// End of the tick: when the renderer is idle (1), the snapshot is stored and a frame asked (2).
void RequestFrame(PlayClock& clock, std::atomic<int16_t>& renderRequest);

// Before the main thread changes what frames are drawn from (the skin, the frame buffer): a
// request the renderer has not taken yet is withdrawn (2 -> 1), and a frame being drawn (3) is
// waited for, calling pause between looks. Afterwards the renderer touches nothing until the
// next request. Only the main thread asks for frames, so nothing can start in between.
void HoldFrames(std::atomic<int16_t>& renderRequest, const std::function<void()>& pause);

// The ready screen's start point.
struct StartPointKeys {
  bool pageUp = false, pageDown = false, home = false, end = false;
};
struct StartPointRepeat {
  uint32_t nextStepAt = 0;  // timer value of the next repeated step
  int steps = 0;            // steps since the keys were pressed
};
// Moves the start measure by the key repeat rules; measureCount bounds it.
void StepStartMeasure(int32_t& startMeasure, StartPointRepeat& repeat, const StartPointKeys& keys,
                      uint32_t now, int32_t measureCount);
// Eases the shown time toward the start point; returns the chart time to show. startTime is
// set to max(target, 0).
int32_t EaseStartPoint(double& previewTime, int32_t startMeasure,
                       const std::vector<int32_t>& measureStartTimes, int displayedFps,
                       int32_t& startTime);

}  // namespace kb
