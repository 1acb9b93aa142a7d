// The stage's skin through the game services: loaded from the search folders, the stage
// abandoned without notes, composed again when mirror play changes, released at the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_services.h"
#include "app/game_state.h"
#include "platform/encoding.h"
#include "platform/fake/fake_platform.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

struct SkinStage {
  fs::path root;
  FakePlatform platform;
  std::unique_ptr<StageServices> services = CreateGameServices(platform);
  GameState game;

  explicit SkinStage(const std::string& tag, bool withDefaultSkin) {
    root = fs::path(::testing::TempDir()) / ("kb_services_skin_" + tag);
    fs::remove_all(root);
    fs::create_directories(root / "img");
    if (withDefaultSkin) {
      for (const auto& e : fs::directory_iterator(fs::path(KB_PROGRAM_DIR) / "img"))
        if (e.path().extension() == ".png")
          fs::copy_file(e.path(), root / "img" / e.path().filename());
    }
    game.settings.programDirectory = root.string();
    game.settings.options.Windowmode = 2;
    game.settings.options.Showscore = 1;
    game.window.frameHeight = 384;
    for (LaneViewport& lane : game.window.lanes) {
      lane.left = 51;
      lane.width = 461;
    }
    services->skin.InstallBlitters(game);
  }
  ~SkinStage() { fs::remove_all(root); }
};

TEST(GameServicesSkin, TheDefaultSkinLoadsAndIsReleasedAtTheEnd) {
  SkinStage s("default", true);
  s.services->skin.LoadSkin(s.game);
  EXPECT_EQ(s.game.stage.stageStatus, 0);
  EXPECT_TRUE(s.platform.messageBoxes.empty());
  EXPECT_FALSE(s.services->charts.MarkerImageMissing(s.game));
  EXPECT_TRUE(s.game.skin.images.scrollFieldCache.pixels);
  s.services->skin.ReleaseStageSkin(s.game);
  EXPECT_TRUE(s.game.skin.images.pic.font.pixels);
  EXPECT_FALSE(s.game.skin.images.pic.notes.pixels);
  s.services->skin.ReleaseSkin(s.game);
  EXPECT_FALSE(s.game.skin.images.pic.font.pixels);
}

TEST(GameServicesSkin, WithoutNotesTheStageIsAbandoned) {
  SkinStage s("empty", false);
  s.services->skin.LoadSkin(s.game);
  EXPECT_EQ(s.game.stage.stageStatus, -1);
  EXPECT_EQ(s.game.stage.exitStatus, 1) << "the program ends as a failure";
  ASSERT_EQ(s.platform.messageBoxes.size(), 1u);
  // The message names the picture and every folder it was looked for in.
  EXPECT_EQ(Cp932ToUtf8(s.platform.messageBoxes[0].text),
            "ノート画像がありません\nnotes.png / notes.bmp in " + s.root.string() + "/img/");
}

TEST(GameServicesSkin, MirrorPlayComposesTheFieldAgainMirrored) {
  SkinStage s("mirror", true);
  s.services->skin.LoadSkin(s.game);
  const Sprite before = s.game.skin.images.scrollFieldCache;
  const int w = before.width, h = before.height;
  const auto at = [](const Sprite& c, int x, int y) {
    return c.pixels[static_cast<size_t>(y) * c.header.header.biWidth + x];
  };
  s.game.stage.mirrorPlay = 1;
  s.services->play.PlayTick(s.game);
  const Sprite& after = s.game.skin.images.scrollFieldCache;
  ASSERT_NE(after.pixels, before.pixels);
  // The red flash (image 1) that faded from the left edge now fades from the right one.
  EXPECT_EQ(at(after, w - 1, h + h / 2) >> 24, at(before, 0, h + h / 2) >> 24);
  EXPECT_NE(at(after, 0, h + h / 2) >> 24, at(before, 0, h + h / 2) >> 24);
  // Once composed, further ticks keep it.
  s.services->play.PlayTick(s.game);
  EXPECT_EQ(s.game.skin.images.scrollFieldCache.pixels, after.pixels);
}

