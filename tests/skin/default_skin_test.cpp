// The skin the build draws loads in every window mode, for one and two players, without a
// message and without any picture falling back to another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image_loader.h"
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
    // One folder per process: the tests of this suite may run side by side.
    root_ = new fs::path(fs::path(::testing::TempDir()) /
                         ("kb_default_skin_" + std::to_string(::getpid())));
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
            {&p.timingPanel, "timingpanel"},
            {&p.timingPanel2p, "timingpanel_2p"},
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

// A rectangle [x0, x1) x [y0, y1) on the screen.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  bool Meets(const Rect& o) const {
    return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  Rect Moved(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
  Rect Joined(const Rect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
};

// Where a picture's part w x h at (sx, sy) has ink (alpha of a quarter or more), in its own
// coordinates.
Rect Ink(const Sprite& s, int sx, int sy, int w, int h) {
  const SourceBounds b = BoundsOf(s);
  Rect r{w, h, 0, 0};
  for (int y = 0; y < h && sy + y < b.rows; ++y)
    for (int x = 0; x < w && sx + x < b.stride; ++x)
      if ((s.pixels[static_cast<size_t>(sy + y) * b.stride + sx + x] >> 24) >= 64)
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x + 1), std::max(r.y1, y + 1)};
  return r;
}

// A number of `digits` cells placed as the result screen places it: 3.5 cells left of x,
// centred on y.
Rect NumberInk(const Sprite& strip, int digits, int x, int y) {
  Rect cell;
  for (int d = 0; d < 10; ++d)
    cell = cell.Joined(Ink(strip, d * strip.width, 0, strip.width, strip.height));
  const int left = x - static_cast<int>(3.5 * strip.width), top = y - strip.height / 2;
  return {left + cell.x0, top + cell.y0, left + (digits - 1) * strip.width + cell.x1,
          top + cell.y1};
}

Rect CentredInk(const Sprite& s, int x, int y, int row = 0) {
  return Ink(s, 0, row * s.height, s.width, s.height).Moved(x - s.width / 2, y - s.height / 2);
}

// With the default layout the result screen's numbers, marks, gauge and words each keep to a
// place of their own, inside the screen, for one and for two players.
TEST_F(DefaultSkin, TheResultScreenPartsDoNotCoverEachOther) {
  for (int players = 1; players <= 2; ++players) {
    SCOPED_TRACE(::testing::Message() << "players " << players);
    FakePlatform platform;
    FontLibrary fonts;
    Options options;
    options.Windowmode = 2;
    SkinInputs in;
    in.paths.programDirectory = root_->string();
    in.playerCount = players;
    FrameBuffer frame;
    Layout layout;
    LaneViewports lanes{};
    ImageSettings settings;
    Skin skin;
    ASSERT_EQ(LoadSkin(platform, fonts, options, in, {frame, layout, lanes, settings}, skin), 0);
    const SkinPictures& p = skin.pic;
    std::vector<std::pair<Rect, std::string>> parts;
    for (int pl = 0; pl < players; ++pl) {
      const ResultPlayerLayout& at = layout.result.player[pl];
      // Appended rather than "P" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
      const std::string who = std::string("P").append(std::to_string(pl + 1)) + " ";
      parts.push_back({NumberInk(p.resultNumberL, 7, at.scoreX, at.scoreY), who + "score"});
      const std::pair<int, int> counts[] = {{at.maxComboX, at.maxComboY}, {at.greatX, at.greatY},
                                            {at.goodX, at.goodY},         {at.badX, at.badY},
                                            {at.rollX, at.rollY},         {at.rateX, at.rateY}};
      for (size_t i = 0; i < std::size(counts); ++i)
        parts.push_back({NumberInk(p.resultNumber, 4, counts[i].first, counts[i].second),
                         who + "count " + std::to_string(i)});
      parts.push_back(
          {CentredInk(p.resultMarkFullCombo, at.fullComboX, at.fullComboY), who + "full combo"});
      const int wg = layout.result.gaugeWidth;
      const Rect gauge = CentredInk(p.resultGauge, at.gaugeX, at.gaugeY)
                             .Joined(CentredInk(p.resultGauge, at.gaugeX, at.gaugeY, 1));
      parts.push_back(
          {{at.gaugeX - wg / 2, gauge.y0, at.gaugeX - wg / 2 + wg, gauge.y1}, who + "gauge"});
      parts.push_back({CentredInk(p.resultMsg, at.gaugeX, at.gaugeY)
                           .Joined(CentredInk(p.resultMsg, at.gaugeX, at.gaugeY, 1)),
                       who + "message"});
    }
    const Sprite& help = skin.keyHelp.result.sprite;
    parts.push_back({Ink(help, 0, 0, help.width, help.height)
                         .Moved(256 - help.width / 2, 384 - 2 - help.height),
                     "key help"});
    if (players == 1) {
      const ResultPlayerLayout& at = layout.result.player[0];
      parts.push_back(
          {CentredInk(p.resultMarkNewRecord, at.newRecordX, at.newRecordY), "new record"});
    }
    const Rect screen{0, 0, 512, 384};
    for (size_t i = 0; i < parts.size(); ++i) {
      const Rect& a = parts[i].first;
      EXPECT_FALSE(a.Empty()) << parts[i].second;
      EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= screen.x1 && a.y1 <= screen.y1)
          << parts[i].second;
      for (size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(a.Meets(parts[j].first)) << parts[i].second << " / " << parts[j].second;
    }
  }
}

