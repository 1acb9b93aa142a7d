// A fuzz target's scratch file in memory, named after the process and removed when the run
// ends: a day of fuzzing would otherwise leave one per run behind.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

struct ScratchFile {
  explicit ScratchFile(const std::string& name)
      : path("/dev/shm/kb_fuzz_" + std::to_string(getpid()) + "_" + name) {}
  ~ScratchFile() { std::remove(path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string path;
};
