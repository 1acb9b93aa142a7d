#include "play/play_clock.h"

#include <algorithm>

namespace kb {

namespace {

int64_t MeasureTime(const std::vector<int32_t>& mst, size_t i) {
  return i < mst.size() ? mst[i] : 0;
}

// Cursors never pass measure count - 2, and measure counts are 16-bit.
int32_t CursorLimit(const std::vector<int32_t>& mst) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(mst.size()) - 2, 0, 65535));
}

// Notes a position that moved on; one that stood still too long hands the clock to the timer,
// which goes on from that position, so the clock never runs back.
bool PositionStalled(PlayClock& c, int64_t raw, uint32_t now) {
  if (raw > c.lastPositionMs) {
    c.lastPositionMs = raw;
    c.positionMovedAt = now;
    return false;
  }
  if (now - c.positionMovedAt < kPositionStallMs) return false;
  c.timerOnly = true;
  c.stageBaseTime = now - static_cast<uint32_t>(c.lastPositionMs);
  return true;
}

int32_t SilentSongLength(const PlayClock& c, const ClockAudio& audio) {
  return audio.fallbackLengthMs > 0 ? audio.fallbackLengthMs : c.musicLength;
}

// The music gives no moving position and the clock is past the song's length: the song is over.
bool SilentSongOver(const PlayClock& c, const ClockAudio& audio, double factor) {
  if (!c.musicStarted || c.musicFinished || !c.onTimer) return false;
  return factor * static_cast<double>(int64_t{c.chartTime} - MusicStartPoint(c)) >
         SilentSongLength(c, audio);
}

}  // namespace

int32_t PlayStartTimeFor(int32_t startMeasure, const std::vector<int32_t>& mst) {
  if (startMeasure < 0 || startMeasure >= static_cast<int32_t>(mst.size()))
    return static_cast<int32_t>(std::max<int64_t>(0, MeasureTime(mst, 0) - 2000));
  return std::max(0, mst[startMeasure]);
}

void PreparePlayClock(PlayClock& c, uint32_t now, double factor) {
  const int32_t k = MusicStartPoint(c);
  int64_t lead = static_cast<int64_t>((int64_t{std::max(k, 0)} - c.playStartTime + 2000) * factor);
  if (c.playStartMeasure >= 0) lead -= 2000;
  c.stageBaseTime = now + static_cast<uint32_t>(lead);
  c.chartTime = static_cast<int32_t>(now - c.stageBaseTime);
  c.musicStarted = 0;
  c.musicFinished = 0;
  c.position = {kTimeMs, 0};
  c.firstTick = 1;
  c.playPhase = 0;
  c.timerOnly = false;
  c.lastPositionMs = 0;
  c.positionMovedAt = now;
  c.onTimer = false;
}

void StartStreamingAtFirstTick(PlayClock& c, ClockAudio& audio) {
  if (!audio.streamed || !audio.startStreaming) return;
  int64_t v = c.playStartTime;
  if (c.playStartMeasure != -1) v -= int64_t{c.musicOffset} + c.timingAdjust;
  const int32_t length = audio.startStreaming(SaturateToClock(v));
  if (length >= 0) {
    c.musicLength = length;
  } else {
    // No stream behind the position: the clock follows the timer through the chart.
    c.timerOnly = true;
    c.musicLength = audio.fallbackLengthMs;
  }
}

