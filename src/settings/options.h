// The user's settings: config.ini section "options" and keyconf.ini section "KeyAssignment",
// both beside the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kb {

// Lifetime: the whole run. Read once at start; function keys and the select screen change
// some values in memory, only SortMode is written back (at exit).
// A judge window of config.ini left empty: the judge level decides it.
constexpr uint16_t kJudgeRangeUnset = 5000;

struct Options {
  uint32_t Framerate = 120;
  uint16_t Playmode = 0;  // 0 = autoplay
  uint16_t Autostart = 0;
  uint16_t Windowmode = 0;  // 0 captioned, 1 border-less, 2 512 x 384 with the score strip
  uint16_t Showscore = 0;
  uint16_t Notedist = 0;
  int JudgeLevel = 0;
  uint16_t ShowResult = 0;
  int WindowWidth = 512;
  long WavBufferSize = 0;        // KB; 0 = decode the whole song first
  uint16_t KeyAction = 0;        // 1 = keys work while the window is inactive
  double playSpeedFactor = 1.0;  // 1 / Playspeed, within 0.25 .. 4
  int SongSelect = 0;            // as used (the Windowmode rule applied)
  int SongSelectWritten = 0;     // as written back
  uint16_t ShowResultWritten = 0;
  int SearchAllDirectory = 0;
  uint16_t JudgeRangeGreat = kJudgeRangeUnset;
  uint16_t JudgeRangeGood = kJudgeRangeUnset;
  uint16_t JudgeRangeBad = kJudgeRangeUnset;
  std::string SelectFontName;     // CP932, at most 255 bytes
  std::string Language;           // "japanese" when empty
  bool useOpenGLPresent = false;  // only its presence is read
  int PlaySongDemo = 0;
  int FullScreen = 0;
  uint16_t NoteBound = 1;
  uint16_t SortMode = 0;
};

// The eight drum keys as Windows virtual-key codes, in file order.
struct KeyAssignment {
  uint16_t L_KaP1 = 68;    // D
  uint16_t L_DongP1 = 70;  // F
  uint16_t R_DongP1 = 74;  // J
  uint16_t R_KaP1 = 75;    // K
  uint16_t L_KaP2 = 67;    // C
  uint16_t L_DongP2 = 86;  // V
  uint16_t R_DongP2 = 77;  // M
  uint16_t R_KaP2 = 188;   // comma
  bool operator==(const KeyAssignment&) const = default;
};

// Reads config.ini and keyconf.ini in programDirectory with their defaults, limits every
// value and writes both files back complete. Files that can't be written are left alone.
void LoadOptions(const std::string& programDirectory, Options& options, KeyAssignment& keys);

// keyconf.ini's eight codes in file (slot) order, and one of them set by its slot.
std::array<uint16_t, 8> SlotKeys(const KeyAssignment& keys);
void SetSlotKey(KeyAssignment& keys, int slot, uint16_t code);
// Writes keyconf.ini's eight codes as a start writes them back.
bool SaveKeys(const std::string& programDirectory, const KeyAssignment& keys);

// Writes the sort mode in use as SortMode (at program exit).
void WriteSortMode(const std::string& programDirectory, uint16_t sortMode);

}  // namespace kb
