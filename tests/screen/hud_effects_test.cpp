// Effects of the play HUD drawn from hand-made play states: the soul bursting where a hit note
// arrives, the broken potato's bonus, the potato pose, the gauge and drum drawn without their
// pictures, the keyed game's key flashes, the beat corrections, and the Hard gauge's fill.
#include <gtest/gtest.h>

#include <algorithm>

#include "screen_fixture.h"

namespace kb {
namespace {

using test::ScreenRig;

// cols x rows frames of fw x fh, each one solid colour that says its column and row; the blue
// byte 0x10 marks a sheet pixel.
uint32_t SheetColour(int col, int row) {
  return 0xFF000000u | static_cast<uint32_t>((col * 30 + 20) << 16 | (row * 60 + 20) << 8 | 0x10);
}
Sprite Sheet(int cols, int rows, int fw, int fh) {
  Sprite s = MakeSprite(cols * fw, rows * fh);
  for (int y = 0; y < rows * fh; ++y)
    for (int x = 0; x < cols * fw; ++x)
      s.pixels[static_cast<size_t>(y) * cols * fw + x] = SheetColour(x / fw, y / fh);
  s.width = fw;
  s.height = fh;
  return s;
}
Sprite Solid(int w, int h, uint32_t colour) {
  Sprite s = MakeSprite(w, h);
  std::fill(s.pixels.get(), s.pixels.get() + s.pixelCount, colour);
  return s;
}

// Faded pictures are always blended, so even a fade of 0 leaves a channel a step short.
bool Near(uint32_t got, uint32_t want) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF),
              b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > 2) return false;
  }
  return true;
}

// Where a row's pixels of a colour begin and how many there are in a run from there.
struct PixelRun {
  int start = -1, length = 0;
};
PixelRun RunOf(const ScreenRig& rig, int y, uint32_t colour) {
  const std::vector<int> starts = rig.RunStarts(y, colour);
  if (starts.empty()) return {};
  int end = starts[0];
  while (end < kFrameWidth && rig.Pixel(end, y) == (colour & 0xFFFFFF)) ++end;
  return {starts[0], end - starts[0]};
}

TEST(SoulExplosion, BurstsFrameByFrameWhereTheNoteArrives) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  rig.options.NoteBound = 1;
  rig.layout.play.normaGaugeWidth = 200;
  rig.skin.gauge[0].left = 100;
  rig.skin.gauge[0].top = 200;
  rig.skin.pic.explosionSoul = Sheet(6, 2, 40, 40);
  rig.settings.soulExplosionFrames = 6;
  rig.settings.soulExplosionInterval = 50;
  const int ex = 100 + 200 + 12, ey = 200 - 3;  // the gauge's soul, with no gauge picture
  struct Case {
    uint32_t e;
    uint16_t kind;
    int frame;  // -1: no explosion
    int row;
  } cases[] = {
      {400, Don, -1, 0},    // still flying
      {500, Don, 0, 0},     // arrived
      {620, Ka, 2, 0},      // 120 ms later: the third frame
      {799, BigDon, 5, 1},  // big notes burst from the second row
      {800, Don, -1, 0},    // six frames of 50 ms are over
  };
  for (const Case& c : cases) {
    rig.Snapshot(0, 10000);
    rig.snap.players[0].hitEffects[0] = {10000, c.kind};
    rig.Draw(10000 + c.e);
    const uint32_t got = rig.Pixel(ex, ey);
    if (c.frame < 0) {
      EXPECT_NE(got & 0xFF, 0x10u) << c.e;
    } else {
      EXPECT_EQ(got, SheetColour(c.frame, c.row) & 0xFFFFFF) << c.e;
    }
  }
  // One picture instead of a strip: opaque a quarter interval after the arrival, then fading.
  rig.skin.pic.explosionSoul = Solid(40, 40, 0xFF30D030);
  rig.settings.soulExplosionFrames = 0;
  rig.Snapshot(0, 10000);
  rig.snap.players[0].hitEffects[0] = {10000, Don};
  rig.Draw(10512);
  EXPECT_TRUE(Near(rig.Pixel(ex, ey), 0x30D030)) << std::hex << rig.Pixel(ex, ey);
  rig.Draw(10540);
  EXPECT_FALSE(Near(rig.Pixel(ex, ey), 0x30D030)) << std::hex << rig.Pixel(ex, ey);
  rig.Draw(10550);
  EXPECT_NE(rig.Pixel(ex, ey) & 0xFFFF00, 0x30D000u);
}

