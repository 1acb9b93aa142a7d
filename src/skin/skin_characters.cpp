// Course symbols, the player characters, the mob, the clear mark and the result pictures.
#include <algorithm>
#include <string>

#include "skin/skin_load.h"

namespace kb::skin {
namespace {

// The division truncates: a 512-wide picture in 5 columns gets frames 102 wide, and its last 2
// columns belong to no frame. Divisor turns a count of 0 or less, which mobFrames may hold, into
// 1, so the whole side is one frame. A picture that fails to load is not cut.
void LoadCut(Loader& l, std::string_view name, Sprite& s, int columns, int rows) {
  if (l.Load(name, s)) SetFrame(s, s.width / Divisor(columns), s.height / Divisor(rows));
}

// Right half of a picture into its own sprite.
Sprite Half(const Sprite& s, int index) {
  // Index 0 takes the left half and 1 the right. An odd width loses its last column: 101 gives w =
  // 50, and index 1 copies columns 50 to 99.
  const int w = s.width / 2;
  return CopyRect(s, index * w, 0, w, s.height);
}

}  // namespace

void LoadCharacters(Loader& l, Skin& skin) {
  static constexpr const char* kSymbols[] = {"coursesymbol_easy", "coursesymbol_normal",
                                             "coursesymbol_hard", "coursesymbol_oni"};
  SkinPictures& p = skin.pic;
  int courses[2] = {-1, -1};
  for (int i = 0; i < l.inputs.playerCount && i < 2; ++i) {
    // Keeps the index inside kSymbols: 7 shows the oni symbol and -1 the easy one.
    courses[i] = std::clamp(l.inputs.courseIndex[i], 0, 3);
    // The same course's symbol, once read, is the first player's: it is shared, not read again.
    if (i > 0 && courses[i] == courses[0] && p.courseSymbol[0].pixels) {
      p.courseSymbol[i] = p.courseSymbol[0];
      continue;
    }
    // A second player on the same course also gets here when the first symbol has no pixels, so
    // the name is then looked up again.
    LoadCut(l, kSymbols[courses[i]], p.courseSymbol[i], 2, 1);
  }
  LoadCut(l, "playerchar_p1", p.playerChar[0], 4, 5);
  LoadCut(l, "playerchar_p2", p.playerChar[1], 4, 5);
  LoadCut(l, "playercharballoon_p1", p.playerCharBalloon[0], 3, 1);
  LoadCut(l, "playercharballoon_p2", p.playerCharBalloon[1], 3, 1);
  LoadCut(l, "playercharpotato", p.playerCharPotato, 3, 1);
  LoadCut(l, "playercharpotato_p1", p.playerCharPotatoP1, 3, 1);
  LoadCut(l, "playercharpotato_p2", p.playerCharPotatoP2, 3, 1);
  LoadDancers(l, skin);
  LoadCut(l, "mob", p.mob, 1, l.settings.mobFrames);
  LoadCut(l, "clearmark", p.clearMark, 5, 1);
}

void LoadResultPictures(Loader& l, Skin& skin) {
  SkinPictures& p = skin.pic;
  l.Load("resultbg_clear", p.resultBgClear);
  if (l.Load("resultbg_failure", p.resultBgFailure) &&
      (p.resultBgFailure.width != p.resultBgClear.width ||
       p.resultBgFailure.height != p.resultBgClear.height)) {
    l.Message("resultbg_failueのサイズはresultbg_clearと同じにしてください");
    Drop(p.resultBgFailure, true);
  }
  Sprite board;
  // A whole board wins: it is split down the middle, and the two per-player names are not looked
  // up.
  if (l.Load("resultboard", board)) {
    p.resultBoard[0] = Half(board, 0);
    p.resultBoard[1] = Half(board, 1);
  } else {
    l.Load("resultboard_p1", p.resultBoard[0]);
    if (l.Load("resultboard_p2", p.resultBoard[1]) &&
        (p.resultBoard[1].width != p.resultBoard[0].width ||
         p.resultBoard[1].height != p.resultBoard[0].height)) {
      l.Message("resultboard_p2のサイズはresultboard_p1と同じにしてください");
      Drop(p.resultBoard[1], true);
    }
  }
  l.Load("resultmark_fullcombo", p.resultMarkFullCombo);
  l.Load("resultmark_newrecord", p.resultMarkNewRecord);
  if (l.Load("resultnumber_l", p.resultNumberL)) {
    SetFrame(p.resultNumberL, p.resultNumberL.width / 10, p.resultNumberL.height);
  } else {
    // The fallback shares fontM's pixels instead of copying them, so fontM must be loaded before
    // this step. Width 0 sets it apart from a real resultnumber_l, whose width is a tenth of the
    // picture.
    p.resultNumberL = p.fontM;
    p.resultNumberL.width = 0;
  }
  if (l.Load("resultnumber", p.resultNumber)) {
    SetFrame(p.resultNumber, p.resultNumber.width / 10, p.resultNumber.height);
  } else {
    p.resultNumber = p.font;
    p.resultNumber.width = 0;
  }
  LoadCut(l, "resultgauge", p.resultGauge, 1, 2);
  LoadCut(l, "resultmsg", p.resultMsg, 1, 2);
  l.Load("timingpanel", p.timingPanel);
  l.Load("timingpanel_2p", p.timingPanel2p);
}

}  // namespace kb::skin
