// The skin the build draws loads in every window mode, for one and two players, without a
// message and without any picture falling back to another.
#include <gtest/gtest.h>

#include <filesystem>

#include "skin/skin.h"
#include "skin_fixture.h"

namespace kb::test {
namespace {

namespace fs = std::filesystem;

// A copy of the program directory's pictures, so the settings files the load writes back
// land in the test's own folder.
class DefaultSkin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fs::path(::testing::TempDir()) / "kb_default_skin");
    fs::remove_all(*root_);
    fs::create_directories(*root_ / "img");
    for (const auto& e : fs::directory_iterator(fs::path(KB_PROGRAM_DIR) / "img")) {
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), *root_ / "img" / e.path().filename());
    }
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
  }
  static fs::path* root_;
};
fs::path* DefaultSkin::root_ = nullptr;

void ExpectOwnPixels(const Sprite& s, const char* name) {
  EXPECT_TRUE(s.pixels) << name;
  EXPECT_GT(s.width, 0) << name;
  EXPECT_GT(s.height, 0) << name;
}

TEST_F(DefaultSkin, LoadsInEveryWindowModeWithoutMessageOrFallback) {
  struct Mode {
    int windowmode, showscore;
  } modes[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  for (const Mode& mode : modes) {
    for (int players = 1; players <= 2; ++players) {
      for (int laneLeft : {0, 51}) {
        SCOPED_TRACE(::testing::Message()
                     << "Windowmode " << mode.windowmode << " Showscore " << mode.showscore
                     << " players " << players << " lane left " << laneLeft);
        FakePlatform platform;
        FontLibrary fonts;
        Options options;
        options.Windowmode = mode.windowmode;
        options.Showscore = mode.showscore;
        SkinInputs in;
        in.paths.programDirectory = root_->string();
        in.playerCount = players;
        in.gaugeChoice = {1, 0};
        FrameBuffer frame;
        Layout layout;
        LaneViewports lanes{};
        for (LaneViewport& lane : lanes) {
          lane.left = laneLeft;
          lane.width = 512 - laneLeft;
        }
        ImageSettings settings;
        Skin skin;
        ASSERT_EQ(LoadSkin(platform, fonts, options, in, {frame, layout, lanes, settings}, skin),
                  0);
        EXPECT_TRUE(platform.messageBoxes.empty());
        EXPECT_TRUE(skin.present.font && skin.present.judgement && skin.present.normaGauge);
        const SkinPictures& p = skin.pic;
        const bool full = mode.windowmode == 2;
        const std::pair<const Sprite*, const char*> own[] = {
            {&p.songSelectBg, "songselectbg"},
            {&p.notes, "notes"},
            {&p.marker, "marker"},
            {&p.bmNotes, "bmnotes"},
            {&p.bmLane, "bmlane"},
            {&p.bmExplosion, "bmexplosion"},
            {&p.font, "font"},
            {&p.comboNumber, "combonumber"},
            {&p.comboNumberL, "combonumber_l"},
            {&p.rollNumber, "rollnumber"},
            {&p.potatoBalloon, "potatoballoon"},
            {&p.potatoNumber, "potatonumber"},
            {&p.branchBalloon, "branchballoon"},
            {&p.comboBalloon, "comboballoon"},
            {&p.comboNumberBalloon, "combonumber_balloon"},
            {&p.judgement, "judgement"},
            {&p.normaGauge, "normagauge"},
            {&p.mTaiko, "mtaiko"},
            {&p.mTaikoFlashRed, "mtaikoflash_red"},
            {&p.mTaikoFlashBlue, "mtaikoflash_blue"},
            {&p.mTaikoFlower, "mtaikoflower"},
            {&p.explosionUpper, "explosion_upper"},
            {&p.explosionUpperGreat, "explosion_upper great"},
            {&p.explosionLower, "explosion_lower"},
            {&p.explosionSoul, "explosion_soul"},
            {&p.fire, "fire"},
            {&p.soul, "soul"},
            {&p.goGoSplash, "gogosplash"},
            {&p.courseSymbol[0], "coursesymbol"},
            {&p.playerChar[0], "playerchar_p1"},
            {&p.playerChar[1], "playerchar_p2"},
            {&p.playerCharBalloon[0], "playercharballoon_p1"},
            {&p.playerCharBalloon[1], "playercharballoon_p2"},
            {&p.playerCharPotato, "playercharpotato"},
            {&p.playerCharPotatoP1, "playercharpotato_p1"},
            {&p.playerCharPotatoP2, "playercharpotato_p2"},
            {&p.mob, "mob"},
            {&p.clearMark, "clearmark"},
            {&p.resultBgClear, "resultbg_clear"},
            {&p.resultBgFailure, "resultbg_failure"},
            {&p.resultBoard[0], "resultboard left"},
            {&p.resultBoard[1], "resultboard right"},
            {&p.resultMarkFullCombo, "resultmark_fullcombo"},
            {&p.resultMarkNewRecord, "resultmark_newrecord"},
            {&p.resultNumberL, "resultnumber_l"},
            {&p.resultNumber, "resultnumber"},
            {&p.resultGauge, "resultgauge"},
            {&p.resultMsg, "resultmsg"},
            {&skin.scrollFieldCache, "scroll-field cache"},
            {&skin.hitFlashCache, "hit-flash cache"},
            {&skin.background.goGoLayer, "bglayer_gogo"}};
        for (const auto& [sprite, name] : own) ExpectOwnPixels(*sprite, name);
        if (players == 2) ExpectOwnPixels(p.courseSymbol[1], "coursesymbol p2");
        // Fallbacks share the pixels they fall back to: none may here.
        EXPECT_NE(p.rollNumber.pixels, p.comboNumber.pixels);
        EXPECT_NE(p.potatoNumber.pixels, p.rollNumber.pixels);
        EXPECT_NE(p.resultNumber.pixels, p.font.pixels);
        EXPECT_NE(p.resultNumberL.pixels, p.fontM.pixels);
        EXPECT_EQ(skin.noteKindsPerRow, 15);
        EXPECT_EQ(skin.normaGaugeUnitCount, 8);
        EXPECT_EQ(skin.normaGaugeVariants, players);
        EXPECT_EQ(skin.drumVariants, players);
        EXPECT_EQ(p.explosionUpperGreat.width, p.explosionUpper.width);
        if (full) {
          ExpectOwnPixels(p.seNotes, "senotes");
          ExpectOwnPixels(p.hrSeNotes, "hr_senotes");
          ExpectOwnPixels(p.hrSongTitle, "hr_songtitle");
          ExpectOwnPixels(p.fontMScoreP1, "font_m P1");
          EXPECT_NE(p.fontM.pixels, p.font.pixels);
          EXPECT_EQ(p.fontM.width, 14);
          EXPECT_EQ(p.fontM.height, 20);
          EXPECT_GT(p.rollBalloon.width, 0);
          EXPECT_GT(p.burstBalloon.width, 0);
        }
        for (int b = 0; b < kBgCount; ++b) EXPECT_TRUE(skin.background.bg[b].pixels) << b;
        EXPECT_EQ(skin.background.stateCount[0], 4);
        for (int pl = 0; pl < players; ++pl)
          for (int k = 0; k < 3; ++k) EXPECT_TRUE(skin.branchLayers[pl][k].pixels) << pl << k;
        for (int k = 0; k < 5; ++k) EXPECT_TRUE(skin.dancers[k].pixels) << "dancer " << k + 1;
        EXPECT_EQ(skin.dancers[0].width, 48);
        EXPECT_EQ(skin.dancers[0].height, 72);
      }
    }
  }
}

}  // namespace
}  // namespace kb::test
