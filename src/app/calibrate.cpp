#include "app/calibrate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/startup.h"
#include "play/play_clock.h"
#include "settings/latency.h"

namespace kb {
namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 384;
constexpr int kRate = 44100;
constexpr int32_t kTrailMs = 700;  // after the last click, for a late last hit
constexpr uint32_t kFrameMs = 16;

// The click track: a short bright tick on every beat, the first of each bar higher.
std::vector<uint8_t> ClickTrack() {
  const int32_t lengthMs = kCalibrationBeats * kCalibrationBeatMs + kTrailMs;
  std::vector<int16_t> samples(static_cast<size_t>(lengthMs) * kRate / 1000, 0);
  for (int b = 0; b < kCalibrationBeats; ++b) {
    const double pitch = b % 4 == 0 ? 2400.0 : 1800.0;
    const size_t start = static_cast<size_t>(b) * kCalibrationBeatMs * kRate / 1000;
    for (int i = 0; i < kRate * 40 / 1000 && start + i < samples.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double fadeIn = std::min(1.0, t / 0.001);  // no click of our own at the start
      const double envelope = fadeIn * std::exp(-t / 0.008);
      const double wave = 0.7 * std::sin(2 * M_PI * pitch * t) + 0.3 * std::sin(M_PI * pitch * t);
      samples[start + i] = static_cast<int16_t>(20000.0 * envelope * wave);
    }
  }
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
  }
  return bytes;
}

PcmFormat MonoFormat() {
  return {kWaveFormatPcm, 1, kRate, kRate * 2, 2, 16, 0};
}

uint32_t Blend(uint32_t under, uint32_t over, double alpha) {
  auto channel = [&](int shift) {
    const double a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(a + (b - a) * alpha)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// A disc (inner radius 0) or a ring, with a one-pixel soft edge.
void DrawRing(std::vector<uint32_t>& frame, double cx, double cy, double inner, double outer,
              uint32_t color, double opacity) {
  const int x0 = std::max(0, static_cast<int>(cx - outer - 1));
  const int x1 = std::min(kWidth - 1, static_cast<int>(cx + outer + 1));
  const int y0 = std::max(0, static_cast<int>(cy - outer - 1));
  const int y1 = std::min(kHeight - 1, static_cast<int>(cy + outer + 1));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      double cover = std::clamp(outer + 0.5 - d, 0.0, 1.0);
      if (inner > 0) cover = std::min(cover, std::clamp(d - inner + 0.5, 0.0, 1.0));
      if (cover <= 0) continue;
      uint32_t& p = frame[static_cast<size_t>(y) * kWidth + x];
      p = Blend(p, color, cover * opacity);
    }
  }
}

// The mark flashes on each click; the dots below count the beats (the first four are the
// warm-up, not counted); each hit lights a blue ring for a moment.
void DrawCalibrationFrame(std::vector<uint32_t>& frame, int32_t chartTime, int32_t lastPress) {
  std::fill(frame.begin(), frame.end(), 0x2A2530);
  const double cx = kWidth / 2.0, cy = 160;
  const int32_t sinceClick =
      chartTime < 0 ? -1 : chartTime - (chartTime / kCalibrationBeatMs) * kCalibrationBeatMs;
  const bool running = chartTime >= 0 && chartTime < kCalibrationBeats * kCalibrationBeatMs;
  if (running && sinceClick < 150) {
    DrawRing(frame, cx, cy, 0, 44, 0xE8412F, 1.0 - sinceClick / 150.0);
  }
  DrawRing(frame, cx, cy, 0, 20, 0x3A3346, 1.0);
  DrawRing(frame, cx, cy, 44, 48, 0xFFF6E8, 1.0);
  if (lastPress > -100000 && chartTime - lastPress < 120) {
    DrawRing(frame, cx, cy, 54, 58, 0x2F8FE8, 1.0 - (chartTime - lastPress) / 120.0);
  }
  const int beat = chartTime < 0 ? -1 : chartTime / kCalibrationBeatMs;
  for (int b = 0; b < kCalibrationBeats; ++b) {
    const double x = kWidth / 2.0 + (b - (kCalibrationBeats - 1) / 2.0) * 18;
    const uint32_t color = b < kCalibrationWarmUpBeats ? 0x8A8296 : 0xFFC933;
    DrawRing(frame, x, 300, 0, 5, b <= beat ? color : 0x3A3346, 1.0);
  }
}

bool PressedSince(const KeyFrame& keys, int key, bool& wasDown) {
  const bool down = keys.DownNow(key);
  const bool pressed = keys.WentDown(key) || (down && !wasDown);
  wasDown = down;
  return pressed;
}

// The chart times of the key's presses since the last look, each at its own moment as in play
// (the platform's key-down times taken back from the tick's clock); without those times, one
// press at the tick's time when the key went down since.
int TakePresses(const KeyFrame& keys, int key, const PlayClock& clock, uint32_t now, bool& wasDown,
                std::array<int32_t, 8>& out) {
  const bool pressed = PressedSince(keys, key, wasDown);
  if (!keys.timesKnown) {
    out[0] = clock.chartTime;
    return pressed ? 1 : 0;
  }
  const int n = keys.DownTimes(key);
  for (int i = 0; i < n; ++i) {
    const int64_t ago = std::max<int64_t>(0, static_cast<int32_t>(now - keys.downTimes[key][i]));
    out[i] = SaturateToClock(int64_t{clock.chartTime} - ago);
  }
  return n;
}

