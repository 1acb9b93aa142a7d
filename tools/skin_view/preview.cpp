// A mock-up of a play frame composed from the loaded default skin, for judging the pictures
// together at their real size. It is not the game's renderer: positions are rough.
#include <string>

#include "gfx/blitters.h"
#include "platform/fake/fake_platform.h"
#include "skin/skin.h"
#include "skin_gen/canvas.h"

namespace gen {

// Loads the skin through a fake platform, draws one still frame back to front into a frame buffer,
// and writes its 512 by 384 pixels as a PNG. The frame, layout, lanes and settings are handed to
// LoadSkin first, and the positions below are read from them afterwards, so the load has to come
// before any drawing. A failed load returns 1 and writes no picture.
int WritePreview(const std::string& programDirectory, const std::string& outPath) {
  kb::FakePlatform platform;
  kb::FontLibrary fonts;
  kb::Options options;
  options.Windowmode = 2;
  options.Showscore = 1;
  kb::SkinInputs in;
  in.paths.programDirectory = programDirectory;
  in.titleCp932 = "demo";
  kb::FrameBuffer frame;
  kb::Layout layout;
  kb::LaneViewports lanes{};
  // Left and width are set before the load; top and height are read back after it.
  for (kb::LaneViewport& lane : lanes) {
    lane.left = 80;
    lane.width = 432;
  }
  kb::ImageSettings settings;
  kb::Skin skin;
  if (kb::LoadSkin(platform, fonts, options, in, {frame, layout, lanes, settings}, skin) != 0)
    return 1;
  const kb::SkinPictures& p = skin.pic;
  const kb::LaneViewport& lane = lanes[0];
  const int h = lane.height;
  // The lane: image 1 (a red flash) so the flash colours show too.
  kb::Sprite field = skin.scrollFieldCache;
  kb::DrawSprite(frame, field, lane.left, lane.top, lane.width, h, 0, h * 1);
  kb::DrawSprite(frame, skin.branchLayers[0][1], lane.left, lane.top, lane.width, h, 0, 0);
  const int cell = p.notes.width, ch = p.notes.height, cy = lane.top + h / 2;
  // The shared centre for the explosion, the first note and the judgement: 80 + 40 = 120.
  const int hit = lane.left + 40;
  kb::DrawSprite(frame, p.explosionLower, hit - p.explosionLower.width / 2,
                 cy - p.explosionLower.height / 2, p.explosionLower.width, p.explosionLower.height,
                 0, 0);
  kb::DrawSprite(frame, p.notes, hit - cell / 2, cy - ch / 2, cell, ch, 0, 0);
  // Columns in the notes picture; the seNotes loop further down reads the same list, so both rows
  // stay matched.
  const int kinds[] = {1, 2, 1, 1, 3, 2, 4};
  // Centres run from 170 to 410 in steps of 40; taking off half a cell turns each into a left
  // edge.
  for (int i = 0; i < 7; ++i)
    kb::DrawSprite(frame, p.notes, hit + 50 + i * 40 - cell / 2, cy - ch / 2, cell, ch,
                   kinds[i] * cell, 0);
  kb::DrawSprite(frame, p.mTaiko, lane.left / 2 + 1 - p.mTaiko.width / 2, cy - p.mTaiko.height / 2,
                 p.mTaiko.width, p.mTaiko.height, 0, 0);
  kb::DrawSprite(frame, p.judgement, hit - p.judgement.width / 2, lane.top - 30, p.judgement.width,
                 p.judgement.height, 0, 0);
  const kb::GaugePlacement& g = skin.gauge[0];
  // Here x is an offset from g.left, not a screen position. The first matching test wins, so their
  // order matters: x = 0 takes column 0 whatever the limits are, and column 5 is reached only
  // beyond g.clear.
  for (int x = 0; x < layout.play.normaGaugeWidth; x += 16) {
    const int k = x < 16                  ? 0
                  : x < g.clearMinusUnit  ? 1
                  : x < g.clear           ? 2
                  : x == g.clear          ? 3
                  : x >= g.widthMinusUnit ? 5
                                          : 4;
    // Offsets 0 to 144, the first ten cells, take row 1; from 160 on they take row 0.
    const int row = x < 150 ? 1 : 0;
    kb::DrawSprite(frame, p.normaGauge, g.left + x, g.top, 16, p.normaGauge.height, k * 16,
                   row * p.normaGauge.height);
  }
  kb::DrawSprite(frame, p.playerChar[0], 14, lane.top - 70, p.playerChar[0].width,
                 p.playerChar[0].height, 0, p.playerChar[0].height);
  kb::DrawSprite(frame, p.courseSymbol[0], 120 - 22, lane.top - 48, p.courseSymbol[0].width,
                 p.courseSymbol[0].height, 0, 0);
  // The two cells meet at lane.left / 2 = 40: column 4 ends there and column 2 begins there.
  kb::DrawSprite(frame, p.comboNumber, lane.left / 2 - p.comboNumber.width, cy - 18,
                 p.comboNumber.width, p.comboNumber.height, 4 * p.comboNumber.width, 0);
  kb::DrawSprite(frame, p.comboNumber, lane.left / 2, cy - 18, p.comboNumber.width,
                 p.comboNumber.height, 2 * p.comboNumber.width, 0);
  kb::DrawSprite(frame, p.hrSeNotes, 0, layout.play.player[0].seNotesY - 10, 512, 20, 0, 0);
  // Uses the same centres as the notes above. Kind 1 falls through to column 0, while 2, 3 and 4
  // map to columns 3, 5 and 6.
  for (int i = 0; i < 7; ++i)
    kb::DrawSprite(frame, p.seNotes, hit + 50 + i * 40 - p.seNotes.width / 2,
                   layout.play.player[0].seNotesY - p.seNotes.height / 2, p.seNotes.width,
                   p.seNotes.height,
                   (kinds[i] == 2   ? 3
                    : kinds[i] == 3 ? 5
                    : kinds[i] == 4 ? 6
                                    : 0) *
                       p.seNotes.width,
                   0);
  for (int k = 0; k < 5; ++k)
    kb::DrawSprite(frame, skin.dancers[k], 30 + k * 100, 312 - 36, skin.dancers[k].width,
                   skin.dancers[k].height, 0, 0);
  // Its bottom edge sits on the frame's, 384, and being drawn last it lies over the dancers where
  // they overlap.
  kb::DrawSprite(frame, p.mob, 0, 384 - p.mob.height, 512, p.mob.height, 0, 0);
  std::vector<uint32_t> pixels(frame.section.begin(), frame.section.begin() + 512 * 384);
  // Forces alpha to 255 and keeps the colours, so the PNG is opaque whatever alpha the drawing
  // left behind.
  for (uint32_t& v : pixels) v |= 0xFF000000u;
  WritePixelsPng(outPath, 512, 384, pixels);
  return 0;
}

}  // namespace gen