// The ready screen's key help line (autoplay off and on), drawn centred with its top at row 17,
// stays inside the frame, needs no squeezing, and keeps off what the ready screen shows: the
// key feedback line above it, each player's lane with its measure line, gauge and character,
// and the song title, for one and two players.
TEST_F(DefaultSkin, TheReadyScreensKeyHelpKeepsClearOfTheField) {
  for (int players = 1; players <= 2; ++players) {
    SCOPED_TRACE(::testing::Message() << "players " << players);
    FakePlatform platform;
    FontLibrary fonts;
    Options options;
    options.Windowmode = 2;
    options.Showscore = 1;  // the full picture: the strips show no key help
    SkinInputs in;
    in.paths.programDirectory = root_->string();
    in.playerCount = players;
    FrameBuffer frame;
    Layout layout;
    LaneViewports lanes{};
    ImageSettings settings;
    Skin skin;
    ASSERT_EQ(LoadSkin(platform, fonts, options, in, {frame, layout, lanes, settings}, skin), 0);
    ASSERT_EQ(frame.height, 384);
    const SkinPictures& p = skin.pic;
    const SingleLayout& play = layout.play;
    std::vector<std::pair<Rect, std::string>> parts;
    parts.push_back({{2, 2, 2 + 20 * 8, 14}, "key feedback"});
    const int half = play.scrollFieldHeight / 2;
    for (int pl = 0; pl < players; ++pl) {
      const PlayerLayout& at = play.player[pl];
      const std::string who = std::string("P").append(std::to_string(pl + 1)) + " ";
      parts.push_back({{0, at.scrollFieldY - half - 14, 512, at.scrollFieldY + half}, who + "lane"});
      const GaugePlacement& g = skin.gauge[pl];
      parts.push_back({{g.left, g.top, g.left + play.normaGaugeWidth, g.top + p.normaGauge.height},
                       who + "gauge"});
      parts.push_back({CentredInk(p.playerChar[pl], at.playerCharacterX, at.playerCharacterY),
                       who + "character"});
    }
    parts.push_back({CentredInk(p.hrSongTitle, 256, play.songTitleY), "song title"});
    for (int autoplay = 0; autoplay < 2; ++autoplay) {
      const Sprite& help = skin.keyHelp.ready[autoplay].sprite;
      ASSERT_TRUE(help.pixels) << autoplay;
      EXPECT_LT(help.width, 500) << "fits without squeezing";
      const Rect box = Ink(help, 0, 0, help.width, help.height).Moved(256 - help.width / 2, 17);
      EXPECT_FALSE(box.Empty());
      EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= 512 && box.y1 <= frame.height);
      for (const auto& [part, name] : parts)
        EXPECT_FALSE(box.Meets(part)) << "autoplay " << autoplay << " / " << name;
    }
    EXPECT_NE(skin.keyHelp.ready[0].sprite.width, 0);
  }
}