TEST(HitExplosions, StripsGoFrameByFrameFromTheRowOfTheirSizeAndJudgement) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  rig.settings.explosionFrames = rig.settings.explosionFramesLower = 5;
  rig.settings.explosionInterval = 40;
  const int jx = 25, jy = 56;  // the judgement point
  struct Case {
    bool upper;
    uint16_t judgement, big;
    int32_t e;  // since the hit; negative: recorded after the frame read its clock
    int frame;  // -1: nothing drawn
    int row;
  } cases[] = {
      {false, 2, 0, 0, 0, 0},   // a Great on a small note: the first row
      {false, 1, 0, 45, 1, 1},  // a Good: the second row, the second frame
      {true, 2, 1, 199, 4, 2},  // big notes use the lower two rows
      {true, 1, 1, 120, 3, 3},  {true, 2, 0, 200, -1, 0},  // five frames of 40 ms are over
      {true, 2, 0, -5, 0, 0},    // the upper one starts at once with the raised clock
      {false, 2, 0, -5, -1, 0},  // the lower one waits for the next frame
  };
  for (const Case& c : cases) {
    rig.skin.pic.explosionUpper = c.upper ? Sheet(5, 4, 40, 40) : Sprite{};
    rig.skin.pic.explosionLower = c.upper ? Sprite{} : Sheet(5, 4, 40, 40);
    rig.Snapshot(0, 30000);
    rig.snap.players[0].drumFlashes[0] = {static_cast<uint32_t>(30000 - c.e), c.judgement, c.big};
    rig.Draw(30000);
    const uint32_t got = rig.Pixel(jx, jy);
    if (c.frame < 0) {
      EXPECT_NE(got & 0xFF, 0x10u) << c.upper << " " << c.e;
    } else {
      EXPECT_EQ(got, SheetColour(c.frame, c.row) & 0xFFFFFF) << c.upper << " " << c.e;
    }
  }
}

// A balloon or potato under way shows its balloon and the hits still needed in digits: the
// cursor already waits on its end, so the one counted is the note before it.
TEST(BalloonCounter, ShowsTheHitsLeftOfTheBalloonOrPotatoUnderWay) {
  ScreenRig rig;
  rig.SetMeasures(60, 2000);
  rig.skin.pic.burstBalloon = Solid(60, 40, 0xFF2060A0);
  rig.skin.pic.potatoBalloon = Solid(60, 40, 0xFF80A020);
  rig.skin.pic.comboNumber = Sheet(10, 1, 10, 16);
  rig.skin.pic.potatoNumber = Sheet(10, 1, 10, 16);
  PlayerLayout& at = rig.layout.play.player[0];
  at.burstBalloonX = at.burstNumberX = 200;
  at.burstBalloonY = at.burstNumberY = 300;
  rig.layout.play.potatoBalloonX = rig.layout.play.potatoNumberX = 200;
  rig.layout.play.potatoBalloonY = rig.layout.play.potatoNumberY = 300;
  struct Case {
    const char* what;
    uint16_t kind;
    int32_t t;
    uint16_t hitsLeft;  // the balloon's own count, or the potato's shared one
    uint32_t balloon;   // 0: nothing shown
  } cases[] = {
      {"a balloon being hit", Balloon, 1500, 7, 0x2060A0},
      {"a potato being hit", Potato, 1500, 7, 0x80A020},
      {"not reached yet", Balloon, 900, 7, 0},
      {"burst", Balloon, 1500, 0, 0},
  };
  for (const Case& c : cases) {
    ScreenRig fresh;
    rig.charts = fresh.charts;
    rig.SetNotes({{Don, 0}, {c.kind, 1000}, {RollEnd, 3000}});
    rig.Snapshot(c.t, 40000);
    rig.snap.players[0].noteCursor[0] = 2;
    rig.snap.notes[1].hitCount = c.hitsLeft;
    rig.snap.engine.sharedPotatoHits = c.kind == Potato ? c.hitsLeft : 0;
    rig.Draw(40000);
    if (c.balloon == 0) {
      EXPECT_EQ(rig.Pixel(180, 300), 0u) << c.what;
      continue;
    }
    EXPECT_EQ(rig.Pixel(180, 300), c.balloon) << c.what;
    EXPECT_EQ(rig.Pixel(200, 300), SheetColour(7, 0) & 0xFFFFFF) << c.what;  // the digit 7
  }
}

