#include "app/calibrate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/calibrate_view.h"
#include "app/pad_sync.h"
#include "app/startup.h"
#include "play/play_clock.h"
#include "settings/latency.h"

namespace kb {
namespace {

constexpr int kWidth = kCalibrationFrameWidth;
constexpr int kHeight = kCalibrationFrameHeight;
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
                                     const KeyAssignment& keys, const CalibrationFonts& fonts) {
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
  CalibrationShown shown;
  CalibrationScreen screen(fonts);
  const int32_t end = (kCalibrationBeats - 1) * kCalibrationBeatMs + kTrailMs;
  while (clock.chartTime < end) {
    const uint32_t now = platform.TimeGetTime();
    AdvancePlayClock(clock, audio, now, 1.0, measures);
    platform.ReadKeyFrame(input);
    for (size_t k = 0; k < drumKeys.size(); ++k) {
      std::array<int32_t, 8> presses{};
      const int n = TakePresses(input, drumKeys[k], clock, now, wasDown[k], presses);
      for (int i = 0; i < n; ++i) run.pressTimes.push_back(presses[i]);
      if (n > 0) shown.lastPress = clock.chartTime;
    }
    if (PressedSince(input, vk::Escape, escapeDown) || WindowClosed(platform)) {
      run.cancelled = true;
      break;
    }
    if (now - lastFrame >= kFrameMs) {
      shown.chartTime = clock.chartTime;
      shown.hits = static_cast<int>(run.pressTimes.size());
      shown.live = ComputeCalibration(CalibrationClickTimes(), run.pressTimes);
      screen.Draw(frame, shown);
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

namespace {

// The result stays up until Enter (save) or Esc (leave without saving); closing the window
// leaves too. True for Enter.
bool AskToSave(Platform& platform, const CalibrationFonts& fonts,
               const std::optional<CalibrationResult>& result) {
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  DrawCalibrationResult(frame, fonts, result);
  KeyFrame input;
  platform.ReadKeyFrame(input);
  // Keys still down from the session act only once they have been let go.
  bool enterDown = input.DownNow(vk::Return), escapeDown = input.DownNow(vk::Escape);
  for (uint32_t lastFrame = platform.TimeGetTime() - kFrameMs;;) {
    const uint32_t now = platform.TimeGetTime();
    platform.ReadKeyFrame(input);
    if (PressedSince(input, vk::Return, enterDown)) return true;
    if (PressedSince(input, vk::Escape, escapeDown) || WindowClosed(platform)) return false;
    if (now - lastFrame >= kFrameMs) {
      platform.PresentFrame(frame.data(), kWidth, kHeight);
      lastFrame = now;
    }
    platform.Sleep(1);
  }
}

}  // namespace

int RunCalibrate(Platform& platform, WaveOut* waveOut, const ProgramPaths& paths) {
  RunSettings settings;
  SetProgramPaths(settings, paths);
  LoadRunSettings(settings);
  SyncPads(settings, platform);  // a drum or a MIDI pad hits the clicks as well as a key
  LatencyOffsets offsets = settings.latency;
  // The game's own window size: the 512 x 384 picture scaled to WindowWidth.
  WindowSpec spec;
  spec.clientWidth = std::max(kWidth, settings.options.WindowWidth);
  spec.clientHeight = spec.clientWidth * kHeight / kWidth;
  spec.titleCp932 = "Korinbo - calibration";
  if (!platform.CreateMainWindow(spec)) {
    std::fputs("the calibration window could not be opened (is a display available?)\n", stderr);
    return 1;
  }
  FontLibrary fontLibrary;
  const CalibrationFonts fonts = MakeCalibrationFonts(fontLibrary, settings.options.SelectFontName);
  std::fputs("Hit any drum key on each click (24 clicks); Esc leaves without saving.\n", stderr);
  const CalibrationRun run = RunCalibrationSession(platform, waveOut, settings.keys, fonts);
  if (!run.cancelled && AskToSave(platform, fonts, run.result) && run.result) {
    offsets.AudioOffset =
        std::clamp(run.result->offsetMs, -kLatencyOffsetLimit, kLatencyOffsetLimit);
    const bool written = WriteLatency(ConfigDirectory(settings), offsets);
    char text[160];
    std::snprintf(text, sizeof text, "AudioOffset = %d ms (%d hits)%s",
                  static_cast<int>(offsets.AudioOffset), run.result->countedHits,
                  written ? ", written to latency.ini" : "; latency.ini could not be written");
    std::printf("%s\n", text);
    if (!written) platform.ShowMessageBox(text, "Korinbo");
  }
  platform.DestroyMainWindow();
  return 0;
}

}  // namespace kb
