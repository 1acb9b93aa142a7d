// Builds small WAV file images and writes them to a scratch folder for the loader tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kb::test {

// Low byte first, as RIFF stores its numbers: 44100 (0xAC44) becomes 44 AC. Bits above the low 16
// are dropped.
inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

struct WavSpec {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint32_t fmtSize = 16;      // 16, 18 or 40 (extensible)
  bool extensiblePcm = true;  // sub-format when fmtSize is 40
  bool fact = false;
  std::string extraChunk;      // a chunk id put before "data", e.g. "LIST"
  // Any other value goes into the header as given, so it can claim more or less data than follows.
  int64_t dataSizeField = -1;  // -1: the real size
};

inline std::string BuildWav(const WavSpec& w, const std::string& data) {
  std::string fmt;
  // One frame in bytes, rounded down: 2 channels of 7 bits give 14 / 8 = 1.
  uint16_t blockAlign = static_cast<uint16_t>(w.channels * w.bits / 8);
  Put16(fmt, w.tag);
  Put16(fmt, w.channels);
  Put32(fmt, w.rate);
  Put32(fmt, w.rate * blockAlign);
  Put16(fmt, blockAlign);
  Put16(fmt, w.bits);
  // Counts the bytes after this field: 0 for size 18, and 22 for size 40 (2 + 4 + 2 + 14 below).
  if (w.fmtSize >= 18) Put16(fmt, w.fmtSize - 18);
  if (w.fmtSize >= 40) {
    Put16(fmt, w.bits);
    Put32(fmt, w.channels == 2 ? 3 : 4);
    Put16(fmt, w.extensiblePcm ? 1 : 3);
    const unsigned char tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.append(reinterpret_cast<const char*>(tail), 14);
  }
  // Sizes 16, 18 and 40 already fit; another size is cut or zero-padded so the chunk matches its
  // size field.
  fmt.resize(w.fmtSize, '\0');
  std::string body = "WAVEfmt ";
  Put32(body, w.fmtSize);
  body += fmt;
  if (w.fact) {
    body += "fact";
    Put32(body, 4);
    // Length in frames; needs a nonzero blockAlign, so at least one channel.
    Put32(body, static_cast<uint32_t>(data.size() / blockAlign));
  }
  if (!w.extraChunk.empty()) {
    body += w.extraChunk;
    Put32(body, 4);
    body += "abcd";
  }
  body += "data";
  Put32(body, w.dataSizeField < 0 ? static_cast<uint32_t>(data.size())
                                  : static_cast<uint32_t>(w.dataSizeField));
  body += data;
  std::string file = "RIFF";
  // Counts "WAVE" and all after it, by real length even when dataSizeField differs: 4 data bytes
  // with the defaults give 40.
  Put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// A fresh scratch folder per test program run.
inline std::string ScratchDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("kb_audio_" + name + "_" + std::to_string(::getpid()));
  // A second call with the same name in one process empties the folder again.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Samples16(const std::vector<int16_t>& v) {
  std::string s;
  // The cast keeps the two's complement bits: -2 is written as FE FF.
  for (int16_t x : v) Put16(s, static_cast<uint16_t>(x));
  return s;
}

}  // namespace kb::test