// Two additions 100 ms apart: the older one still shows beside the newest, unless the layout
// asks for the newest only; the newest alone outlasts the older one's 150 ms either way.
TEST(AddedScores, OlderAdditionsShowUnlessTheLayoutAsksForTheNewestOnly) {
  struct Case {
    const char* what;
    bool newestOnly;
    uint32_t at;  // the frame's now
    int shown;
  } cases[] = {
      {"both within 150 ms", false, 40120, 2},
      {"newest only", true, 40120, 1},
      {"older one over", false, 40300, 1},
      {"newest over", false, 40700, 0},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.SetNotes({{Don, 1000}});
    rig.SetMeasures(4, 2000);
    rig.skin.pic.fontMScoreP1 = Sheet(12, 7, 8, 10);
    rig.layout.play.addScoreNewestOnly = c.newestOnly;
    rig.state.hud.enabled = true;
    rig.Snapshot(1000, 40000);
    PendingAdd& add = rig.snap.players[0].pendingAdd;
    add.index = 0;  // the newest in slot 0, the one before in slot 7
    add.amount[0] = 300;
    add.time[0] = 40100;
    add.amount[7] = 1000;
    add.time[7] = 40000;
    rig.Draw(c.at);
    const HudRects& hud = rig.state.hud;
    const int shown = static_cast<int>(
        std::count_if(hud.rects.begin(), hud.rects.begin() + hud.count,
                      [](const HudRect& r) { return r.part == HudPart::AddedScore; }));
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

TEST(PotatoBonus, YellowAndPulsingTwiceAsHardFromFiveThousandThenFading) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  rig.skin.pic.potatoNumber = Solid(100, 16, 0xFFFFFFFF);
  rig.skin.pic.potatoNumber.width = 10;
  rig.layout.play.potatoNumberX = 256;
  rig.layout.play.potatoNumberY = 300;
  struct Case {
    int32_t amount;
    uint32_t e;
    int span;  // width of the drawn digits: four of them, each 10 x 1.5 x the pulse
    uint32_t colour;
  } cases[] = {
      {5000, 0, 60, 0xFDFD00},    // no pulse yet: 1.5 times
      {5000, 150, 84, 0xFDFD00},  // the pulse's top: 1.5 x (1 + 2 x 0.2)
      {1000, 150, 72, 0xFDFDFD},  // below 5000: white, 1.5 x (1 + 0.2)
      {1000, 400, 60, 0xFDFDFD},  // the pulse is over
      {1000, 800, 0, 0},          // gone
  };
  for (const Case& c : cases) {
    rig.Snapshot(0, 20000);
    rig.snap.engine.lastBurstAmount = c.amount;
    rig.snap.engine.lastBurstTime = 20000;
    rig.Draw(20000 + c.e);
    const PixelRun run = RunOf(rig, 300, c.colour == 0 ? 0xFDFDFD : c.colour);
    EXPECT_EQ(run.length, c.span) << c.amount << " at " << c.e;
    if (c.span > 0) {
      EXPECT_EQ(run.start, 256 - c.span / 2) << c.amount << " at " << c.e;
    }
  }
  // Late in its 800 ms it is half faded into the black behind it.
  rig.Snapshot(0, 20000);
  rig.snap.engine.lastBurstAmount = 1000;
  rig.snap.engine.lastBurstTime = 20000;
  rig.Draw(20700);
  const uint32_t faded = rig.Pixel(256, 300);
  EXPECT_GT(faded >> 16, 0x60u);
  EXPECT_LT(faded >> 16, 0xA0u);
}

TEST(PotatoPose, ReplacesTheDanceWhileThePlayerIsInsideAPotato) {
  ScreenRig rig;
  rig.SetNotes({{Don, 0}, {Potato, 1000}, {RollEnd, 3000}});
  rig.SetMeasures(60, 2000);
  rig.skin.pic.playerChar[0] = Sheet(4, 5, 8, 8);
  rig.skin.pic.playerCharPotato = Sheet(3, 1, 20, 20);
  PlayerLayout& at = rig.layout.play.player[0];
  at.playerCharacterX = 300;
  at.playerCharacterY = 300;
  rig.layout.play.playerCharacterPotatoX = 400;
  rig.layout.play.playerCharacterPotatoY = 300;
  const uint32_t now = 50000;
  struct Case {
    const char* what;
    int32_t inPotato, sharedHits;
    uint32_t hitAgo, burstAgo;  // 0: none
    int16_t stageStatus;
    int potatoFrame;  // -1: the character dances
  } cases[] = {
      {"inside, not hit lately", 1, 5, 0, 0, 2, 0},
      {"just hit", 1, 5, 10, 0, 2, 1},
      {"just broken", 1, 0, 0, 100, 2, 2},
      {"outside it, no balloon picture", 0, 5, 0, 0, 2, -1},
      {"the ready screen", 1, 5, 0, 0, 1, -1},
      {"broken long ago", 1, 0, 0, 900, 2, -1},
  };
  for (const Case& c : cases) {
    rig.Snapshot(1500, now);
    rig.snap.stageStatus = c.stageStatus;
    PlayerView& pl = rig.snap.players[0];
    pl.noteCursor[0] = 2;  // waiting on the potato's end
    pl.inPotato = c.inPotato;
    pl.lastRollHitTime = c.hitAgo ? now - c.hitAgo : 0;
    rig.snap.engine.sharedPotatoHits = c.sharedHits;
    rig.snap.engine.lastBurstTime = c.burstAgo ? now - c.burstAgo : 0;
    rig.Draw(now);
    const uint32_t potato = rig.Pixel(400, 300), dancer = rig.Pixel(300, 300);
    if (c.potatoFrame < 0) {
      EXPECT_EQ(potato, 0u) << c.what;
      EXPECT_EQ(dancer & 0xFF, 0x10u) << c.what;
    } else {
      EXPECT_TRUE(Near(potato, SheetColour(c.potatoFrame, 0)))
          << c.what << std::hex << " " << potato;
      EXPECT_EQ(dancer, 0u) << c.what;
    }
  }
  // 700 ms after the burst the broken potato is half faded out.
  rig.snap.engine.lastBurstTime = now - 700;
  rig.Draw(now);
  const uint32_t faded = rig.Pixel(400, 300), full = SheetColour(2, 0) & 0xFFFFFF;
  EXPECT_LT(faded >> 16, (full >> 16) * 3 / 4);
  EXPECT_GT(faded >> 16, (full >> 16) / 4);
}

// The play brushes as the skin makes them: two dark blues, blue, yellow, orange.
constexpr uint32_t kBlue = 0x28A0FA, kYellow = 0xDCC832, kOrange = 0xF0641E;

TEST(GaugeWithoutPicture, RectanglesFillAndTurnColourPastTheClearLine) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  rig.SetMeasures(60, 2000);
  rig.skin.objects.playBrushes = {Brush{false, 0x141450}, Brush{false, 0x141450},
                                  Brush{false, kBlue}, Brush{false, kYellow},
                                  Brush{false, kOrange}};
  // The cleared background, so the fill's colour can follow the clear state.
  BackgroundSet& bgs = rig.skin.background;
  bgs.bg[kBg] = Solid(512, 384, 0xFF000000);
  bgs.bg[kBgClear] = Solid(512, 384, 0xFF000000);
  bgs.bg[kBg].width = bgs.bg[kBgClear].width = 512;
  bgs.height = 384;
  bgs.stateCount = {2, 2};
  rig.skin.paintHalf = 192;
  rig.layout.play.normaGaugeWidth = 200;
  rig.layout.play.player[0].normaGaugeX = 250;
  rig.layout.play.player[0].normaGaugeY = 300;
  const int gx = 150, gy = 300;
  struct Case {
    uint16_t clearState;
    double gauge;  // over 2 x 100 notes
    uint32_t fillColour;
    int fillEnd;    // last filled x: the null pen fills one pixel short of the right edge
    int barLength;  // the orange bar from the clear line, 0: none
  } cases[] = {
      {0, 100, kBlue, gx + 99, 0},      // half full: 100 of 200 pixels
      {1, 180, kYellow, gx + 179, 20},  // 90.9 - 80 over the line: 21 pixels
  };
  for (const Case& c : cases) {
    rig.Snapshot(0, 1000);
    PlayerView& pl = rig.snap.players[0];
    pl.stats[0].weightedHitNotes = 100;
    pl.gauge = c.gauge;
    pl.gaugeRate = 1.0;
    pl.gaugeSecond = 0.8;
    pl.clearFraction = 0.75;
    pl.clearState = c.clearState;
    rig.Draw(1000);
    const std::vector<int> fill = rig.RunStarts(gy + 10, c.fillColour);
    ASSERT_FALSE(fill.empty()) << c.clearState;
    EXPECT_EQ(fill.front(), gx + 1) << c.clearState;
    int end = fill.back();
    while (rig.Pixel(end + 1, gy + 10) == c.fillColour) ++end;
    EXPECT_EQ(end, c.fillEnd) << c.clearState;
    const PixelRun bar = RunOf(rig, gy + 4, kOrange);
    EXPECT_EQ(bar.length, c.barLength) << c.clearState;
    if (c.barLength > 0) {
      EXPECT_EQ(bar.start, gx + 150 + 1);
    }
  }
}