// The skin loaded on a thread of its own while the song list is scanned is the stage's first
// load when that asks for the same inputs: the same pictures and frame, its messages shown on
// the main thread only then. Other inputs, or a release in between, load again.
std::vector<uint32_t> PixelsOf(const Sprite& s) {
  if (!s.pixels) return {};
  return std::vector<uint32_t>(s.pixels.get(), s.pixels.get() + s.pixelCount);
}

TEST(GameServicesSkin, APreloadIsTheFirstLoadWhenMadeForTheSameInputs) {
  struct Case {
    const char* name;
    bool mirrorAfterPreload;  // mirror play asked for once the preload was made
    bool releasedBetween;
    bool taken;
  } cases[] = {
      {"same inputs", false, false, true},
      {"mirror play changed", true, false, false},
      {"released in between", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinStage loaded("loaded", true);
    loaded.game.stage.mirrorPlay = c.mirrorAfterPreload ? 1 : 0;
    loaded.services->skin.LoadSkin(loaded.game);
    SkinStage s("preload", true);
    s.services->skin.StartSkinPreload(s.game);
    s.services->skin.JoinSkinPreload(s.game);
    const std::shared_ptr<uint32_t[]> preloaded = s.game.skin.images.scrollFieldCache.pixels;
    ASSERT_TRUE(preloaded);
    if (c.mirrorAfterPreload) s.game.stage.mirrorPlay = 1;
    if (c.releasedBetween) s.services->skin.ReleaseStageSkin(s.game);
    s.services->skin.LoadSkin(s.game);
    EXPECT_EQ(s.game.skin.images.scrollFieldCache.pixels == preloaded, c.taken);
    EXPECT_EQ(PixelsOf(s.game.skin.images.scrollFieldCache),
              PixelsOf(loaded.game.skin.images.scrollFieldCache));
    EXPECT_EQ(PixelsOf(s.game.skin.images.pic.notes), PixelsOf(loaded.game.skin.images.pic.notes));
    EXPECT_EQ(s.game.skin.frame.height, loaded.game.skin.frame.height);
    EXPECT_EQ(s.game.skin.frame.section, loaded.game.skin.frame.section);
    EXPECT_EQ(s.game.skin.composedMirror, loaded.game.skin.composedMirror);
    EXPECT_EQ(s.game.stage.stageStatus, 0);
  }
}

TEST(GameServicesSkin, APreloadsMessagesWaitForTheStagesLoad) {
  SkinStage loaded("empty_loaded", false);
  loaded.services->skin.LoadSkin(loaded.game);
  ASSERT_EQ(loaded.platform.messageBoxes.size(), 1u);
  SkinStage s("empty_preload", false);
  s.services->skin.StartSkinPreload(s.game);
  s.services->skin.JoinSkinPreload(s.game);
  EXPECT_TRUE(s.platform.messageBoxes.empty()) << "nothing shown from the loading thread";
  EXPECT_EQ(s.game.stage.stageStatus, 0) << "the failure is the stage's load's";
  s.services->skin.LoadSkin(s.game);
  ASSERT_EQ(s.platform.messageBoxes.size(), 1u);
  // The same text, naming this stage's own folder.
  EXPECT_EQ(Cp932ToUtf8(s.platform.messageBoxes[0].text),
            "ノート画像がありません\nnotes.png / notes.bmp in " + s.root.string() + "/img/");
  EXPECT_EQ(s.game.stage.stageStatus, -1);
  EXPECT_EQ(s.game.stage.exitStatus, 1);
  // Taken once: a later load is a load of its own and says it again.
  s.services->skin.LoadSkin(s.game);
  EXPECT_EQ(s.platform.messageBoxes.size(), 2u);
}

}  // namespace
}  // namespace kb
