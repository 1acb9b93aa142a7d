// The timing feedback's keys on the scripted platform: O on the result writes the suggested
// AudioOffset to latency.ini only on the key and only once, H on the ready screen switches the
// hit-error bar and remembers it; a file that cannot be written is said.
#include "app/timing_feedback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/fake/fake_platform.h"
#include "platform/files.h"
#include "settings/latency.h"

namespace kb {
namespace {

std::string FreshFolder(const char* name) {
  const auto dir = std::filesystem::path(testing::TempDir()) /
                   (std::string("kb_feedback_") + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A settled result of one player who hit 40 notes 20 ms late, with AudioOffset 5.
std::unique_ptr<GameState> LateResult(const std::string& folder) {
  auto game = std::make_unique<GameState>();
  game->settings.programDirectory = folder;
  game->settings.latency.AudioOffset = 5;
  game->settings.latency.VideoOffset = -7;
  game->settings.options.ShowResult = 2;
  game->stage.playerCount = 1;
  game->clock.playPhase = 3;
  game->clock.musicFinished = 1;
  for (int i = 0; i < 40; ++i) AddOffset(game->players[0].timing, i % 2 ? 15 : 25, 100);
  return game;
}

LatencyOffsets ReadBack(const std::string& folder) {
  LatencyOffsets read;
  read.AudioOffset = 999;
  LoadLatency(folder, read);
  return read;
}

TEST(OffsetOffer, OnlyTheKeyOnAShownResultWritesTheFileAndOnlyOnce) {
  const std::string folder = FreshFolder("offer");
  const std::string path = folder + "/latency.ini";
  FakePlatform platform;
  auto game = LateResult(folder);

  game->clock.playPhase = 2;  // the song is over but its result not yet settled
  OffsetOfferKey(*game, platform, true);
  OffsetOfferKey(*game, platform, false);
  game->clock.playPhase = 3;
  for (int turn = 0; turn < 5; ++turn) OffsetOfferKey(*game, platform, false);
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is written without the key";

  const uint64_t replaces = AtomicReplaceCount();
  OffsetOfferKey(*game, platform, true);
  EXPECT_EQ(AtomicReplaceCount(), replaces + 1) << "the file is replaced whole";
  EXPECT_TRUE(game->stage.offerTaken);
  EXPECT_EQ(game->stage.writtenAudioOffset, 25);
  // The running stage keeps its offset (the renderer still reads it); the next play takes it.
  EXPECT_EQ(game->settings.latency.AudioOffset, 5);
  const LatencyOffsets written = ReadBack(folder);
  EXPECT_EQ(written.AudioOffset, 25);
  EXPECT_EQ(written.VideoOffset, -7);

  // Held, released and pressed again: taken once per play.
  OffsetOfferKey(*game, platform, true);
  OffsetOfferKey(*game, platform, false);
  OffsetOfferKey(*game, platform, true);
  EXPECT_EQ(AtomicReplaceCount(), replaces + 1);
  ApplyTakenOffer(*game);
  EXPECT_EQ(game->settings.latency.AudioOffset, 25);
  EXPECT_FALSE(game->stage.offerTaken);
  EXPECT_TRUE(platform.messageBoxes.empty());
}

TEST(OffsetOffer, NoOfferNoWrite) {
  struct Case {
    const char* name;
    void (*change)(GameState&);
  } cases[] = {
      {"autoplay", [](GameState& g) { g.players[0].autoplay = 1; }},
      {"29 hits", [](GameState& g) { g.players[0].timing.hits = 29; }},
      {"no result shown", [](GameState& g) { g.settings.options.ShowResult = 0; }},
      {"on time", [](GameState& g) { g.players[0].timing.sum = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = FreshFolder("none");
    FakePlatform platform;
    auto game = LateResult(folder);
    c.change(*game);
    OffsetOfferKey(*game, platform, true);
    EXPECT_FALSE(game->stage.offerTaken);
    EXPECT_FALSE(std::filesystem::exists(folder + "/latency.ini"));
  }
}

// Player 2 played by hand, player 1 by autoplay: player 2's hits make the offer.
TEST(OffsetOffer, TheHandPlayedPlayersHitsMakeTheOffer) {
  const std::string folder = FreshFolder("second");
  FakePlatform platform;
  auto game = LateResult(folder);
  game->stage.playerCount = 2;
  game->players[0].autoplay = 1;
  for (int i = 0; i < 30; ++i) AddOffset(game->players[1].timing, -30, 100);
  OffsetOfferKey(*game, platform, true);
  EXPECT_EQ(ReadBack(folder).AudioOffset, -25);
}

TEST(OffsetOffer, AFileThatCannotBeWrittenIsSaidAndTheOffsetStays) {
  const std::string folder = FreshFolder("unwritable");
  ASSERT_TRUE(WriteFileAtomic(folder + "/plain", "x"));
  FakePlatform platform;
  auto game = LateResult(folder + "/plain");  // a folder below a file: never writable
  OffsetOfferKey(*game, platform, true);
  EXPECT_TRUE(game->stage.offerFailed);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_NE(platform.messageBoxes[0].text.find("latency.ini"), std::string::npos);
  ApplyTakenOffer(*game);
  EXPECT_EQ(game->settings.latency.AudioOffset, 5);
}

TEST(HitErrorBar, EachPressSwitchesItAndTheFileRemembersIt) {
  const std::string folder = FreshFolder("bar");
  FakePlatform platform;
  auto game = LateResult(folder);
  const bool turns[] = {true, true, false, false, true, false};
  const int expected[] = {1, 1, 1, 1, 0, 0};  // held counts once
  for (size_t i = 0; i < std::size(turns); ++i) {
    SCOPED_TRACE(i);
    HitErrorBarKey(*game, platform, turns[i]);
    EXPECT_EQ(game->settings.latency.HitErrorBar, expected[i]);
    EXPECT_EQ(ReadBack(folder).HitErrorBar, expected[i]);
  }
  EXPECT_EQ(ReadBack(folder).AudioOffset, 5) << "the offsets are kept";
  EXPECT_TRUE(platform.messageBoxes.empty());
}

}  // namespace
}  // namespace kb