TEST(DrumWithoutPicture, TwoEllipsesOutlineADrumLeftOfTheLane) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  rig.options.Notedist = 1;
  rig.lanes[0].left = 51;
  rig.lanes[0].width = 461;
  rig.skin.objects.greyPen = {PenStyle::Solid, 1, 0x505050};
  auto greyLeftOfLane = [&] {
    int grey = 0;
    for (int y = rig.lanes[0].top; y < rig.lanes[0].top + 48; ++y)
      for (int x = 0; x < 51; ++x) grey += rig.Pixel(x, y) == 0x505050;
    return grey;
  };
  rig.Snapshot(0, 1000);
  rig.Draw(1000);
  EXPECT_GT(greyLeftOfLane(), 100);
  EXPECT_EQ(rig.Pixel(25, rig.lanes[0].top + 24), 0u);  // hollow
  rig.skin.pic.mTaiko = Solid(40, 40, 0xFF806040);
  rig.Draw(1000);
  EXPECT_EQ(greyLeftOfLane(), 0);
}

TEST(KeyedGame, AKeyFlashesWhereItsNotesMeetTheLineAfterAHit) {
  ScreenRig rig;
  rig.SetNotes({{3, 100000}});
  rig.SetMeasures(60, 2000);
  rig.charts.charts[0].gameType = 2;
  rig.skin.pic.bmExplosion = Solid(12, 12, 0xFFE0E040);
  struct Case {
    uint16_t key;
    uint32_t ago;
    int x;
    bool shown;
  } cases[] = {{3, 50, 348, true}, {0, 199, 467, true}, {4, 100, 369, true}, {3, 200, 348, false}};
  for (const Case& c : cases) {
    rig.Snapshot(0, 5000);
    rig.snap.players[0].hitEffects[0] = {5000 - c.ago, c.key};
    rig.Draw(5000);
    EXPECT_EQ(rig.Pixel(c.x, 300) == 0xE0E040u, c.shown) << c.key << " " << c.ago;
  }
}