bool WindowClosed(Platform& platform) {
  WindowEvent event;
  bool closed = false;
  while (platform.PeekWindowEvent(event)) closed |= event.kind == WindowEventKind::Destroy;
  return closed;
}

}  // namespace

CalibrationRun RunCalibrationSession(Platform& platform, WaveOut* waveOut,
                                     const KeyAssignment& keys) {
  CalibrationRun run;
  const std::array<int, 8> drumKeys = {keys.L_KaP1, keys.L_DongP1, keys.R_DongP1, keys.R_KaP1,
                                       keys.L_KaP2, keys.L_DongP2, keys.R_DongP2, keys.R_KaP2};
  std::array<bool, 8> wasDown{};
  bool escapeDown = false;
  KeyFrame input;  // read once per turn of the loop
  std::vector<uint8_t> track = ClickTrack();
  const PcmFormat format = MonoFormat();
  WaveHeader header{track.data(), static_cast<uint32_t>(track.size())};
  WaveHandle device = 0;
  if (waveOut && (waveOut->Open(device, format, WaveNotify::None) != kWaveOk ||
                  waveOut->Prepare(device, header) != kWaveOk)) {
    if (device) waveOut->Close(device);
    device = 0;
  }
  // The play clock, as in play: the timer through the lead-in, then the clicks' position.
  PlayClock clock;
  clock.musicLength = kCalibrationBeats * kCalibrationBeatMs + kTrailMs;
  ClockAudio audio;
  audio.waveOut = device ? waveOut : nullptr;
  audio.musicDevice = device;
  audio.musicBuffer = device ? &header : nullptr;
  audio.format = &format;
  const std::vector<int32_t> measures = {0};
  PreparePlayClock(clock, platform.TimeGetTime(), 1.0);
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  uint32_t lastFrame = platform.TimeGetTime() - kFrameMs;
  int32_t lastPress = -100000;
  const int32_t end = (kCalibrationBeats - 1) * kCalibrationBeatMs + kTrailMs;
  while (clock.chartTime < end) {
    const uint32_t now = platform.TimeGetTime();
    AdvancePlayClock(clock, audio, now, 1.0, measures);
    platform.ReadKeyFrame(input);
    for (size_t k = 0; k < drumKeys.size(); ++k) {
      std::array<int32_t, 8> presses{};
      const int n = TakePresses(input, drumKeys[k], clock, now, wasDown[k], presses);
      for (int i = 0; i < n; ++i) run.pressTimes.push_back(presses[i]);
      if (n > 0) lastPress = clock.chartTime;
    }
    if (PressedSince(input, vk::Escape, escapeDown) || WindowClosed(platform)) {
      run.cancelled = true;
      break;
    }
    if (now - lastFrame >= kFrameMs) {
      DrawCalibrationFrame(frame, clock.chartTime, lastPress);
      platform.PresentFrame(frame.data(), kWidth, kHeight);
      lastFrame = now;
    }
    platform.Sleep(1);
  }
  if (device) {
    waveOut->Reset(device);
    waveOut->Unprepare(device, header);
    waveOut->Close(device);
  }
  if (!run.cancelled) run.result = ComputeCalibration(CalibrationClickTimes(), run.pressTimes);
  return run;
}

int RunCalibrate(Platform& platform, WaveOut* waveOut, const ProgramPaths& paths) {
  RunSettings settings;
  SetProgramPaths(settings, paths);
  LoadRunSettings(settings);
  LatencyOffsets offsets = settings.latency;
  WindowSpec spec;
  spec.clientWidth = kWidth;
  spec.clientHeight = kHeight;
  spec.titleCp932 = "Korinbo - calibration";
  if (!platform.CreateMainWindow(spec)) {
    std::fputs("the calibration window could not be opened (is a display available?)\n", stderr);
    return 1;
  }
  std::fputs("Hit any drum key on each click (24 clicks); Esc leaves without saving.\n", stderr);
  const CalibrationRun run = RunCalibrationSession(platform, waveOut, settings.keys);
  if (!run.cancelled) {
    if (run.result) {
      offsets.AudioOffset =
          std::clamp(run.result->offsetMs, -kLatencyOffsetLimit, kLatencyOffsetLimit);
      const bool written = WriteLatency(ConfigDirectory(settings), offsets);
      char text[160];
      std::snprintf(text, sizeof text, "AudioOffset = %d ms (%d hits)%s",
                    static_cast<int>(offsets.AudioOffset), run.result->countedHits,
                    written ? ", written to latency.ini" : "; latency.ini could not be written");
      platform.ShowMessageBox(text, "Korinbo");
    } else {
      platform.ShowMessageBox("No hit came near a click: latency.ini is left as it was.",
                              "Korinbo");
    }
  }
  platform.DestroyMainWindow();
  return 0;
}

}  // namespace kb
