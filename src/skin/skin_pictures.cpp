// The pictures of the skin that are loaded one by one, in the order the load takes them.
#include <algorithm>
#include <string>

#include "gfx/image_loader.h"
#include "skin/skin_load.h"

namespace kb::skin {
namespace {

// A picture that takes another's pixels and header when it is missing: it shares the buffer.
void Share(Sprite& target, const Sprite& from) {
  // Tinting the target afterwards would recolour the source too, which is why pictures needing
  // their own colour use DeepCopy instead.
  target = from;
}

// Cuts a sheet into equal cells, for example 650x100 with 13 columns and 2 rows into 50x50. A
// picture that fails to load is left uncut.
void LoadCut(Loader& l, std::string_view name, Sprite& s, int columns, int rows) {
  if (!l.Load(name, s)) return;
  SetFrame(s, s.width / Divisor(columns), s.height / Divisor(rows));
}

void LoadNotesAndMarks(Loader& l, Skin& skin) {
  SkinPictures& p = skin.pic;
  const Sprite& notes = p.notes;
  // Note cells are taken as square, so the frame height also gives the number of kinds: a 624x48
  // sheet with one frame has 624 / 48 = 13. The minimum of 1 below keeps the following division
  // from dividing by zero.
  const int frameH = notes.height / Divisor(l.settings.noteFrames);
  const int kinds = frameH > 0 ? notes.width / frameH : 0;
  skin.noteKindsPerRow = static_cast<int16_t>(std::max(kinds, 1));
  SetFrame(p.notes, notes.width / skin.noteKindsPerRow, frameH);
  if (l.options.Windowmode == 2) {
    LoadCut(l, "senotes", p.seNotes, skin.noteKindsPerRow == 13 ? 11 : 12, 1);
    l.Load("hr_senotes", p.hrSeNotes);
    l.Load("hr_songtitle", p.hrSongTitle);
  }
  LoadCut(l, "marker", p.marker, 13, 2);
  l.Load("bmnotes", p.bmNotes);
  l.Load("bmlane", p.bmLane);
  l.Load("bmexplosion", p.bmExplosion);
}

void LoadFonts(Loader& l, Skin& skin) {
  SkinPictures& p = skin.pic;
  if (!l.Load("font", p.font)) skin.present.font = false;
  bool fontM = l.Load("font_m", p.fontM);
  if (fontM) SetFrame(p.fontM, p.fontM.width / 12, p.fontM.height / 7);
  // The base font replaces font_m when that is missing, has no width, or Windowmode is below 2.
  // Its cells are 8x12, or 0x0 when the base font has no pixels either.
  if (!fontM || p.fontM.width == 0 || l.options.Windowmode < 2) {
    fontM = false;
    Share(p.fontM, p.font);
    SetFrame(p.fontM, p.font.pixels ? 8 : 0, p.font.pixels ? 12 : 0);
  }
  if (fontM) {
    // Each player's score font is its own copy, so the two tints neither stack nor reach fontM.
    // The fallback font below is shared untinted.
    p.fontMScoreP1 = DeepCopy(p.fontM);
    Tint(p.fontMScoreP1, l.settings.addScoreColorP1);
    p.fontMScoreP2 = DeepCopy(p.fontM);
    Tint(p.fontMScoreP2, l.settings.addScoreColorP2);
  } else {
    Share(p.fontMScoreP1, p.fontM);
    Share(p.fontMScoreP2, p.fontM);
  }
}

void LoadNumbersAndBalloons(Loader& l, Skin& skin) {
  SkinPictures& p = skin.pic;
  LoadCut(l, "combonumber", p.comboNumber, 10, 1);
  LoadCut(l, "combonumber_l", p.comboNumberL, 10, 1);
  // The fallbacks form a chain: the potato number borrows the roll number, which may itself be the
  // combo number. The combo number must therefore be loaded and cut first.
  if (!l.Load("rollnumber", p.rollNumber)) {
    Share(p.rollNumber, p.comboNumber);
  } else {
    SetFrame(p.rollNumber, p.rollNumber.width / 10, p.rollNumber.height);
  }
  l.Load("rollballoon", p.rollBalloon);
  l.Load("burstballoon", p.burstBalloon);
  if (!l.Load("potatoballoon", p.potatoBalloon)) l.Load("rollballoon", p.potatoBalloon);
  if (!l.Load("potatonumber", p.potatoNumber)) {
    Share(p.potatoNumber, p.rollNumber);
  } else {
    SetFrame(p.potatoNumber, p.potatoNumber.width / 10, p.potatoNumber.height);
  }
  LoadCut(l, "branchballoon", p.branchBalloon, 1, 2);
}

// An explosion strip: cut by its frame count, or, with a count of 0 or less, kept whole with a
// second copy for the Great judgement.
void LoadExplosion(Loader& l, std::string_view name, int frames, Sprite& good, Sprite& great) {
  if (!l.Load(name, good)) return;
  // With frames, the strip has four rows: 480x400 with 8 frames gives 60x100 cells, and the Great
  // picture is not touched.
  if (frames >= 1) {
    SetFrame(good, good.width / frames, good.height / 4);
  } else {
    // The copy is taken before the Good tint at the end, so Great carries only its own colour.
    great = DeepCopy(good);
    Tint(great, l.settings.explosionColorGreat);
  }
  Tint(good, l.settings.explosionColorGood);
}

void LoadEffects(Loader& l, Skin& skin) {
  SkinPictures& p = skin.pic;
  const ImageSettings& s = l.settings;
  if (!l.Load("judgement", p.judgement)) {
    skin.present.judgement = false;
  } else {
    SetFrame(p.judgement, p.judgement.width, p.judgement.height / 3);
  }
  LoadPairs(l, skin);
  // This has to follow LoadNumbersAndBalloons, which loads both balloons and would set their
  // widths again. The potato balloon keeps its width even when it came from the same picture.
  if (l.options.Windowmode < 2) {
    p.rollBalloon.width = 0;
    p.burstBalloon.width = 0;
  }
  l.Load("mtaikoflash_red", p.mTaikoFlashRed);
  l.Load("mtaikoflash_blue", p.mTaikoFlashBlue);
  l.Load("mtaikoflower", p.mTaikoFlower);
  LoadExplosion(l, "explosion_upper", s.explosionFrames, p.explosionUpper, p.explosionUpperGreat);
  LoadExplosion(l, "explosion_lower", s.explosionFramesLower, p.explosionLower,
                p.explosionLowerGreat);
  if (l.Load("explosion_soul", p.explosionSoul) && s.soulExplosionFrames >= 1)
    SetFrame(p.explosionSoul, p.explosionSoul.width / s.soulExplosionFrames,
             p.explosionSoul.height / 2);
  LoadCut(l, "fire", p.fire, s.fireFrames, 1);
  // The sheet has one column more than soulFrames, so a setting of 1 cuts it in two.
  LoadCut(l, "soul", p.soul, s.soulFrames + 1, 1);
  LoadCut(l, "gogosplash", p.goGoSplash, s.goGoSplashFrames, 1);
}

}  // namespace

// Only a missing notes picture makes this return false. The notes come before the helpers because
// LoadNotesAndMarks derives its cell sizes from them, while a background of the wrong size is
// reported and dropped and loading goes on.
bool LoadPicturesUpToEffects(Loader& l, Skin& skin) {
  SkinPictures& p = skin.pic;
  if (l.Load("songselectbg", p.songSelectBg) &&
      (p.songSelectBg.width != 512 || p.songSelectBg.height != 384)) {
    l.Message("選曲画面の背景画像サイズは512*384ピクセルにしてください");
    Drop(p.songSelectBg, true);
  }
  if (!l.Load("notes", p.notes)) {
    // The message names the file and the folders it was looked for in, so a broken install
    // says where it expected the skin.
    l.Message("ノート画像がありません\n" + ImageSearchDescription(l.paths, "notes"));
    return false;
  }
  LoadNotesAndMarks(l, skin);
  LoadFonts(l, skin);
  LoadNumbersAndBalloons(l, skin);
  LoadEffects(l, skin);
  return true;
}

}  // namespace kb::skin
