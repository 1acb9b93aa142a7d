// Temporary program and song folders for the settings-file tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/search_folder.h"

namespace kb::test {

struct SkinFolders {
  std::filesystem::path root;
  SearchPaths paths;

  explicit SkinFolders(const std::string& tag) {
    // The process id keeps tests that share a tag apart when CTest runs them side by side.
    root = std::filesystem::path(::testing::TempDir()) /
           ("kb_skin_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "prog" / "img");
    std::filesystem::create_directories(root / "song" / "img");
    paths.programDirectory = (root / "prog").string();
    paths.currentChartPath = (root / "song" / "chart.kba").string();
  }
  ~SkinFolders() { std::filesystem::remove_all(root); }

  std::string Path(const std::string& relative) const { return (root / relative).string(); }
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(Path(relative), std::ios::binary) << text;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Path(relative)); }
};

}  // namespace kb::test