void AdvancePlayClock(PlayClock& c, ClockAudio& audio, uint32_t now, double factor,
                      const std::vector<int32_t>& mst) {
  const int32_t k = MusicStartPoint(c);
  int64_t raw = 0;
  if (c.chartTime < k) {
    raw = static_cast<int32_t>(now - c.stageBaseTime);  // the pre-roll runs on the timer
  } else {
    if (!c.musicStarted) {
      c.playPhase = 1;
      c.musicStarted = 1;
      c.stageBaseTime = now;
      if (int64_t{c.playStartTime} + 1000 >= c.musicLength) {
        c.musicFinished = 1;
        if (audio.forgetAudioThread) audio.forgetAudioThread();
      } else if (!audio.streamed) {
        if (audio.waveOut && audio.musicBuffer)
          audio.waveOut->Write(audio.musicDevice, *audio.musicBuffer);
      }
      c.position.type = kTimeBytes;
      c.lastPositionMs = 0;
      c.positionMovedAt = now;
    }
    const WaveHandle device =
        audio.streamed ? (audio.streamDevice ? audio.streamDevice() : 0) : audio.musicDevice;
    bool useTimer = c.musicFinished || c.timerOnly || !audio.waveOut ||
                    audio.waveOut->GetPosition(device, c.position) != kWaveOk;
    const PcmFormat format = audio.format ? *audio.format : PcmFormat{};
    if (!useTimer) {
      const double value = static_cast<double>(c.position.value);
      switch (c.position.type) {
        case kTimeMs:
          raw = c.position.value;
          break;
        case kTimeBytes:
          useTimer = format.avgBytesPerSec == 0;
          if (!useTimer) raw = static_cast<int64_t>(value / format.avgBytesPerSec * 1000);
          break;
        case kTimeSamples:
          useTimer = format.samplesPerSec == 0;
          if (!useTimer) raw = static_cast<int64_t>(value / format.samplesPerSec * 1000);
          break;
        default:
          // A format the clock cannot read: the timer for the rest of the play.
          c.timerOnly = true;
          useTimer = true;
          break;
      }
    }
    if (!useTimer) useTimer = PositionStalled(c, raw, now);
    if (useTimer) raw = static_cast<int32_t>(now - c.stageBaseTime);
    c.onTimer = useTimer;
  }
  const int64_t base = c.playStartMeasure == -1 ? k : int64_t{c.playStartTime} + c.timingAdjust;
  c.chartTime = SaturateToClock(static_cast<int64_t>(raw / factor) + base);
  const int32_t limit = CursorLimit(mst);
  if (c.measureCursor < limit && c.chartTime >= MeasureTime(mst, c.measureCursor) + 1000)
    ++c.measureCursor;
  if (c.barCursor < limit && c.chartTime >= MeasureTime(mst, c.barCursor)) ++c.barCursor;
}

void RecomputeCursors(PlayClock& c, const std::vector<int32_t>& mst) {
  const int32_t limit = CursorLimit(mst);
  uint16_t m = 0, b = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(mst.size()); ++i) {
    if (c.chartTime >= int64_t{mst[i]} + 1000) m = static_cast<uint16_t>(std::min(i, limit));
    if (c.chartTime >= mst[i]) b = static_cast<uint16_t>(std::min(i, limit));
  }
  c.measureCursor = m;
  c.barCursor = b;
}