TEST(BeatCorrection, PullsTheLoopsOntoTheMeasureGridAMillisecondAFrame) {
  struct Case {
    int32_t measureStart;
    int frames;
    int32_t two, n;  // the corrections after those frames
  } cases[] = {
      {10, 30, -10, -10},   // a little late: pulled back
      {990, 30, 10, 10},    // a little early: pushed on
      {500, 30, 0, 0},      // on the off beat: left alone
      {200, 300, -200, 0},  // far enough for the two-beat loop, not for the dancers' frames
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.SetNotes({{Don, 100000}});
    rig.SetMeasures(60, 2000);
    rig.charts.measureStartTimes[0] = c.measureStart;
    rig.Snapshot(0, 1000);
    for (int i = 0; i < c.frames; ++i) rig.Draw(1000 + i);
    EXPECT_EQ(rig.state.beatCorrection2, c.two) << c.measureStart;
    EXPECT_EQ(rig.state.beatCorrectionN, c.n) << c.measureStart;
  }
}

TEST(HardGauge, OneMissFromFullLeavesTheFillAtItsLifeCutToTheGlow) {
  ScreenRig rig;
  rig.SetNotes({{Don, 100000}});
  const int unit = 16, gw = 200;
  // Row 0 empty, rows 1 to 3 filled: one phase of six unit-wide columns, frames 8 high.
  Sprite gauge = MakeSprite(6 * unit, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 6 * unit; ++x)
      gauge.pixels[static_cast<size_t>(y) * 6 * unit + x] = y < 8 ? 0xFF303030 : 0xFFF04040;
  gauge.height = 8;
  rig.skin.pic.normaGauge = gauge;
  rig.skin.normaGaugeUnitCount = 1;
  rig.settings.normaGaugeUnitWidth = unit;
  rig.settings.normaGaugeGlowWidth = 4;
  rig.layout.play.normaGaugeWidth = gw;
  GaugePlacement& g = rig.skin.gauge[0];
  g.left = 100;
  g.top = 200;
  g.clear = 150;
  g.clearMinusUnit = 150 - unit;
  g.clearPlusUnit = 150 + unit;
  g.widthMinusUnit = gw - unit;
  rig.Snapshot(0, 1000);
  PlayerView& pl = rig.snap.players[0];
  pl.gaugeMode = 1;
  pl.lifeStart = 10000;
  pl.life = 9100;  // one miss on the Hard gauge
  pl.clearFraction = 0.75;
  rig.Draw(1000);
  // trunc(0.91 x 200) = 182, cut down to a multiple of the glow width 4.
  const PixelRun fill = RunOf(rig, 204, 0xF04040);
  EXPECT_EQ(fill.start, 100);
  EXPECT_EQ(fill.length, 180);
  EXPECT_EQ(rig.Pixel(100 + 180, 204), 0x303030u);
}

}  // namespace
}  // namespace kb
