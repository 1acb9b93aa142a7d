// The three demo songs: their plans, the music rendered from them and charts that follow it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_out.h"
#include "music.h"
#include "platform/encoding.h"

namespace gen {
namespace {

// Plans the demo songs as lists of measures and writes each one twice from the same plan, as
// rendered music and as a chart, so the notes follow the drums that are heard. Groove strings and
// chords become measures, mostly four at a time through Phrase. WriteSongs passes the finished
// plan to RenderSong, and to Body, which asks NotesOf for the line of a measure. Chart text grows
// strictly in call order, so the header, course lines, start, body and end must be issued in that
// sequence. The second song's branch range and balloon counts depend on the order in which its
// measures are pushed.
struct Chord {
  int root;
  bool minor;
};

// Drum grooves, 16 steps.
struct Groove {
  // One character is one step. NotesOf takes only 'x' as a hit for kick and snare, but anything
  // except '.' for the hat. Make turns each pointer into a std::string, so none may be null.
  const char *kick, *snare, *hat;
};
constexpr Groove kStraight{"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."};
constexpr Groove kDrive{"x.....x.x.......", "....x.......x..x", "x.xox.x.x.xox.x."};
constexpr Groove kFunk{"x..x..x...x..x..", "....x..x....x...", "xxxxxxxxxxxxxxox"};
constexpr Groove kFill{"x.......", "........xxxxxxxx", "x.x.x.x........."};

// Patterns are cut to the measure's length; a shorter one stays short and is not padded. The bass
// must not be null, while a null melody gives an empty one.
Measure Make(int steps, const Groove& g, Chord c, const char* bass, const char* melody) {
  Measure m;
  m.steps = steps;
  m.kick = std::string(g.kick).substr(0, steps);
  m.snare = std::string(g.snare).substr(0, steps);
  m.hat = std::string(g.hat).substr(0, steps);
  m.chordRoot = c.root;
  m.minor = c.minor;
  m.bass = std::string(bass).substr(0, steps);
  m.melody = melody ? std::string(melody).substr(0, steps) : "";
  return m;
}

Measure Fill(Chord c) {
  // kStraight only serves to get the chord and bass in place; all three drum lanes are replaced
  // below. The melody stays empty here, and Phrase puts one back.
  Measure m = Make(16, kStraight, c, "c.......c.c.c.c.", nullptr);
  m.kick = std::string("x.......") + "........";
  m.snare = std::string(kFill.snare);
  m.hat = std::string(kFill.hat);
  m.fill = true;
  return m;
}

Measure Held(Chord c) {
  // The drums and crash are for the music alone: NotesOf returns early for a held measure and
  // never looks at them.
  Measure m = Make(16, Groove{"x...............", "................", "................"}, c,
                   "c---------------", "5...............");
  m.held = true;
  m.crash = true;
  return m;
}

Measure CountIn(Chord c) {
  // The hats fall on steps 0, 4, 8 and 12, none of which the hat rule in NotesOf accepts, so the
  // count-in adds no notes to the chart.
  Measure m = Make(16, Groove{"................", "................", "x...x...x...x..."}, c,
                   "................", nullptr);
  return m;
}

// Four measures over a four-chord progression; the last one a fill when asked.
void Phrase(std::vector<Measure>& out, const Groove& g, const std::vector<Chord>& chords,
            const char* bass, const std::vector<const char*>& melody, bool endWithFill,
            bool goGo = false, double scroll = 1.0) {
  // Entries 0 to 3 of the chords and the melody are read without a check, so both lists need four.
  for (int i = 0; i < 4; ++i) {
    Measure m = (endWithFill && i == 3) ? Fill(chords[i]) : Make(16, g, chords[i], bass, melody[i]);
    // Fill ignores the phrase's bass and melody; the melody is restored so that the tune runs on
    // over the drum fill.
    if (!melody.empty() && endWithFill && i == 3) m.melody = melody[3];
    // The crash on the first measure also makes its first note a big Don from Normal upwards.
    m.crash = i == 0;
    m.goGo = goGo;
    m.scroll = scroll;
    out.push_back(m);
  }
}

// Notes for one measure at a difficulty (0 easy .. 3 oni), from what the drums play.
std::string NotesOf(const Measure& m, int d, bool donSide = true, bool kaSide = true) {
  std::string n(m.steps, '0');
  const auto on = [&](const std::string& lane, int s) {
    // A lane may be shorter than the measure; steps past its end count as silent.
    return s < static_cast<int>(lane.size()) && lane[s] == 'x';
  };
  // This comes before the side and difficulty rules, so both players get the same balloon at every
  // difficulty. Sixteen steps give 7000000000008000, a text that WriteSongs searches for; change
  // both together.
  if (m.held) {
    n[0] = '7';
    n[m.steps - 4] = '8';
    return n;
  }
  // Easy and Normal get a roll over the second half in place of the fast run: 1000000050000008 for
  // 16 steps. The sides are not consulted, so both players would get it.
  if (m.fill && d <= 1) {
    n[0] = '1';
    n[m.steps / 2] = '5';
    n[m.steps - 1] = '8';
    return n;
  }
  // Later rules override earlier ones, so their order matters. A kStraight measure without crash
  // or go-go gives 1000000010002000 on Easy, 1000200010002000 on Normal, 1000202010002020 on Hard
  // and 1020202010202020 on Oni.
  for (int s = 0; s < m.steps; ++s) {
    const bool quarter = s % 4 == 0, eighth = s % 2 == 0;
    char c = '0';
    if (on(m.kick, s) && donSide) {
      if ((d == 0 && s % 8 == 0) || (d == 1 && eighth) || d >= 2) c = '1';
    }
    if (on(m.snare, s) && kaSide) {
      // A snare replaces a kick on the same step, since a step holds only one note.
      if ((d == 0 && s % 8 == 4 && s >= 8) || (d == 1 && eighth) || d >= 2) c = '2';
      // Hard keeps every other step of the run, while Oni plays it whole as 1112 groups. A 16-step
      // fill thus ends in 20202020 or 11121112 outside go-go time.
      if (m.fill && d == 2 && !eighth) c = '0';
      if (m.fill && d == 3) c = s % 4 == 3 ? '2' : '1';
    }
    // Hats only fill steps still empty, and never in a fill, where they would put back notes that
    // were just thinned out.
    if (c == '0' && !m.fill && kaSide && d >= 2 && m.hat.size() > static_cast<size_t>(s) &&
        m.hat[s] != '.') {
      if (d == 3 && s % 4 == 2) c = '2';
      if (d == 2 && s % 8 == 6) c = '2';
    }
    if (m.crash && s == 0 && donSide && d >= 1) c = '3';
    // Only a Ka is enlarged here, so with kaSide off no big Ka can appear.
    if (m.goGo && d >= 2 && s == 12 && c == '2') c = '4';
    (void)quarter;
    n[s] = c;
  }
  return n;
}

struct ChartText {
  std::string text;
  void Line(const std::string& s) { text += s + "\r\n"; }
};

// The body lines of one block: commands where the plan changes, one measure a line.
void Body(ChartText& t, const std::vector<Measure>& ms, int d, bool donSide, bool kaSide,
          int branchFrom = -1, int branchTo = -1) {
  // These mirror what the chart has been told so far. Commands are written only on a change, so a
  // plain 4/4 measure at scroll 1 needs none.
  int steps = 16;
  double scroll = 1.0;
  bool goGo = false;
  for (size_t i = 0; i < ms.size(); ++i) {
    const Measure& m = ms[i];
    if (m.steps != steps) {
      t.Line("#MEASURE " + std::to_string(m.steps / 4) + "/4");
      steps = m.steps;
    }
    if (m.scroll != scroll) {
      // The first four characters are kept: 0.8 becomes 0.80 and 1.5 becomes 1.50.
      t.Line("#SCROLL " + std::to_string(m.scroll).substr(0, 4));
      scroll = m.scroll;
    }
    if (m.goGo != goGo) {
      t.Line(m.goGo ? "#GOGOSTART" : "#GOGOEND");
      goGo = m.goGo;
    }
    // The default of -1 matches no index, so a song without branches never gets here.
    if (static_cast<int>(i) == branchFrom) {
      // The track is chosen from the accuracy before the section: 75 % for Expert, 90 % Master.
      t.Line("#BRANCHSTART p,75,90");
      const char* tracks[3] = {"#N", "#E", "#M"};
      for (int k = 0; k < 3; ++k) {
        t.Line(tracks[k]);
        // The tracks use difficulties 1, 2 and 3 whatever d is. No commands are written inside
        // this loop, so all measures of the range must share the length, scroll and go-go state of
        // the first.
        for (int j = branchFrom; j < branchTo; ++j)
          t.Line(NotesOf(ms[j], 1 + k, donSide, kaSide) + ",");
      }
      t.Line("#BRANCHEND");
      // The loop's own increment then moves on to branchTo, the first measure after the section.
      i = branchTo - 1;
      continue;
    }
    t.Line(NotesOf(m, d, donSide, kaSide) + ",");
  }
  // Go-go time that lasts to the final measure is closed here, before the caller writes the end of
  // the chart.
  if (goGo) t.Line("#GOGOEND");
}

// One count for each held measure, in plan order: three of them at 5 give 5,5,5, and none gives an
// empty list.
std::string BalloonList(const std::vector<Measure>& ms, int perBalloon) {
  std::string list;
  for (const Measure& m : ms) {
    if (!m.held) continue;
    if (!list.empty()) list += ",";
    list += std::to_string(perBalloon);
  }
  return list;
}

void WriteCp932(const std::filesystem::path& path, const std::string& utf8) {
  // Binary mode keeps the CRLF endings as they are; text mode on Windows would add a second
  // carriage return.
  std::ofstream(path, std::ios::binary) << kb::Utf8ToCp932(utf8);
}

void Header(ChartText& t, const SongPlan& s, const std::string& wave, double demo) {
  t.Line("TITLE:" + s.title);
  t.Line("SUBTITLE:--" + s.subtitle);
  // Any fraction of the tempo is cut off, so plans should use whole numbers.
  t.Line("BPM:" + std::to_string(static_cast<int>(s.bpm)));
  t.Line("WAVE:" + wave);
  t.Line("OFFSET:0");
  t.Line("SONGVOL:100");
  t.Line("SEVOL:100");
  t.Line("DEMOSTART:" + std::to_string(demo).substr(0, 5));
}

// Plain: one course per difficulty.
SongPlan FirstSong() {
  SongPlan s{"01_hajimete", "はじめての祭り", "Korinbo デモ曲", 128, 62, {}};
  const std::vector<Chord> verse{{0, false}, {9, true}, {5, false}, {7, false}};
  const char* bass = "c.....c.f...c...";
  const std::vector<const char*> mA{"3...2...1...2...", "1...3...2.......", "4...3...2...1...",
                                    "2...1...2......."};
  const std::vector<const char*> mB{"5...6...5...3...", "6...5...3...2...", "3...5...6...8...",
                                    "6.......5......."};
  s.measures.push_back(CountIn(verse[0]));
  Phrase(s.measures, kStraight, verse, bass, mA, false);
  Phrase(s.measures, kStraight, verse, bass, mA, true);
  Phrase(s.measures, kDrive, verse, bass, mA, true);
  s.measures.push_back(Held(verse[3]));
  Phrase(s.measures, kDrive, verse, "c.c...c.f.f...c.", mB, false, true);
  Phrase(s.measures, kDrive, verse, "c.c...c.f.f...c.", mB, true, true);
  Phrase(s.measures, kStraight, verse, bass, mA, true);
  s.measures.push_back(Held(verse[1]));
  Phrase(s.measures, kDrive, verse, "c.c...c.f.f...c.", mB, false, true);
  Phrase(s.measures, kDrive, verse, "c.c...c.f.f...c.", mB, true, true);
  s.measures.push_back(Held(verse[0]));
  return s;
}

// Branches, scroll changes, go-go, balloons, a potato and measures of 3 and 2 beats.
SongPlan SecondSong() {
  SongPlan s{"02_wakaremichi", "分かれ道ファンク", "Korinbo デモ曲", 150, 60, {}};
  const std::vector<Chord> prog{{9, true}, {5, false}, {0, false}, {7, false}};
  const char* bass = "c..c..f...c..o..";
  const std::vector<const char*> mA{"6..5..3...2..3..", "1..2..3...5.....", "5..6..5...3..2..",
                                    "3.......2......."};
  const std::vector<const char*> mB{"8..6..5...6..8..", "9..8..6...5.....", "6..8..9...8..6..",
                                    "5.......6......."};
  // Positions matter here: the count-in is measure 0, the first two phrases are 1 to 8, the branch
  // section 9 to 16 and the held measure 17. WriteSongs passes 9 and 17 to Body, so anything
  // inserted earlier must shift both.
  s.measures.push_back(CountIn(prog[0]));
  Phrase(s.measures, kFunk, prog, bass, mA, false);
  Phrase(s.measures, kFunk, prog, bass, mA, true);
  Phrase(s.measures, kFunk, prog, bass, mA, false);  // the branch section: 8 measures
  Phrase(s.measures, kDrive, prog, bass, mA, true);
  s.measures.push_back(Held(prog[2]));
  // A waltz-time bridge in 3/4, then one 2/4 measure of fill.
  for (int i = 0; i < 6; ++i) {
    Measure m = Make(12, Groove{"x...........", "....x...x...", "x.x.x.x.x.x."}, prog[i % 4],
                     "c...f...f...", i % 2 ? "3...2...1..." : "5...3...2...");
    m.crash = i == 0;
    m.scroll = 0.8;
    s.measures.push_back(m);
  }
  // Eight steps make Body write 2/4. As a fill on Hard it becomes 10002020: the kick, then every
  // other snare.
  Measure two = Make(8, Groove{"x.......", "....xxxx", "x.x....."}, prog[3], "c...c.c.", nullptr);
  two.fill = true;
  s.measures.push_back(two);
  Phrase(s.measures, kFunk, prog, bass, mB, false, true, 1.5);
  Phrase(s.measures, kFunk, prog, bass, mB, true, true, 1.5);
  // Planned like any other held measure, it first comes out as a balloon; WriteSongs rewrites its
  // line afterwards.
  Measure potato = Held(prog[0]);
  s.measures.push_back(potato);
  Phrase(s.measures, kFunk, prog, bass, mB, true, true, 2.0);
  Phrase(s.measures, kFunk, prog, bass, mA, true);
  s.measures.push_back(Held(prog[0]));
  return s;
}

SongPlan ThirdSong() {
  SongPlan s{"03_futari", "ふたりで太鼓", "Korinbo デモ曲", 140, 65, {}};
  const std::vector<Chord> prog{{0, false}, {9, true}, {5, false}, {7, false}};
  const char* bass = "c...c.f.c...f.c.";
  const std::vector<const char*> mA{"1...2...3...5...", "3...2...1.......", "5...3...2...3...",
                                    "2.......1......."};
  const std::vector<const char*> mB{"5.6.5...3...5...", "6...5...3.......", "3.5.6...8...6...",
                                    "5.......3......."};
  s.measures.push_back(CountIn(prog[0]));
  Phrase(s.measures, kStraight, prog, bass, mA, false);
  Phrase(s.measures, kStraight, prog, bass, mA, true);
  Phrase(s.measures, kDrive, prog, bass, mB, false);
  Phrase(s.measures, kDrive, prog, bass, mB, true);
  s.measures.push_back(Held(prog[3]));
  Phrase(s.measures, kFunk, prog, bass, mB, false, true);
  Phrase(s.measures, kFunk, prog, bass, mB, true, true);
  Phrase(s.measures, kStraight, prog, bass, mA, false);
  Phrase(s.measures, kDrive, prog, bass, mA, true);
  Phrase(s.measures, kFunk, prog, bass, mB, true, true);
  s.measures.push_back(Held(prog[0]));
  return s;
}

void WriteSong(const std::filesystem::path& genre, const SongPlan& s, const std::string& chart) {
  const std::filesystem::path folder = genre / s.folder;
  // The folder must exist before either file is opened, as opening a stream does not create
  // directories.
  std::filesystem::create_directories(folder);
  WriteOgg((folder / (s.folder + ".ogg")).string(), RenderSong(s), kMusicRate, 0.1f);
  WriteCp932(folder / (s.folder + ".kba"), chart);
}

}  // namespace

void WriteSongs(const std::filesystem::path& root) {
  const std::filesystem::path genre = root / "songs";
  std::filesystem::create_directories(genre);
  WriteCp932(genre / "genre.ini", "[Genre]\r\nGenreName=デモ曲\r\nGenreColor=#E8412F\r\n");
  {
    const SongPlan s = FirstSong();
    ChartText t;
    Header(t, s, s.folder + ".ogg", 30.0);
    const char* courses[4] = {"Easy", "Normal", "Hard", "Oni"};
    const int levels[4] = {2, 4, 6, 8}, balloon[4] = {5, 8, 12, 16};
    for (int d = 3; d >= 0; --d) {
      t.Line(std::string("COURSE:") + courses[d]);
      t.Line("LEVEL:" + std::to_string(levels[d]));
      t.Line("BALLOON:" + BalloonList(s.measures, balloon[d]));
      t.Line("#START");
      Body(t, s.measures, d, true, true);
      t.Line("#END");
      t.Line("");
    }
    WriteSong(genre, s, t.text);
  }
  {
    SongPlan s = SecondSong();
    ChartText t;
    Header(t, s, s.folder + ".ogg", 20.0);
    t.Line("COURSE:Oni");
    t.Line("LEVEL:7");
    // Balloons and the potato, in chart order: the third held measure is the potato.
    t.Line("BALLOON:10,14,10");
    t.Line("#START");
    // The body is kept apart so that the potato can be swapped in before it joins the header.
    ChartText body;
    // Outside the branch the notes follow difficulty 2, the same as the #E track.
    Body(body, s.measures, 2, true, true, 9, 17);
    // The third held measure holds a potato in place of a balloon.
    size_t found = 0;
    int held = 0;
    while ((found = body.text.find("7000000000008000,", found)) != std::string::npos) {
      // The second match is the measure SecondSong plans as the potato. The new text is also 16
      // characters long, so the comma stays and the search can resume right after it.
      if (++held == 2) body.text.replace(found, 16, "9000000000000080");
      found += 16;
    }
    t.text += body.text;
    t.Line("#END");
    WriteSong(genre, s, t.text);
  }
  {
    const SongPlan s = ThirdSong();
    ChartText t;
    Header(t, s, s.folder + ".ogg", 25.0);
    t.Line("COURSE:Normal");
    t.Line("LEVEL:5");
    t.Line("BALLOON:" + BalloonList(s.measures, 10));
    t.Line("STYLE:Single");
    t.Line("#START");
    Body(t, s.measures, 2, true, true);
    t.Line("#END");
    t.Line("STYLE:Double");
    // Player 1 takes the kick (Don) side, player 2 the snare and hat (Ka) side; both play the
    // balloons, rolls and big notes.
    t.Line("#START P1");
    // A plain kStraight measure splits into 1000000010000000 here and 0000202000002020 for player
    // 2. The parts are not always an exact split of the single chart: in kDrive the kick on step 6
    // hides a hat, which player 2 does get.
    Body(t, s.measures, 2, true, false);
    t.Line("#END");
    t.Line("#START P2");
    Body(t, s.measures, 2, false, true);
    t.Line("#END");
    WriteSong(genre, s, t.text);
  }
}

}  // namespace gen
