// latency.ini: the two offsets with their limits, and the file written back complete.
#include "settings/latency.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kb {
namespace {

class LatencyTest : public ProgramDirTest {};

TEST_F(LatencyTest, ValuesAreReadLimitedAndWrittenBackComplete) {
  struct Case {
    const char* file;  // nullptr: no file
    int audio, video;
  };
  const Case cases[] = {
      {nullptr, 0, 0},
      {"[latency]\r\nAudioOffset=37\r\nVideoOffset=-12\r\n", 37, -12},
      {"[latency]\r\nAudioOffset=301\r\nVideoOffset=-99999\r\n", 300, -300},
      {"[latency]\r\nAudioOffset=fast\r\nVideoOffset=\r\n", 0, 0},  // garbage, empty
      {"[LATENCY]\r\naudiooffset = 25ms\r\n", 25, 0},               // case, blanks, a missing key
      {"no section at all\r\nAudioOffset=40\r\n", 0, 0},
      {"\xff\xfe garbage \x81\x40\r\n[latency]\r\nVideoOffset=+8\r\n", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    std::remove((dir_ + "/latency.ini").c_str());
    if (c.file) Write("latency.ini", c.file);
    LatencyOffsets offsets;
    offsets.AudioOffset = 123;  // the read replaces whatever was there
    LoadLatency(dir_, offsets);
    EXPECT_EQ(offsets.AudioOffset, c.audio);
    EXPECT_EQ(offsets.VideoOffset, c.video);
    const std::string written = Read("latency.ini");
    const std::string head = "[latency]\r\nAudioOffset=" + std::to_string(c.audio) +
                             "\r\nVideoOffset=" + std::to_string(c.video) + "\r\n";
    EXPECT_TRUE(written.starts_with(head)) << written;
    // The rewritten file reads back the same values.
    LatencyOffsets again;
    LoadLatency(dir_, again);
    EXPECT_EQ(again.AudioOffset, c.audio);
    EXPECT_EQ(again.VideoOffset, c.video);
  }
}

TEST_F(LatencyTest, ALaterStartLeavesTheFileUntouched) {
  LatencyOffsets offsets;
  LoadLatency(dir_, offsets);
  const uint64_t replaces = AtomicReplaceCount();
  LoadLatency(dir_, offsets);
  EXPECT_EQ(AtomicReplaceCount(), replaces);
  offsets.AudioOffset = 12;
  ASSERT_TRUE(WriteLatency(dir_, offsets));
  EXPECT_EQ(AtomicReplaceCount(), replaces + 1) << "a changed value is written";
}

TEST_F(LatencyTest, ACalibrationWritesItsOffsetKeepingTheOther) {
  Write("latency.ini", "[latency]\r\nAudioOffset=5\r\nVideoOffset=20\r\n");
  LatencyOffsets offsets;
  LoadLatency(dir_, offsets);
  offsets.AudioOffset = 37;
  ASSERT_TRUE(WriteLatency(dir_, offsets));
  LatencyOffsets read;
  LoadLatency(dir_, read);
  EXPECT_EQ(read.AudioOffset, 37);
  EXPECT_EQ(read.VideoOffset, 20);
}

// HitErrorBar is a key of its own: a file without it reads 0 and gains it; its value is read as
// a switch; the offsets read the same beside it (as a reader that knows only them reads them).
TEST_F(LatencyTest, TheHitErrorBarSwitchIsAKeyOfItsOwn) {
  struct Case {
    const char* file;
    int bar;
  } cases[] = {
      {"[latency]\r\nAudioOffset=12\r\nVideoOffset=3\r\n", 0},
      {"[latency]\r\nAudioOffset=12\r\nVideoOffset=3\r\nHitErrorBar=1\r\n", 1},
      {"[latency]\r\nHitErrorBar=7\r\nAudioOffset=12\r\nVideoOffset=3\r\n", 1},
      {"[latency]\r\nAudioOffset=12\r\nHitErrorBar=off\r\nVideoOffset=3\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write("latency.ini", c.file);
    LatencyOffsets offsets;
    LoadLatency(dir_, offsets);
    EXPECT_EQ(offsets.AudioOffset, 12);
    EXPECT_EQ(offsets.VideoOffset, 3);
    EXPECT_EQ(offsets.HitErrorBar, c.bar);
    EXPECT_NE(Read("latency.ini").find("\r\nHitErrorBar=" + std::to_string(c.bar) + "\r\n"),
              std::string::npos);
  }
}

TEST_F(LatencyTest, AFolderThatCannotBeWrittenLeavesTheValues) {
  // A path below a regular file can't be written, not even by root.
  Write("plain", "x");
  LatencyOffsets offsets;
  LoadLatency(dir_ + "/plain", offsets);
  EXPECT_EQ(offsets.AudioOffset, 0);
  EXPECT_FALSE(WriteLatency(dir_ + "/plain", offsets));
}

}  // namespace
}  // namespace kb
