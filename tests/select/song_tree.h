// A program directory made for one test: folders, charts, genre.ini and course files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "select/select_screen.h"
#include "select/song_list.h"

namespace kb::test {

class SongTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kb_songs_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes a file below the program directory, making its folders.
  void Write(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void Chart(const std::string& relative, const std::string& title, double oniLevel = 5) {
    Write(relative, "TITLE:" + title + "\nCOURSE:Oni\nLEVEL:" + std::to_string(oniLevel) +
                        "\n#START\n1111,\n#END\n");
  }
  void Genre(const std::string& folder, const std::string& ini) {
    Write(folder + "/genre.ini", "[Genre]\n" + ini);
  }
  std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

  SongListInputs Inputs() const {
    SongListInputs in;
    in.programDirectory = dir_;
    in.appNameCp932 = "Korinbo";
    return in;
  }

  // The display chain after the root, as paths relative to the program directory.
  static std::vector<std::string> Chain(const SongList& list, const std::string& dir) {
    std::vector<std::string> out;
    for (const SongEntry* e = list.root.displayNext; e; e = e->displayNext)
      out.push_back(e->path.substr(dir.size() + 1));
    return out;
  }
  std::vector<std::string> Chain(const SongList& list) const { return Chain(list, dir_); }

  const SongEntry* Find(const SongList& list, const std::string& relative) const {
    for (const auto& e : list.entries)
      if (e->path == Path(relative)) return e.get();
    return nullptr;
  }

  std::string dir_;
};

// A song tree with the program state the select screen works on.
class SelectTree : public SongTree {
 protected:
  void BuildList() {
    SongListInputs in = Inputs();
    in.threads = 1;
    ASSERT_EQ(BuildSongList(list_, in, platform_), SongListResult::Built);
  }
  // The screen starts from the choices kept here, as the program hands in its own.
  SelectContext ContextFor(SelectHost& host, const char* version) {
    SelectChoice choice;
    choice.courses = course_;
    choice.playerCount = playerCount_;
    choice.stableScoreMode = stable_;
    for (int p = 0; p < kMaxPlayers; ++p) {
      choice.autoplay[p] = players_[p].autoplay;
      choice.gaugeMode[p] = players_[p].gaugeMode;
    }
    return SelectContext{platform_, host,   list_,      state_, options_, keys_,   texts_,
                         stageSong_, pending_, quit_, active_, version, choice};
  }
  // What the player chose is kept for the next visit, as the program keeps it.
  std::string Keep(const SelectChoice& choice) {
    outcome_ = choice.outcome;
    course_ = choice.courses;
    playerCount_ = choice.playerCount;
    stable_ = choice.stableScoreMode;
    practice_ = choice.practice;
    for (int p = 0; p < kMaxPlayers; ++p) {
      players_[p].autoplay = choice.autoplay[p];
      players_[p].gaugeMode = choice.gaugeMode[p];
    }
    if (choice.outcome == SelectOutcome::Chosen) stageSong_ = choice.song;
    return choice.path;
  }

  bool practice_ = false;
  FakePlatform platform_;
  SongList list_;
  SelectScreenState state_;
  Options options_;
  KeyAssignment keys_;
  LanguageTexts texts_;
  std::array<uint16_t, 2> course_{3, 3};
  std::array<PlayerState, kMaxPlayers> players_{};
  int16_t playerCount_ = 1;
  bool stable_ = false;
  SongEntry stageSong_;
  std::string pending_;
  std::atomic<int> quit_{0}, active_{1};
  SelectOutcome outcome_ = SelectOutcome::Closed;
};

}  // namespace kb::test
