// A generated song collection for the benchmarks: genre folders of charts with four courses
// each (3-10 KB), titles in ASCII or in UTF-8, written to a temporary folder that is removed
// with the collection.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kb::test {

// A realistic chart: header, four courses of notes, a few commands; its size grows with seed.
// utf8: the title and subtitle are Japanese, written in UTF-8.
inline std::string MakeCollectionChart(int seed, bool utf8) {
  const std::string title = utf8 ? "\xE6\x9B\xB2 " : "Song ";               // "曲 "
  const std::string artist = utf8 ? "\xE6\xAD\x8C\xE6\x89\x8B" : "Artist";  // "歌手"
  std::string text = "TITLE:" + title + std::to_string(seed) + "\nSUBTITLE:--" + artist +
                     "\nBPM:" + std::to_string(100 + seed % 100) +
                     "\nWAVE:song.ogg\nOFFSET:-1.5\n" + "SONGVOL:100\nSEVOL:100\nDEMOSTART:30.5\n";
  static const char* kCourses[] = {"Easy", "Normal", "Hard", "Oni"};
  const int measures = 40 + seed % 96;  // 3 to 10 KB in all
  for (int c = 0; c < 4; ++c) {
    text += std::string("COURSE:") + kCourses[c] + "\nLEVEL:" + std::to_string(2 + 2 * c) +
            "\nBALLOON:10,20\nSCOREINIT:300\nSCOREDIFF:100\n#START\n";
    for (int m = 0; m < measures; ++m) {
      if (m % 8 == 0) text += "#GOGOSTART\n";
      text += "1020102010201020,\n";
      if (m % 8 == 4) text += "#GOGOEND\n";
    }
    text += "#END\n";
  }
  return text;
}

struct SongCollection {
  std::string dir;
  std::vector<std::string> files;
  size_t bytes = 0;
  SongCollection(bool utf8, int genres, int chartsPerGenre) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kb_bench_songs_XXXXXX";
    dir = mkdtemp(tmpl);
    for (int g = 0; g < genres; ++g) {
      const fs::path genre = fs::path(dir) / ("Genre" + std::to_string(g));
      fs::create_directories(genre);
      std::ofstream(genre / "genre.ini")
          << "[Genre]\nGenreName=Genre " << g << "\nGenreColor=#203040\n";
      for (int i = 0; i < chartsPerGenre; ++i) {
        const fs::path song = genre / ("song" + std::to_string(i));
        fs::create_directories(song);
        const std::string chart = MakeCollectionChart(g * chartsPerGenre + i, utf8);
        std::ofstream((song / "song.kba").string(), std::ios::binary) << chart;
        files.push_back((song / "song.kba").string());
        bytes += chart.size();
      }
    }
  }
  SongCollection(const SongCollection&) = delete;
  SongCollection& operator=(const SongCollection&) = delete;
  ~SongCollection() { std::filesystem::remove_all(dir); }
};

}  // namespace kb::test