// Pixels of the fox's tear (its sad pose) in frame (column, row) of a 4 x 5 character sheet.
int TearPixels(const uint32_t* pixels, int width, int frameW, int frameH, int column, int row) {
  int n = 0;
  for (int y = row * frameH; y < (row + 1) * frameH; ++y)
    for (int x = column * frameW; x < (column + 1) * frameW; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += (p >> 24) >= 192 && std::abs(r - 0x7C) < 16 && std::abs(g - 0xC4) < 16 && b > 0xF0;
    }
  return n;
}

// The play screen picks the character's row by the player's state: 0 normal, 1 normal in go-go,
// 2 missing (outside go-go), 3 gauge full, 4 gauge full in go-go; columns 0 to 3 are the dance
// and jump frames. Only the missing row may show the fox crying, and in every frame it uses;
// a sheet with the missing and gauge-full rows swapped cries at a full-combo clear.
TEST_F(DefaultSkin, TheFoxCriesOnlyInTheMissingRow) {
  for (const char* name : {"playerchar_p1", "playerchar_p2"}) {
    SCOPED_TRACE(name);
    std::shared_ptr<uint32_t[]> pixels;
    int w = 0, h = 0;
    ASSERT_EQ(DecodePng((*root_ / "img" / (std::string(name) + ".png")).string(), pixels, w, h), 0);
    ASSERT_EQ(w % 4, 0);
    ASSERT_EQ(h % 5, 0);
    const int fw = w / 4, fh = h / 5;
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 4; ++column) {
        const int tear = TearPixels(pixels.get(), w, fw, fh, column, row);
        if (row == 2) {
          EXPECT_GE(tear, 2) << "row " << row << " column " << column;
        } else {
          EXPECT_EQ(tear, 0) << "row " << row << " column " << column;
        }
      }
  }
}

// The mean of the strong colours of one frame (neither the dark outline nor the white text):
// the badge's fill and its blends, as {r, g, b}.
std::array<double, 3> FillColour(const uint32_t* pixels, int stride, int x0, int w, int h) {
  std::array<double, 3> sum{};
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint32_t v = pixels[static_cast<size_t>(y) * stride + x];
      const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      if ((v >> 24) != 0xFF || std::max({r, g, b}) - std::min({r, g, b}) < 50) continue;
      sum[0] += r;
      sum[1] += g;
      sum[2] += b;
      ++n;
    }
  for (double& c : sum) c /= std::max(n, 1);
  return sum;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The select screen's course symbols are six square frames by course index; the first four in
// the colours of the play screen's course symbols of the same courses, the last two their own.
TEST_F(DefaultSkin, TheSelectScreensCourseSymbolsFollowTheCourseIndex) {
  std::shared_ptr<uint32_t[]> row;
  int w = 0, h = 0;
  ASSERT_EQ(DecodePng((*root_ / "img" / "songselectcourse.png").string(), row, w, h), 0);
  ASSERT_EQ(w, 6 * h);
  std::vector<std::array<double, 3>> select;
  for (int f = 0; f < 6; ++f) select.push_back(FillColour(row.get(), w, f * h, h, h));
  const char* play[] = {"coursesymbol_easy", "coursesymbol_normal", "coursesymbol_hard",
                        "coursesymbol_oni"};
  std::vector<std::array<double, 3>> badges;
  for (const char* name : play) {
    std::shared_ptr<uint32_t[]> symbol;
    int sw = 0, sh = 0;
    ASSERT_EQ(DecodePng((*root_ / "img" / (std::string(name) + ".png")).string(), symbol, sw, sh),
              0);
    // Its first of two frames, the one the play screen shows outside go-go.
    badges.push_back(FillColour(symbol.get(), sw, 0, sw / 2, sh));
  }
  // Each of the first four frames is nearest to the play screen's symbol of its own course.
  for (int course = 0; course < 4; ++course) {
    for (int other = 0; other < 4; ++other) {
      if (other == course) continue;
      EXPECT_LT(Distance(select[course], badges[course]), Distance(select[course], badges[other]))
          << play[course] << " against " << play[other];
    }
  }
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b) EXPECT_GT(Distance(select[a], select[b]), 40) << a << " " << b;
}

}  // namespace
}  // namespace kb::test
