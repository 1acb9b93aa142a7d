// korinbo --calibrate on the scripted platform: hits scripted after each click give the
// offset shown in the window and written to latency.ini with Enter; Esc and no hits write
// nothing.
#include "app/calibrate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_wave_out.h"
#include "platform/files.h"
#include "settings/latency.h"

namespace kb {
namespace {

constexpr int kF = 70;  // player 1's left Don (keyconf.ini's default)

std::string FreshFolder(const char* name) {
  const auto dir = std::filesystem::path(testing::TempDir()) /
                   (std::string("kb_calibrate_") + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The clicks sound from 2 s after the start (the lead-in), one every 500 ms.
void TapAfterClicks(FakePlatform& platform, const std::vector<int32_t>& lateBy) {
  for (int b = 0; b < kCalibrationBeats; ++b) {
    const int32_t late = lateBy[static_cast<size_t>(b) % lateBy.size()];
    platform.At(static_cast<uint32_t>(2000 + b * kCalibrationBeatMs + late),
                [&platform] { platform.TapKey(kF); });
  }
}

// Taps a drum key lateBy ms after each click the output actually plays (found in the mixed
// samples), keeping the output's clock with the platform's a millisecond at a time.
void TapAfterHeardClicks(FakePlatform& platform, FakeWaveOut& output, int32_t lateBy) {
  output.capture = true;
  auto scanned = std::make_shared<size_t>(0);
  auto quietFrames = std::make_shared<int>(1000);
  for (uint32_t t = 1; t < 16000; ++t) {
    platform.At(t, [&platform, &output, lateBy, scanned, quietFrames] {
      output.Advance(1);
      for (; *scanned + 1 < output.output.size(); *scanned += 2) {
        const bool loud = std::abs(output.output[*scanned]) > 2000;
        if (loud && *quietFrames > 2000) {
          const auto heardMs = static_cast<uint32_t>(*scanned / 2 * 1000 / 44100);
          platform.At(heardMs + lateBy, [&platform] { platform.TapKey(kF); });
        }
        *quietFrames = loud ? 0 : *quietFrames + 1;
      }
    });
  }
}

// After the last click (14.2 s from the start) the result waits for a key.
constexpr uint32_t kAfterTheSession = 15000;

// Pixels in exactly this colour (or, with `other`, in any other colour) on the 512-pixel-wide
// frame's rows [y0, y1).
int PixelsOf(const std::vector<uint32_t>& frame, uint32_t rgb, int y0 = 0, int y1 = 384,
             bool other = false) {
  const size_t from = std::min(frame.size(), static_cast<size_t>(y0) * 512);
  const size_t to = std::min(frame.size(), static_cast<size_t>(y1) * 512);
  return static_cast<int>(std::count_if(frame.begin() + from, frame.begin() + to, [&](uint32_t p) {
    return ((p & 0xFFFFFF) == rgb) != other;
  }));
}
// Ink on the calibration picture's background.
int InkIn(const std::vector<uint32_t>& frame, int y0, int y1) {
  return PixelsOf(frame, 0x2A2530, y0, y1, true);
}
constexpr uint32_t kCream = 0xFFF6E8, kGold = 0xFFC933;

LatencyOffsets ReadBack(const std::string& dir) {
  LatencyOffsets offsets;
  LoadLatency(dir, offsets);
  return offsets;
}

TEST(Calibrate, HitsAfterEachClickBecomeTheAudioOffset) {
  struct Case {
    const char* name;
    std::vector<int32_t> lateBy;
    bool withOutput;
  };
  const Case cases[] = {
      {"37 ms late, on the timer", {37}, false},
      {"37 ms late, on the clicks' output", {37}, true},
      {"scattered by 20 ms", {37, 17, 57, 27, 47}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshFolder("offset");
    FakePlatform platform;
    FakeWaveOut output(&platform);
    if (c.withOutput) {
      TapAfterHeardClicks(platform, output, c.lateBy[0]);
    } else {
      TapAfterClicks(platform, c.lateBy);
    }
    // Two wild presses, far from every click.
    platform.At(2000 + 10 * kCalibrationBeatMs + 250, [&] { platform.TapKey(kF); });
    platform.At(2000 + 15 * kCalibrationBeatMs - 240, [&] { platform.TapKey(kF); });
    // Halfway, the window shows the instruction, the beats and the offset so far.
    std::vector<uint32_t> during;
    platform.At(2000 + 12 * kCalibrationBeatMs + 200, [&] { during = platform.LastFrame(); });
    std::vector<uint32_t> result;
    platform.At(kAfterTheSession, [&] {
      result = platform.LastFrame();
      platform.TapKey(vk::Return);
    });
    ASSERT_EQ(RunCalibrate(platform, c.withOutput ? &output : nullptr, PortablePaths(dir)), 0);
    const int written = ReadBack(dir).AudioOffset;
    EXPECT_NEAR(written, 37, 1);
    EXPECT_TRUE(platform.messageBoxes.empty()) << "the result is in the window";
    EXPECT_GT(platform.framesPresented.load(), 100);  // the mark was shown all along
    EXPECT_TRUE(platform.windowDestroyed);
    // Rows that only words cover: the mark and the beat dots stay outside them.
    EXPECT_GT(InkIn(during, 25, 50), 500) << "the instruction";
    EXPECT_GT(InkIn(during, 312, 340), 300) << "the beats and hits counted";
    EXPECT_GT(InkIn(during, 236, 262), 300) << "the live offset";
    EXPECT_GT(PixelsOf(during, kGold, 236, 262), 5) << "the live offset in gold";
    EXPECT_GT(PixelsOf(result, kCream), 150) << "the result's words and keys";
    EXPECT_GT(PixelsOf(result, kGold), 100) << "the offset found";
  }
}

// Nothing is written without hits near the clicks, after Esc during the clicks (which leaves
// at once) or after Esc on the result; a window closed on the result writes nothing either.
TEST(Calibrate, NoHitsOrEscapeWriteNothing) {
  struct Case {
    const char* name;
    bool hits;
    uint32_t escapeAt;   // 0: never during the clicks
    int keyOnResult;     // tapped on the result; 0: the window is closed instead
  } cases[] = {
      {"no hits, Enter", false, 0, vk::Return},
      {"Esc during the clicks", true, 2000 + 8 * kCalibrationBeatMs, 0},
      {"Esc on the result", true, 0, vk::Escape},
      {"window closed on the result", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshFolder("nothing");
    ASSERT_TRUE(WriteFileAtomic(dir + "/latency.ini", "[latency]\r\nAudioOffset=12\r\n"));
    FakePlatform platform;
    if (c.hits) TapAfterClicks(platform, {40});
    if (c.escapeAt) platform.At(c.escapeAt, [&] { platform.TapKey(vk::Escape); });
    platform.At(kAfterTheSession, [&] {
      if (c.keyOnResult) {
        platform.TapKey(c.keyOnResult);
      } else {
        platform.PushEvent(WindowEvent{WindowEventKind::Destroy, 0, 0, false, {}});
      }
    });
    ASSERT_EQ(RunCalibrate(platform, nullptr, PortablePaths(dir)), 0);
    EXPECT_EQ(ReadBack(dir).AudioOffset, 12);
    EXPECT_TRUE(platform.messageBoxes.empty());
    // Esc leaves at once, long before the last click.
    if (c.escapeAt) {
      EXPECT_LT(platform.now.load(), 2000u + 10 * kCalibrationBeatMs);
    }
  }
}

}  // namespace
}  // namespace kb