SongEndActions CheckSongEnd(PlayClock& c, ClockAudio& audio, uint32_t now, double factor,
                            const std::vector<int32_t>& mst, const SongEndInputs& in,
                            int16_t& courseSongIndex) {
  SongEndActions a;
  // A course with songs left goes on to the next one, whatever the result display.
  const bool courseGoesOn =
      in.courseMode && courseSongIndex < in.courseSongCount - 1 && in.failedAt == 0;
  if (SilentSongOver(c, audio, factor)) {
    if (audio.waveOut && audio.musicDevice) audio.waveOut->Reset(audio.musicDevice);
    if (audio.streamed && audio.stopStreaming) audio.stopStreaming();
    c.musicFinished = 1;
    // The result phases follow at once, as after a song that just played to its end.
    c.musicLength = std::min(c.musicLength, SilentSongLength(c, audio));
  }
  const bool failedLongAgo = in.failedAt != 0 && now - in.failedAt > 1000 * factor;
  if (c.musicFinished || failedLongAgo) {
    if (!c.musicFinished) {
      if (audio.waveOut && audio.musicDevice) audio.waveOut->Reset(audio.musicDevice);
      if (audio.streamed && audio.stopStreaming) audio.stopStreaming();
      // A reset reports nothing, so the music counts as finished here.
      c.musicFinished = 1;
      const int32_t last = mst.empty() ? 0 : mst.back();
      c.stageBaseTime = now - static_cast<uint32_t>(last) + 2000;
    }
    if (in.showResult == 0) a.quit = !courseGoesOn;
    // The records of a single chart, or of a course at its last song or failed, follow the
    // score from the song's end on, whatever the result display: with no result shown the
    // stage ends at once and would otherwise never keep them.
    a.settleRecords = !courseGoesOn;
  }
  if (c.playPhase == 1) {
    const bool nearEnd = factor * static_cast<double>(int64_t{c.chartTime} - MusicStartPoint(c)) >
                         c.musicLength - static_cast<int32_t>(450 * factor);
    const bool failed = in.failedAt != 0 && now - in.failedAt > 550 * factor;
    if (nearEnd || failed) {
      c.playPhase = 2;
      a.startResultWipe = in.showResult == 2;
    }
  }
  // Only the result screen waits for its wipe: without it the opening wipe's flag may still be
  // set, and a course would never reach its next song.
  if (c.playPhase == 2 && c.musicFinished && (!in.wipeOpening || in.showResult != 2)) {
    c.playPhase = 3;
    a.addPendingScores = true;
    if (in.showResult == 2 &&
        (!in.courseMode || courseSongIndex == in.courseSongCount - 1 || in.failedAt != 0)) {
      a.showResultScreen = true;
      courseSongIndex = in.courseSongCount;
    }
    if (courseGoesOn) {
      ++courseSongIndex;
      a.nextCourseSong = true;
    }
  }
  return a;
}

void RequestFrame(PlayClock& c, std::atomic<int16_t>& renderRequest) {
  if (renderRequest.load(std::memory_order_acquire) != kRenderIdle) return;
  c.snapshotChartTime.store(c.chartTime, std::memory_order_relaxed);
  c.snapshotMeasureCursor.store(c.measureCursor, std::memory_order_relaxed);
  int16_t idle = kRenderIdle;
  renderRequest.compare_exchange_strong(idle, kRenderRequested, std::memory_order_acq_rel);
}

void HoldFrames(std::atomic<int16_t>& renderRequest, const std::function<void()>& pause) {
  int16_t requested = kRenderRequested;
  renderRequest.compare_exchange_strong(requested, kRenderIdle, std::memory_order_acq_rel);
  while (renderRequest.load(std::memory_order_acquire) == kRenderDrawing) pause();
}

void StepStartMeasure(int32_t& sm, StartPointRepeat& r, const StartPointKeys& k, uint32_t now,
                      int32_t measureCount) {
  if (!k.pageUp && !k.pageDown && !k.home && !k.end) {
    r = {};
    return;
  }
  if (k.pageUp || k.pageDown) {
    if (r.steps == 0 || static_cast<int32_t>(now - r.nextStepAt) >= 0) {
      sm = k.pageUp ? std::min(sm + 1, measureCount - 1) : std::max(sm - 1, -1);
      ++r.steps;
      const uint32_t interval = r.steps == 1   ? 500
                                : r.steps > 64 ? 10
                                : r.steps > 32 ? 25
                                : r.steps > 8  ? 50
                                               : 100;
      r.nextStepAt = now + interval;
    }
    return;
  }
  if (r.steps == 0) sm = k.end ? measureCount - 1 : -1;
}

int32_t EaseStartPoint(double& preview, int32_t sm, const std::vector<int32_t>& mst,
                       int displayedFps, int32_t& startTime) {
  const double target =
      sm < 0 || sm >= static_cast<int32_t>(mst.size()) ? MeasureTime(mst, 0) - 2000.0 : mst[sm];
  const double fps = std::max(displayedFps, 1);
  if (target > preview) {
    preview = std::min(target, preview + (target - preview) * 10 / fps + 0.1);
  } else if (target < preview) {
    preview = std::max(target, preview - (preview - target) * 10 / fps - 0.1);
  }
  startTime = static_cast<int32_t>(std::max(target, 0.0));
  return static_cast<int32_t>(preview);
}

}  // namespace kb
