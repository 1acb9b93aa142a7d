// The two passes over the chart per player (header, then the chosen block's body), the
// finishing steps and the note table shared by both players.
#include "chart/chart_reader.h"

#include <algorithm>
#include <bit>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/chart_body.h"
#include "chart/chart_finish.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace kb {
namespace {

std::string Extension(const std::string& path) {
  return path.size() >= 4 ? path.substr(path.size() - 4) : path;
}

// The player's values from the BALLOON: lists: the combined list (at most 255 characters)
// holds player 1's text and a comma, then player 2's; each player reads from its own part.
std::vector<uint16_t> BalloonValues(std::string_view combined, size_t from) {
  std::string list(combined.substr(std::min(from, combined.size())));
  if (!list.empty() && !IsAsciiDigit(list.back())) list.pop_back();
  list.push_back(',');
  std::vector<uint16_t> values;
  std::string digits;
  for (char c : list) {
    if (IsAsciiDigit(c)) {
      digits.push_back(c);
    } else if (c == ',' && !digits.empty()) {
      const uint32_t value = ScanUnsigned(digits).value_or(0);
      values.push_back(static_cast<uint16_t>(value));
      digits.clear();
    }
  }
  return values;
}

void StoreHeader(const HeaderValues& h, int p, bool utf8File, ChartSet& set) {
  Chart& chart = set.charts[p];
  chart.gameType = h.gameType;
  chart.songVolume = h.songVolume;
  chart.seVolume = h.seVolume;
  chart.level = h.level;
  chart.offsetMs = h.offsetMs;
  chart.scrollMode = h.scrollMode;
  // A course still unset after the read (no COURSE: in the file) is Oni, as the scan has it.
  chart.course = h.course > 5 ? 3 : h.course;
  if (p == 0) {
    chart.title = h.title;
    chart.subtitle = h.subtitle;
    chart.subtitleShown = h.subtitleShown;
    if (h.waveSeen) {
      std::string name = utf8File ? h.waveOriginal : Cp932ToUtf8(h.waveOriginal);
      std::replace(name.begin(), name.end(), '\\', '/');
      chart.musicPath = set.chartFolder + name;
    }
  }
  set.initialBpm = h.bpm;
  set.musicVolumeFactor = h.musicVolumeFactor;
}

// The notes a body character can stand for at most: a drum digit one (its roll's end aside),
// a panel or keyed hexadecimal digit one per set bit.
size_t NotesOfCharacter(char c, bool hex) {
  if (!hex) return c >= '1' && c <= '9' ? 1 : 0;
  if (IsAsciiDigit(c)) return static_cast<size_t>(std::popcount(static_cast<unsigned>(c - '0')));
  const char lower = static_cast<char>(c | 0x20);
  if (lower < 'a' || lower > 'f') return 0;
  return static_cast<size_t>(std::popcount(static_cast<unsigned>(lower - 'a' + 10)));
}

// The drum notes of a line: its digits 1 to 9, 16 looked at a time.
size_t DrumNotesOfLine(std::string_view text) {
  size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8('1'), eight = _mm_set1_epi8(8);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)), one);
    // 1 to 9 are 0 to 8 after the subtraction, every other byte above 8 taken unsigned.
    const __m128i notes = _mm_cmpeq_epi8(_mm_min_epu8(v, eight), v);
    count += static_cast<size_t>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(notes))));
  }
#endif
  for (; i < text.size(); ++i) count += NotesOfCharacter(text[i], false);
  return count;
}

// About as many notes as each track of the block will hold, so its note array is allocated
// once: comments and command arguments only make the guess larger.
size_t NoteEstimate(std::span<const ChartLine> body, uint16_t gameType) {
  const bool hex = gameType == 1 || gameType == 2;
  size_t count = 0;
  for (const ChartLine& line : body) {
    if (!hex) {
      count += DrumNotesOfLine(line.text);
      continue;
    }
    for (char c : line.text) count += NotesOfCharacter(c, hex);
  }
  return count;
}

// The body pass's block choice made anew, with the course the header pass settled on.
std::span<const ChartLine> ChooseBody(const std::vector<ChartLine>& lines,
                                      const BlockChoiceInputs& in) {
  BlockSelector selector(in);
  size_t begin = lines.size(), end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineRole role = selector.Feed(lines[i].text);
    if (role == LineRole::BlockStart) begin = i + 1;
    if (role == LineRole::BlockEnd) {
      end = i;
      break;
    }
  }
  return {lines.data() + std::min(begin, end), lines.data() + end};
}

// The body pass: the block's lines to the reader.
void ReadBody(std::span<const ChartLine> body, BodyConfig config, BodyOutput& out) {
  config.noteEstimate = std::min(config.noteBudget, NoteEstimate(body, config.gameType));
  BodyReader reader(config, out);
  for (const ChartLine& line : body) reader.Line(line.text);
  reader.Finish();
}

// The BALLOON: lists of the taken blocks, player 1's first, cut to 255 characters.
struct BalloonLists {
  std::string combined;
  size_t player1End = 0;
};

