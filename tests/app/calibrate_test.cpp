// korinbo --calibrate on the scripted platform: hits scripted after each click give the
// offset written to latency.ini; Esc and no hits write nothing.
#include "app/calibrate.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
    ASSERT_EQ(RunCalibrate(platform, c.withOutput ? &output : nullptr, PortablePaths(dir)), 0);
    const int written = ReadBack(dir).AudioOffset;
    EXPECT_NEAR(written, 37, 1);
    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_NE(platform.messageBoxes[0].text.find("AudioOffset = " + std::to_string(written)),
              std::string::npos);
    EXPECT_GT(platform.framesPresented.load(), 100);  // the mark was shown all along
    EXPECT_TRUE(platform.windowDestroyed);
  }
}

TEST(Calibrate, NoHitsOrEscapeWriteNothing) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "no hits");
    const std::string dir = FreshFolder("nothing");
    ASSERT_TRUE(WriteFileAtomic(dir + "/latency.ini", "[latency]\r\nAudioOffset=12\r\n"));
    FakePlatform platform;
    if (escape) {
      TapAfterClicks(platform, {40});
      platform.At(2000 + 8 * kCalibrationBeatMs, [&] { platform.TapKey(vk::Escape); });
    }
    ASSERT_EQ(RunCalibrate(platform, nullptr, PortablePaths(dir)), 0);
    EXPECT_EQ(ReadBack(dir).AudioOffset, 12);
    EXPECT_EQ(platform.messageBoxes.size(), escape ? 0u : 1u);
    // Esc leaves at once, long before the last click.
    if (escape) {
      EXPECT_LT(platform.now.load(), 2000u + 10 * kCalibrationBeatMs);
    }
  }
}

}  // namespace
}  // namespace kb
