/*
 * Loads a whole skin from pictures and settings files written on the spot, then checks the return
 * code, the message boxes, sprite sizes and single pixels. A test builds a SkinRig, which already
 * holds a notes picture, changes files, inputs and options, and then calls Load, so everything the
 * load should see must be in place by then. Results are read back from the rig's skin, frame,
 * layout and lanes. Flat colours and simple ramps let one sampled pixel show which picture, player
 * or frame landed where. The tint test needs no rig and works on a bare sprite.
 */
#include "skin/skin_load.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "skin_fixture.h"

namespace kb::test {
namespace {

using ::testing::ElementsAre;

// First row of one image in the scroll field cache, which stacks players, then states, then eight
// images each. With one state and a height of 56, image 4 of player 0 starts at row 4 x 56 = 224,
// and that of player 1 at (8 + 4) x 56 = 672.
int FieldRow(const Skin& skin, int player, int state, int image, int height) {
  return ((player * skin.background.stateCount[0] + state) * 8 + image) * height;
}

TEST(LoadSkin, ANotesOnlySkinLoadsSilentlyWithTheBuiltInField) {
  SkinRig rig("notes_only");
  ASSERT_EQ(rig.Load(), 0);
  EXPECT_TRUE(rig.Messages().empty());
  EXPECT_FALSE(rig.skin.present.font);
  EXPECT_FALSE(rig.skin.present.judgement);
  EXPECT_FALSE(rig.skin.present.normaGauge);
  EXPECT_EQ(rig.skin.noteKindsPerRow, 10);
  EXPECT_EQ(rig.skin.pic.notes.width, 52);
  const Sprite& cache = rig.skin.scrollFieldCache;
  ASSERT_TRUE(cache.pixels);
  EXPECT_EQ(cache.width, 432);
  EXPECT_EQ(cache.height, 56);
  // A negative biHeight marks rows stored top-down. One player with one state has 8 images of 56
  // rows, while height stays that of one image.
  EXPECT_EQ(cache.header.header.biHeight, -8 * 56);
  // Image 0 is the opaque built-in grey over the whole lane, the frame under it black.
  for (int y : {0, 27, 55})
    for (int x : {0, 200, 431}) EXPECT_EQ(PixelAt(cache, x, y), 0xFF141414u) << x << "," << y;
  EXPECT_EQ(rig.frame.height, 384);
  for (uint32_t p : rig.frame.section) ASSERT_EQ(p, 0u);
}

TEST(LoadSkin, MissingNotesAbandonTheStageWithTheMessage) {
  SkinRig rig("no_notes");
  // The rig wrote this picture itself, so it has to be taken away again to get the failing case.
  rig.Remove("notes");
  EXPECT_EQ(rig.Load(), -1);
  // The message names the picture and the folders it was looked for in, in search order.
  EXPECT_THAT(rig.Messages(),
              ElementsAre("ノート画像がありません\nnotes.png / notes.bmp in " +
                          rig.folders.Path("song/img/") + ", " + rig.folders.Path("prog/img/")));
}

// The picture is 100 x 40. Five frames give cells of 100 / 5 = 20 by 40 / 4 = 10 and no great
// copy. A count of zero or less leaves width and height at the full picture and adds a copy tinted
// with ExplosionColorGreat.
TEST(LoadSkin, ExplosionFramesZeroKeepsTheStripWholeWithAGreatCopy) {
  struct Case {
    int frames;
    int width, height;
    bool greatCopy;
  } cases[] = {{0, 100, 40, true}, {5, 20, 10, false}, {-3, 100, 40, true}};
  for (const Case& c : cases) {
    SkinRig rig("explosion");
    rig.Picture("explosion_upper", 100, 40, Solid(0xFF808080));
    rig.ImageSettingsFile("ExplosionFrames=" + std::to_string(c.frames) +
                          "\r\nExplosionColorGreat=1.0,0.5,0.25\r\n");
    ASSERT_EQ(rig.Load(), 0);
    const SkinPictures& p = rig.skin.pic;
    EXPECT_EQ(p.explosionUpper.width, c.width) << c.frames;
    EXPECT_EQ(p.explosionUpper.height, c.height) << c.frames;
    // Cutting changes width and height alone; the stored rows keep the picture's full 100 pixels.
    EXPECT_EQ(p.explosionUpper.header.header.biWidth, 100) << c.frames;
    ASSERT_EQ(static_cast<bool>(p.explosionUpperGreat.pixels), c.greatCopy) << c.frames;
    if (c.greatCopy) {
      // 0x80 is 128, and 128 x (1.0, 0.5, 0.25) gives 128, 64, 32, which is 0x80, 0x40, 0x20.
      EXPECT_EQ(PixelAt(p.explosionUpperGreat, 3, 3), 0xFF804020u);
    }
  }
}

TEST(SkinTint, ChannelsAreTruncatedAndClampedAndClearPixelsUntouched) {
  Sprite s = MakeSprite(3, 1);
  s.pixels[0] = 0xFFC86432;  // 200, 100, 50
  s.pixels[1] = 0x00C86432;
  s.pixels[2] = 0x80010101;
  skin::Tint(s, Colour{2.0, 0.5, -1.0});
  EXPECT_EQ(s.pixels[0], 0xFFFF3200u);
  EXPECT_EQ(s.pixels[1], 0x00C86432u);
  EXPECT_EQ(s.pixels[2], 0x80020000u);
}

TEST(LoadSkin, AResultBoardSplitsIntoTwoHalves) {
  SkinRig rig("resultboard");
  rig.Picture("resultboard", 400, 100,
              [](int x, int) { return x < 200 ? 0xFF0000FFu : 0xFFFF0000u; });
  ASSERT_EQ(rig.Load(), 0);
  for (int i = 0; i < 2; ++i) {
    const Sprite& b = rig.skin.pic.resultBoard[i];
    EXPECT_EQ(b.width, 200);
    EXPECT_EQ(b.height, 100);
    // The last column of each half: 199 of the picture for the first board and 399 for the second.
    // A split one pixel off would show the other colour or miss the edge.
    EXPECT_EQ(PixelAt(b, 199, 99), i == 0 ? 0xFF0000FFu : 0xFFFF0000u);
  }
}

TEST(LoadSkin, ResultBoardsOfTwoSizesDropTheSecond) {
  SkinRig rig("resultboard_pair");
  rig.Picture("resultboard_p1", 200, 100, Solid(0xFF112233));
  rig.Picture("resultboard_p2", 210, 100, Solid(0xFF112233));
  ASSERT_EQ(rig.Load(), 0);
  EXPECT_THAT(rig.Messages(),
              ElementsAre("resultboard_p2のサイズはresultboard_p1と同じにしてください"));
  EXPECT_FALSE(rig.skin.pic.resultBoard[1].pixels);
  // The width outlives the dropped pixels, so whether a board is there has to be asked of pixels,
  // not of width.
  EXPECT_EQ(rig.skin.pic.resultBoard[1].width, 210);
}

// Two players' gauges are stacked in one sprite when their sizes match. At 380 against 384 the
// second is left out and one variant remains. A gauge choice of 1 takes normagauge_hard for the
// first player, hence the green upper half in the last case.
TEST(LoadSkin, TheNormaGaugeHasTwoVariantsOnlyForEqualSizes) {
  struct Case {
    int p2Width;
    int gaugeChoiceP1;
    int variants;
    uint32_t upperColour;
  } cases[] = {{384, 0, 2, 0xFF0000FF}, {380, 0, 1, 0xFF0000FF}, {384, 1, 2, 0xFF00FF00}};
  for (const Case& c : cases) {
    SkinRig rig("gauge");
    rig.inputs.playerCount = 2;
    rig.inputs.gaugeChoice[0] = c.gaugeChoiceP1;
    rig.Picture("normagauge", 384, 40, Solid(0xFF0000FF));
    rig.Picture("normagauge_hard", 384, 40, Solid(0xFF00FF00));
    rig.Picture("normagauge_p2", c.p2Width, 40, Solid(0xFFFF0000));
    ASSERT_EQ(rig.Load(), 0);
    const Sprite& g = rig.skin.pic.normaGauge;
    EXPECT_EQ(rig.skin.normaGaugeVariants, c.variants) << c.p2Width;
    EXPECT_EQ(g.height, 10);
    // 384 / 96 = 4 units. The height of 10 above is a quarter of the picture's 40 rows.
    EXPECT_EQ(rig.skin.normaGaugeUnitCount, 384 / (6 * 16));
    EXPECT_EQ(PixelAt(g, 0, 0), c.upperColour);
    if (c.variants == 2) {
      // Row 40 is the first row below the first player's full picture, where the second player's
      // begins.
      EXPECT_EQ(PixelAt(g, 0, 40), 0xFFFF0000u);
    }
    EXPECT_TRUE(rig.skin.present.normaGauge);
  }
}

TEST(LoadSkin, TheComboBalloonPairTakesTheSmallerPicturesSize) {
  SkinRig rig("comboballoon");
  rig.inputs.playerCount = 2;
  rig.Picture("comboballoon_p1", 100, 50, Solid(0xFF0000FF));
  rig.Picture("comboballoon_p2", 90, 50, Solid(0xFFFF0000));
  ASSERT_EQ(rig.Load(), 0);
  const Sprite& b = rig.skin.pic.comboBalloon;
  EXPECT_EQ(b.width, 90);
  EXPECT_EQ(b.height, 50);
  // Both are cut to 90 x 50 and stacked, so rows 0 to 49 are the first player's and rows 50 to 99
  // the second's. The two samples sit on either side of that seam, in the last column that is
  // left.
  EXPECT_EQ(PixelAt(b, 89, 49), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(b, 89, 50), 0xFFFF0000u);
}

TEST(LoadSkin, AFirstPlayerComboNumberBalloonAloneLeavesTheLowerHalfClear) {
  SkinRig rig("combonumber_balloon");
  rig.Picture("combonumber_balloon_p1", 200, 30, Solid(0xFF00FF00));
  ASSERT_EQ(rig.Load(), 0);
  const Sprite& b = rig.skin.pic.comboNumberBalloon;
  // The 200 pixels hold ten digits of 20. Row 35 below lies in the second player's half, which
  // starts at row 30 and must be cleared rather than left undefined.
  EXPECT_EQ(b.width, 20);
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(b, 5, 35), 0u);
}

// With no balloon digits of its own, the load makes both halves from the plain combo digits, each
// with its own tint. The second half starts at row 20, the height of the source picture.
TEST(LoadSkin, TheComboNumberBalloonFallsBackToTintedComboDigits) {
  SkinRig rig("combonumber_tint");
  rig.Picture("combonumber", 100, 20, Solid(0xFF646464));
  ASSERT_EQ(rig.Load(), 0);
  const Sprite& b = rig.skin.pic.comboNumberBalloon;
  EXPECT_EQ(b.width, 10);
  EXPECT_EQ(PixelAt(b, 0, 0), 0xFFC87864u);   // 100 x (2.0, 1.2, 1.0)
  EXPECT_EQ(PixelAt(b, 0, 20), 0xFF6478C8u);  // 100 x (1.0, 1.2, 2.0)
}

TEST(LoadSkin, APotatoBalloonMissingIsTheRollBalloon) {
  SkinRig rig("potato");
  rig.Picture("rollballoon", 60, 40, Solid(0xFF123456));
  ASSERT_EQ(rig.Load(), 0);
  EXPECT_EQ(rig.skin.pic.potatoBalloon.width, 60);
  EXPECT_EQ(PixelAt(rig.skin.pic.potatoBalloon, 1, 1), 0xFF123456u);
}

// A count of zero or less must not be used as a divisor or multiplier; it counts as one, so each
// width or height checked here stays that of an uncut frame. The dancer is still divided in
// height, 30 / 3 = 10, because its three rows do not depend on the frame count.
TEST(LoadSkin, FrameCountsOfZeroOrLessCutAsOneFrame) {
  SkinRig rig("frames");
  rig.ImageSettingsFile(
      "NoteFrames=0\r\nFireFrames=-2\r\nGoGoSplashFrames=0\r\nMobFrames=-1\r\n"
      "DancerFrames=0\r\nSoulFrames=-1\r\n");
  rig.Picture("fire", 80, 20, Solid(0xFFFFFFFF));
  rig.Picture("soul", 80, 20, Solid(0xFFFFFFFF));
  rig.Picture("gogosplash", 80, 20, Solid(0xFFFFFFFF));
  rig.Picture("mob", 80, 20, Solid(0xFFFFFFFF));
  rig.Picture("dancer", 90, 30, Solid(0xFFFFFFFF));
  ASSERT_EQ(rig.Load(), 0);
  const SkinPictures& p = rig.skin.pic;
  EXPECT_EQ(p.notes.height, 52);
  EXPECT_EQ(p.fire.width, 80);
  EXPECT_EQ(p.soul.width, 80);
  EXPECT_EQ(p.goGoSplash.width, 80);
  EXPECT_EQ(p.mob.height, 20);
  EXPECT_EQ(rig.skin.dancers[0].width, 90);
  EXPECT_EQ(rig.skin.dancers[0].height, 10);
}

TEST(LoadSkin, DancersComeFromStripsFoldersOrNowhere) {
  {
    SkinRig rig("dancer_off");
    rig.Picture("dancer", 80, 30, Solid(0xFFFFFFFF));
    // The song folder is searched before the program folder. A plain file with the name of the
    // dancer folder turns all dancers off, even though dancer.png is there to be found.
    rig.folders.Write("song/img/dancer", "");  // a plain file in the first folder
    ASSERT_EQ(rig.Load(), 0);
    for (const Sprite& d : rig.skin.dancers) EXPECT_FALSE(d.pixels);
  }
  {
    SkinRig rig("dancer_strip");
    rig.ImageSettingsFile("DancerFrames=4\r\n");
    // A numbered strip wins for its own dancer, here the second, and dancer.png serves the others.
    // With four frames their widths are 80 / 4 = 20 and 40 / 4 = 10.
    rig.Picture("dancer_2", 80, 30, Solid(0xFF00FF00));
    rig.Picture("dancer", 40, 30, Solid(0xFFFF0000));
    ASSERT_EQ(rig.Load(), 0);
    EXPECT_EQ(rig.skin.dancers[0].width, 10);
    EXPECT_EQ(rig.skin.dancers[1].width, 20);
    EXPECT_EQ(PixelAt(rig.skin.dancers[1], 79, 29), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(rig.skin.dancers[4], 39, 29), 0xFFFF0000u);
  }
  {
    SkinRig rig("dancer_folder");
    rig.ImageSettingsFile("DancerFrames=2\r\n");
    // The letter picks the row and the last digit the frame. With 10 x 12 cells, 1n1 lands at (0,
    // 0), 1a2 at (10, 12) and 1d1 at (0, 24). The stored picture is two frames, 20 pixels, wide.
    rig.Picture("dancer/dancer_1n1", 10, 12, Solid(0xFF0000FF));
    rig.Picture("dancer/dancer_1a2", 10, 12, Solid(0xFF00FF00));
    rig.Picture("dancer/dancer_1d1", 6, 12, Solid(0xFFFF0000));  // narrower: left clear
    ASSERT_EQ(rig.Load(), 0);
    const Sprite& d = rig.skin.dancers[0];
    EXPECT_EQ(d.width, 10);
    EXPECT_EQ(d.height, 12);
    EXPECT_EQ(d.header.header.biWidth, 20);
    EXPECT_EQ(PixelAt(d, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(d, 15, 12), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(d, 2, 24), 0u);
    // Dancers 2 to 5 are found nowhere: left out, no room of undefined pixels.
    for (int k = 1; k < 5; ++k) EXPECT_FALSE(rig.skin.dancers[k].pixels);
  }
}

// Once bg is dropped the variants have no size to match, so they are refused as well, each with
// its own message, although they are 512 wide. The load itself still succeeds, with a single
// state.
TEST(LoadSkin, ABackgroundNot512WideIsDroppedAndItsVariantsFailToo) {
  SkinRig rig("bg511");
  rig.Picture("bg", 511, 384, Solid(0xFF102030));
  rig.Picture("bg_clear", 512, 384, Solid(0xFF102030));
  rig.Picture("bg_miss", 512, 384, Solid(0xFF102030));
  ASSERT_EQ(rig.Load(), 0);
  EXPECT_THAT(rig.Messages(), ElementsAre("背景画像の横幅は512ピクセルにしてください",
                                          "bg_clearの画像サイズはbgと同じにしてください",
                                          "bg_missの画像サイズはbgと同じにしてください"));
  EXPECT_EQ(rig.skin.background.stateCount[0], 1);
}

// A background file that cannot be read is named in one message; its variants, which have
// nothing to match, say nothing. A missing background still fails its variants by size.
TEST(LoadSkin, ABrokenBackgroundIsNamedAndItsVariantsSayNothing) {
  for (const bool broken : {true, false}) {
    SCOPED_TRACE(broken ? "broken bg" : "no bg");
    SkinRig rig(broken ? "bg_broken" : "bg_none");
    // The signature is that of a PNG but no picture follows, so the file is found and then fails
    // to decode, unlike a file that is missing.
    if (broken) rig.folders.Write("prog/img/bg.png", "\x89PNG\r\n\x1a\n not a picture");
    rig.Picture("bg_clear", 512, 384, Solid(0xFF102030));
    rig.Picture("bg_miss", 512, 384, Solid(0xFF102030));
    ASSERT_EQ(rig.Load(), 0);
    if (broken) {
      EXPECT_THAT(rig.Messages(), ElementsAre("画像ファイルを読み込めません"));
      EXPECT_EQ(rig.platform.messageBoxes.at(0).caption, rig.folders.Path("prog/img/bg.png"));
    } else {
      EXPECT_THAT(rig.Messages(), ElementsAre("bg_clearの画像サイズはbgと同じにしてください",
                                              "bg_missの画像サイズはbgと同じにしてください"));
    }
    EXPECT_EQ(rig.skin.background.stateCount[0], 1);
  }
}

// A state exists up to the highest background present: bg_hot makes three states even without
// bg_clear, while bg_miss adds one more at the end. The missing picture is filled in by
// BackgroundForState, so callers can step through the states without gaps.
TEST(LoadSkin, TheStateCountFollowsTheBackgroundsThatExist) {
  struct Case {
    std::vector<std::string> pictures;
    int count;
    int lastState;  // stored picture the last state shows
  } cases[] = {{{"bg"}, 1, kBg},
               {{"bg", "bg_miss"}, 2, kBgMiss},
               {{"bg", "bg_clear", "bg_hot"}, 3, kBgHot},
               {{"bg", "bg_clear", "bg_hot", "bg_miss"}, 4, kBgMiss},
               {{"bg", "bg_hot"}, 3, kBgHot}};
  for (const Case& c : cases) {
    SkinRig rig("states");
    for (const std::string& name : c.pictures) rig.Picture(name, 512, 384, Solid(0xFF404040));
    ASSERT_EQ(rig.Load(), 0);
    const BackgroundSet& set = rig.skin.background;
    EXPECT_EQ(set.stateCount[0], c.count) << c.pictures.size();
    EXPECT_EQ(set.stateCount[1], c.count);
    EXPECT_EQ(skin::BackgroundForState(set, c.count - 1), c.lastState) << c.pictures.size();
    EXPECT_EQ(rig.skin.scrollFieldCache.header.header.biHeight, -c.count * 8 * 56);
  }
  // bg_hot without bg_clear: state 1 shows the plain background.
  SkinRig rig("states_hot");
  rig.Picture("bg", 512, 384, Solid(0xFF404040));
  rig.Picture("bg_hot", 512, 384, Solid(0xFF404040));
  ASSERT_EQ(rig.Load(), 0);
  EXPECT_EQ(skin::BackgroundForState(rig.skin.background, 1), kBg);
}

// The field set at row 150 moves to row 56 of an 80-row strip, so the cut begins at row 150 - 56 =
// 94 and ends at row 173. Since red equals the source row, each sample tells directly which row
// was copied.
TEST(LoadSkin, StripModeCutsEachBackgroundToABandAroundTheField) {
  SkinRig rig("strip");
  rig.options.Windowmode = 1;
  rig.options.Showscore = 1;
  // Row y of the picture has red y.
  rig.Picture("bg", 512, 384, [](int, int y) { return 0xFF000000u | (std::min(y, 255) << 16); });
  // A fully clear layer gives the background its go-go half without changing a colour, which makes
  // the stored height 2 x 80 = 160.
  rig.Picture("bglayer_gogo", 512, 384, Solid(0x00000000));
  rig.LayoutFile("[SingleLayout]\r\nScrollFieldY=150\r\n");
  ASSERT_EQ(rig.Load(), 0);
  EXPECT_EQ(rig.frame.height, 80);
  EXPECT_EQ(rig.layout.play.player[0].scrollFieldY, 56);
  EXPECT_EQ(rig.lanes[0].top, 56 - 24);
  const BackgroundSet& set = rig.skin.background;
  EXPECT_EQ(set.height, 80);
  EXPECT_EQ(set.bg[kBg].header.header.biHeight, -160);
  EXPECT_EQ(Red(PixelAt(set.bg[kBg], 0, 0)), 150 - 56);
  EXPECT_EQ(Red(PixelAt(set.bg[kBg], 0, 79)), 150 - 56 + 79);
  EXPECT_EQ(Red(PixelAt(set.bg[kBg], 0, 80)), 150 - 56);  // the go-go half, same cut
  // The band is shown whole in the 80-row frame.
  EXPECT_EQ(Red(rig.frame.section[10 * 512]), 150 - 56 + 10);
}

TEST(LoadSkin, TheBuiltInFlashesFadeFromTheLanesLeftEdge) {
  SkinRig rig("builtin");
  ASSERT_EQ(rig.Load(), 0);
  const Sprite& cache = rig.skin.scrollFieldCache;
  const int red = FieldRow(rig.skin, 0, 0, 1, 56);
  EXPECT_EQ(PixelAt(cache, 0, red + 10), 0xFFFA1414u);
  // Alpha carries the coverage: nothing of the flash is left 255 pixels in.
  EXPECT_EQ(PixelAt(cache, 255, red + 10), 0x00141414u);
  EXPECT_EQ(PixelAt(cache, 300, red + 10), 0x00141414u);
  // Coverage falls by one per column, from 255 at the left edge. At column 128 it is 127 / 255,
  // which puts red near 134, between the grey's 20 and the flash's 250.
  const uint32_t mid = PixelAt(cache, 128, red + 10);
  EXPECT_GT(Red(mid), 20);
  EXPECT_LT(Red(mid), 250);
  // The go-go image is the purple fade; its flashes go over it at half strength.
  const int goGo = FieldRow(rig.skin, 0, 0, 4, 56);
  EXPECT_EQ(PixelAt(cache, 0, goGo), 0xFF963296u);
  const int goGoRed = FieldRow(rig.skin, 0, 0, 5, 56);
  // Halfway between the purple (150, 50, 150) and the red (250, 20, 20) is (200, 35, 85), or
  // 0xC82355, and the alpha is halved to 0x7F.
  EXPECT_EQ(PixelAt(cache, 0, goGoRed), 0x7FC82355u);
}

TEST(LoadSkin, WhenMirroredTheBuiltInRedFlashFadesFromTheRightEdge) {
  SkinRig rig("mirror");
  rig.inputs.mirrorPlay = 1;
  rig.Picture("sfieldflash_hit", 40, 56, Solid(0x00000000));
  ASSERT_EQ(rig.Load(), 0);
  const Sprite& cache = rig.skin.scrollFieldCache;
  const int red = FieldRow(rig.skin, 0, 0, 1, 56);
  EXPECT_EQ(PixelAt(cache, 431, red), 0xFFFA1414u);
  // The fade now runs from column 431 down to 176, where nothing of the flash is left; column 0
  // lies beyond it.
  EXPECT_EQ(PixelAt(cache, 431 - 255, red), 0x00141414u);
  EXPECT_EQ(PixelAt(cache, 0, red), 0x00141414u);
}

TEST(LoadSkin, TheHitFlashCacheIsBuiltOverTheFlashImages) {
  SkinRig rig("hitflash");
  // The left half is opaque and hides the flash; the right half is clear and lets it through, so
  // columns 0 and 30 test both layers.
  rig.Picture("sfieldflash_hit", 40, 80, [](int x, int) { return x < 20 ? 0xFFFFFFFFu : 0u; });
  ASSERT_EQ(rig.Load(), 0);
  const Sprite& hit = rig.skin.hitFlashCache;
  EXPECT_EQ(hit.width, 40);
  EXPECT_EQ(hit.height, 56);                    // cut to the field
  EXPECT_EQ(PixelAt(hit, 0, 56), 0xFFFFFFFFu);  // image 1, picture over it
  // Images 1 and 2 hold the red and blue flash rows at column 30: a = 225 / 255, so the
  // colour channel is 20 x 30 / 255 + 250 x 225 / 255 = 222.
  EXPECT_EQ(PixelAt(hit, 30, 56), 0xE1DE1414u);
  EXPECT_EQ(PixelAt(hit, 30, 2 * 56), 0xE11414DEu);
  EXPECT_EQ(Alpha(PixelAt(hit, 30, 0)), 0);  // image 0 is the picture alone
}

// A slot is as high as the field, 56 rows. The 100-row layer is cut to that; the 30-row one starts
// at (56 - 30) / 2 = 13 and ends at row 42, with clear rows around it. The layer 500 wide is
// refused and its slot stays empty.
TEST(LoadSkin, BranchLayersAreCutAndCentredInTheirSlots) {
  SkinRig rig("layers");
  rig.Picture("normallayer", 512, 100, Solid(0xFF0000FF));
  rig.Picture("expertlayer", 512, 30, Solid(0xFF00FF00));
  rig.Picture("masterlayer", 500, 30, Solid(0xFFFF0000));
  ASSERT_EQ(rig.Load(), 0);
  const auto& slots = rig.skin.branchLayers[0];
  EXPECT_EQ(slots[0].header.header.biHeight, -56);
  EXPECT_EQ(PixelAt(slots[0], 0, 55), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(slots[1], 0, 12), 0u);
  EXPECT_EQ(PixelAt(slots[1], 0, 13), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(slots[1], 0, 42), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(slots[1], 0, 43), 0u);
  EXPECT_FALSE(slots[2].pixels);
  EXPECT_THAT(rig.Messages(), ElementsAre("分岐レイヤーの横幅は512ピクセルにしてください"));
}

TEST(LoadSkin, ASelectBackgroundOfAnotherSizeIsDroppedButKeepsItsWidth) {
  SkinRig rig("songselectbg");
  rig.Picture("songselectbg", 512, 380, Solid(0xFF000000));
  ASSERT_EQ(rig.Load(), 0);
  EXPECT_THAT(rig.Messages(),
              ElementsAre("選曲画面の背景画像サイズは512*384ピクセルにしてください"));
  EXPECT_FALSE(rig.skin.pic.songSelectBg.pixels);
  EXPECT_EQ(rig.skin.pic.songSelectBg.width, 512);
}

TEST(LoadSkin, CachesBeyondTheMemoryAtHandEndTheStageWithAMessage) {
  SkinRig rig("memory");
  // The field cache alone needs 432 x 448 = 193536 pixels, far over this budget. The load then
  // gives back the pictures it had already read, so no half-loaded skin remains.
  rig.inputs.cacheBudgetPixels = 1000;
  EXPECT_EQ(rig.Load(), -1);
  EXPECT_EQ(rig.Messages().size(), 1u);
  EXPECT_FALSE(rig.skin.pic.notes.pixels);
  EXPECT_FALSE(rig.skin.scrollFieldCache.pixels);
}

TEST(LoadSkin, TheBarLineStripIsOpaqueWithItsTwoPens) {
  SkinRig rig("barline");
  rig.ImageSettingsFile("BarLineColor=2.0,1.0,0.5\r\n");
  ASSERT_EQ(rig.Load(), 0);
  const Sprite& strip = rig.skin.objects.barLineStrip;
  ASSERT_EQ(strip.width, 4);
  EXPECT_EQ(PixelAt(strip, 0, 100), 0xFFFFB45Au);  // 180 x (2.0, 1.0, 0.5), clamped
  // 250 x 2.0 is clamped to 255, 210 stays, and 80 x 0.5 = 40, which is 0x28. Columns 0 and 3
  // belong to different pens.
  EXPECT_EQ(PixelAt(strip, 3, 100), 0xFFFFD228u);  // 250, 210, 80 x the same
  for (size_t i = 0; i < strip.pixelCount; ++i) ASSERT_EQ(Alpha(strip.pixels[i]), 255);
}

TEST(FreeSkin, KeepHoldsOnToTheFontPictureOnly) {
  SkinRig rig("free");
  rig.Picture("font", 96, 84, Solid(0xFFFFFFFF));
  ASSERT_EQ(rig.Load(), 0);
  FreeSkin(rig.skin, 1);
  EXPECT_TRUE(rig.skin.pic.font.pixels);
  EXPECT_FALSE(rig.skin.pic.notes.pixels);
  EXPECT_FALSE(rig.skin.scrollFieldCache.pixels);
  // The second call meets a skin that is already mostly empty and must release just the font that
  // the first one kept.
  FreeSkin(rig.skin, 0);
  EXPECT_FALSE(rig.skin.pic.font.pixels);
}

}  // namespace
}  // namespace kb::test
