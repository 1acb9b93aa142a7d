// Screen positions of the play screen and the result display, from dispconf.ini.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/sprite.h"
#include "platform/search_folder.h"
#include "settings/options.h"

namespace kb {

struct PlayerLayout {
  int32_t scrollFieldY = 0;  // centre of the player's scroll field
  int32_t seNotesY = 0;
  int32_t normaGaugeX = 0, normaGaugeY = 0;
  int32_t scoreX = 0, scoreY = 0;
  int32_t addScoreX = 0, addScoreY = 0;
  int32_t rollBalloonX = 0, rollBalloonY = 0;
  int32_t rollNumberX = 0, rollNumberY = 0;
  int32_t burstBalloonX = 0, burstBalloonY = 0;
  int32_t burstNumberX = 0, burstNumberY = 0;
  int32_t comboBalloonX = 0, comboBalloonY = 0;
  int32_t comboNumberX = 0, comboNumberY = 0;
  int32_t branchBalloonX = 0, branchBalloonY = 0;
  int32_t courseSymbolX = 0, courseSymbolY = 0;
  int32_t playerCharacterX = 0, playerCharacterY = 0;
  int32_t playerCharacterBalloonX = 0, playerCharacterBalloonY = 0;
};

// Lifetime: one stage; rebuilt from the file at every read. Filled from the SingleLayout or the
// DoubleLayout section by the number of players; one-player mode uses player[0].
struct SingleLayout {
  int32_t scrollFieldHeight = 0;
  int32_t normaGaugeWidth = 0;
  std::array<PlayerLayout, 2> player;
  int32_t potatoBalloonX = 0, potatoBalloonY = 0;
  int32_t potatoNumberX = 0, potatoNumberY = 0;
  int32_t playerCharacterPotatoX = 0, playerCharacterPotatoY = 0;
  int32_t dancerY = 0;  // one-player only
  int32_t songTitleY = 0;
  // Our own key (section [Korinbo], skipped by other readers): only the newest added score is
  // drawn, so two additions close together never print over each other.
  bool addScoreNewestOnly = false;
};
using DoubleLayout = SingleLayout;

struct ResultPlayerLayout {
  int32_t boardX = 0, boardY = 0;
  int32_t scoreX = 0, scoreY = 0;
  int32_t maxComboX = 0, maxComboY = 0;
  int32_t greatX = 0, greatY = 0;
  int32_t goodX = 0, goodY = 0;
  int32_t badX = 0, badY = 0;
  int32_t rollX = 0, rollY = 0;
  int32_t rateX = 0, rateY = 0;
  int32_t fullComboX = 0, fullComboY = 0;
  int32_t newRecordX = 0, newRecordY = 0;
  int32_t gaugeX = 0, gaugeY = 0;
};

struct ResultLayout {
  std::array<ResultPlayerLayout, 2> player;
  int32_t gaugeWidth = 0;
  int32_t songTitleX = 0, songTitleY = 0;
  int32_t songSubTitleX = 0, songSubTitleY = 0;
};

struct Layout {
  SingleLayout play;
  ResultLayout result;
};

// Sets the frame to 512 x 384, reads dispconf.ini from the first search folder holding one,
// clamps the scroll field, completes the defaults and writes every key back to that file (or
// to the program directory's when none exists). Then, in memory only, the lanes get the field
// height and, outside Windowmode 2, the score-strip positions.
void LoadLayout(const SearchPaths& paths, int playerCount, const Options& options,
                FrameBuffer& frame, Layout& layout, LaneViewports& lanes);

}  // namespace kb