BodyConfig MakeBodyConfig(const ChartSet& set, const ChartReadInputs& inputs,
                          const HeaderValues& header, int p, int players, BalloonLists& balloons) {
  if (header.blockTaken) {
    balloons.combined += header.takenBalloonText + ",";
    if (balloons.combined.size() > 255) balloons.combined.resize(255);
  }
  if (p == 0) balloons.player1End = balloons.combined.size();
  const std::string_view combined = balloons.combined;
  BodyConfig config;
  config.gameType = header.gameType;
  config.kbf = set.kbfChart;
  config.trackCount = header.blockHasBranches && !set.kbfChart ? 3 : 1;
  config.initialBpm = header.bpm > 0 ? header.bpm : 120.0;
  config.notesStripHas13 = inputs.notesStripHas13;
  config.balloonValues = p == 0 ? BalloonValues(combined.substr(0, balloons.player1End), 0)
                                : BalloonValues(combined, balloons.player1End);
  // Both players' notes and every track's spare entries fit the u16 note table.
  config.noteBudget = (kNoteTableLimit - 1 - 2 * 3 * 3) / static_cast<size_t>(players);
  return config;
}

// Moves a player's read into the chart set and the player's findings.
void StorePlayerResults(ChartSet& set, int p, BodyOutput& out, int trackCount,
                        PlayerChartValues& values) {
  StoreChartArrays(out, trackCount, set.charts[p]);
  values.notesCut = out.notesCut;
  for (int t = 0; t < kMaxTracks; ++t) {
    values.stats[t] = out.tracks[t].stats;
    set.balloonCounts[p][t] = out.tracks[t].balloonCount;
    set.denseBalloonCounts[t] = static_cast<uint16_t>(
        std::min(65535, set.denseBalloonCounts[t] + out.tracks[t].denseCount));
  }
  // The shared table keeps the last player's values where it has them.
  auto& table = set.measureStartTimes;
  const auto& own = out.measureStartTimes;
  if (table.size() < own.size()) table.resize(own.size(), 0);
  std::copy(own.begin(), own.end(), table.begin());
}

// Reads player p's course: the header pass, the body pass and the finishing steps.
void ReadPlayer(ChartSet& set, const ChartText& text, const std::array<uint16_t, 6>& playStyles,
                const ChartReadInputs& inputs, int p, int players, BalloonLists& balloons,
                BodyOutput& out, PlayerChartValues& values) {
  BlockChoiceInputs in;
  in.player = p;
  in.playerCount = players;
  in.courses = {set.charts[0].course, set.charts[1].course};
  in.playStyles = playStyles;
  values.header = ReadChartHeader(text.lines, in, inputs.courseFileActive);
  const HeaderValues& header = values.header;
  StoreHeader(header, p, text.utf8, set);
  // With the course the header pass began with, the body pass's choice is the header pass's
  // own, so its block is taken as found; a course the header pass set is chosen with anew.
  const bool sameChoice = in.courses[p] == header.course;
  in.courses[p] = header.course;
  const BodyConfig config = MakeBodyConfig(set, inputs, header, p, players, balloons);
  const auto& lines = text.lines;
  const std::span<const ChartLine> body =
      sameChoice ? std::span(lines).subspan(header.bodyBegin, header.bodyEnd - header.bodyBegin)
                 : ChooseBody(lines, in);
  ReadBody(body, config, out);
  FinishBody(out, config.trackCount, inputs.dancerLoopBeats);
  StorePlayerResults(set, p, out, config.trackCount, values);
}

// Player 2 plays on player 1's tempo records (as far as it has records) and both count the
// larger number of measures.
void ShareBetweenPlayers(ChartSet& set) {
  Chart& second = set.charts[1];
  Chart& first = set.charts[0];
  const size_t copied = std::min(second.tempoChanges.size(), first.tempoChanges.size());
  std::copy_n(first.tempoChanges.begin(), copied, second.tempoChanges.begin());
  const uint16_t measures = std::max(first.measureCount, second.measureCount);
  first.measureCount = measures;
  second.measureCount = measures;
}

}  // namespace

void ReadChartCourses(ChartSet& set, const std::string& path, const ChartText& text,
                      const std::array<uint16_t, 6>& playStyles, const ChartReadInputs& inputs,
                      std::array<PlayerChartValues, kMaxPlayers>& values) {
  set.currentChartPath = path;
  set.chartFolder = FolderOf(path);
  set.kbfChart = Extension(path) == ".kbf";
  const int players = std::clamp(inputs.playerCount, 1, 2);
  set.playerCount = players;
  std::array<BodyOutput, kMaxPlayers> outputs;
  BalloonLists balloons;
  for (int p = 0; p < players; ++p) {
    ReadPlayer(set, text, playStyles, inputs, p, players, balloons, outputs[p], values[p]);
  }
  if (players == 2) ShareBetweenPlayers(set);
  BuildNoteTable(set, {&outputs[0], &outputs[1]}, players);
  set.towerCourse = set.charts[0].course == 5;
}

}  // namespace kb
