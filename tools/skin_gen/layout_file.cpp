// The default skin's dispconf.ini: the play screen laid out for our pictures, so that at any
// combo, score and added score nothing covers the judgement mark, the mascot or a neighbour.
// It goes into the program directory only where none is, or where the one there is still ours
// (its first line): a file of the user's own is never replaced.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace gen {
namespace {

constexpr char kMarker[] = "; Korinbo default skin layout";

// One player: the lane 164..220; above it, left to right, the mascot and its course symbol in
// the corner over the judgement word, the roll and balloon counters, the added score over the
// score; the gauge on top, its soul high enough that notes flying to it stay in the frame.
constexpr char kSingle[] =
    "[SingleLayout]\r\n"
    "ScrollFieldHeight=56\r\nScrollFieldY=192\r\nSENotesY=230\r\n"
    "NormaGaugeWidth=256\r\nNormaGaugeX=344\r\nNormaGaugeY=100\r\n"
    "ScoreX=450\r\nScoreY=150\r\nAddScoreX=430\r\nAddScoreY=125\r\n"
    "RollBalloonX=200\r\nRollBalloonY=136\r\nRollNumberX=211\r\nRollNumberY=126\r\n"
    "BurstBalloonX=300\r\nBurstBalloonY=136\r\nBurstNumberX=300\r\nBurstNumberY=124\r\n"
    "PotatoBalloonX=320\r\nPotatoBalloonY=192\r\nPotatoNumberX=320\r\nPotatoNumberY=182\r\n"
    "ComboBalloonX=188\r\nComboBalloonY=154\r\nComboNumberX=180\r\nComboNumberY=154\r\n"
    "BranchBalloonX=175\r\nBranchBalloonY=116\r\n"
    "CourseSymbolX=135\r\nCourseSymbolY=84\r\n"
    "PlayerCharacterX=80\r\nPlayerCharacterY=84\r\n"
    "PlayerCharacterBalloonX=80\r\nPlayerCharacterBalloonY=80\r\n"
    "PlayerCharacterPotatoX=80\r\nPlayerCharacterPotatoY=80\r\n"
    "DancerY=312\r\nSongTitleY=254\r\n";

// Two players: the lanes 118..174 and 218..274, the gap between them just high enough for the
// second player's judgement word. Player 1's HUD above its lane, player 2's below its own,
// mirrored: the gauges next to the lanes (their souls near enough to the lanes that the notes'
// arcs stay in the frame), the scores in the outer corners at the arcs' start, away from their
// flight.
constexpr char kDouble[] =
    "[DoubleLayout]\r\n"
    "ScrollFieldHeight=56\r\nScrollFieldP1Y=146\r\nScrollFieldP2Y=246\r\n"
    "SENotesP1Y=181\r\nSENotesP2Y=284\r\nNormaGaugeWidth=256\r\n"
    "NormaGaugeP1X=344\r\nNormaGaugeP2X=344\r\nNormaGaugeP1Y=105\r\nNormaGaugeP2Y=304\r\n"
    "ScoreP1X=50\r\nScoreP2X=50\r\nScoreP1Y=12\r\nScoreP2Y=372\r\n"
    "AddScoreP1X=160\r\nAddScoreP2X=160\r\nAddScoreP1Y=12\r\nAddScoreP2Y=372\r\n"
    "RollBalloonP1X=300\r\nRollBalloonP2X=300\r\nRollBalloonP1Y=42\r\nRollBalloonP2Y=348\r\n"
    "RollNumberP1X=311\r\nRollNumberP2X=311\r\nRollNumberP1Y=32\r\nRollNumberP2Y=338\r\n"
    "BurstBalloonP1X=400\r\nBurstBalloonP2X=400\r\nBurstBalloonP1Y=42\r\n"
    "BurstBalloonP2Y=348\r\n"
    "BurstNumberP1X=400\r\nBurstNumberP2X=400\r\nBurstNumberP1Y=30\r\nBurstNumberP2Y=336\r\n"
    "PotatoBalloonX=320\r\nPotatoBalloonY=196\r\nPotatoNumberX=320\r\nPotatoNumberY=186\r\n"
    "ComboBalloonP1X=188\r\nComboBalloonP2X=188\r\nComboBalloonP1Y=80\r\n"
    "ComboBalloonP2Y=312\r\n"
    "ComboNumberP1X=180\r\nComboNumberP2X=180\r\nComboNumberP1Y=80\r\nComboNumberP2Y=312\r\n"
    "BranchBalloonP1X=175\r\nBranchBalloonP2X=175\r\nBranchBalloonP1Y=56\r\n"
    "BranchBalloonP2Y=322\r\n"
    "CourseSymbolP1X=115\r\nCourseSymbolP2X=115\r\nCourseSymbolP1Y=47\r\n"
    "CourseSymbolP2Y=305\r\n"
    "PlayerCharacterP1X=60\r\nPlayerCharacterP2X=60\r\nPlayerCharacterP1Y=46\r\n"
    "PlayerCharacterP2Y=305\r\n"
    "PlayerCharacterBalloonP1X=60\r\nPlayerCharacterBalloonP2X=60\r\n"
    "PlayerCharacterBalloonP1Y=38\r\nPlayerCharacterBalloonP2Y=334\r\n"
    "PlayerCharacterPotatoX=60\r\nPlayerCharacterPotatoY=38\r\nSongTitleY=204\r\n";

}  // namespace

void WriteLayout(const std::filesystem::path& root) {
  const std::filesystem::path file = root / "dispconf.ini";
  if (std::filesystem::exists(file)) {
    std::ifstream in(file, std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (first.rfind(kMarker, 0) != 0) return;  // the user's own
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << kMarker << " (written by the build; remove this line to keep your own changes)\r\n"
      << kSingle << kDouble << "[Korinbo]\r\nAddScoreNewestOnly=1\r\n";
}

}  // namespace gen
