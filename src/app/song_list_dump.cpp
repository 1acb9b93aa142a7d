/*
 * Parses the arguments, loads the same settings as a normal start, builds the song list through
 * BuildSongList and writes it out as JSON. Control runs from RunSongListDump through ParseArgs and
 * LoadRunSettings to SongListJson, which makes one object per entry with EntryJson. Only the JSON
 * goes to stdout; usage text and messages go to stderr, so the output can be piped.
 */
#include "app/song_list_dump.h"

#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"

namespace kb {
namespace {

constexpr char kUsage[] = "usage: korinbo --list-songs [--sort 0|1|2] [--songs DIR]...\n";

// The character after the prefix must be a slash: with "/opt/kb", "/opt/kb/songs/a" becomes
// "songs/a", but "/opt/kbx/a" stays whole. A directory passed with a trailing slash would normally
// match nothing.
std::string RelativePath(const std::string& path, const std::string& programDirectory) {
  if (path.size() > programDirectory.size() && path.starts_with(programDirectory) &&
      path[programDirectory.size()] == '/')
    return path.substr(programDirectory.size() + 1);
  return path;
}

// Strict UTF-8, as the JSON writer takes it: no overlong forms, surrogates or code points past
// U+10FFFF.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int length = 0;
    uint32_t cp = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      // Stray continuation bytes, C0 and C1 (overlong forms only) and F5 upwards.
      return false;
    }
    // Must come before the loop, which reads up to s[i + length - 1].
    if (i + length > s.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // E3 81 82 gives 0x3, then 0xC1, then 0x3042.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by sequence length: E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string HexBytes(std::string_view s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * s.size());
  for (const char c : s) {
    // Without the cast a signed char of 0x80 or more would give a negative index.
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// The JSON type keeps insertion order, so the order of these assignments is the order of the
// output.
nlohmann::ordered_json EntryJson(const SongEntry& e, const std::string& programDirectory) {
  nlohmann::ordered_json j;
  j["kind"] = e.kind;
  const std::string path = RelativePath(e.path, programDirectory);
  j["path"] = path;
  // The shown path has U+FFFD for bytes that are not UTF-8; the exact bytes open the file.
  if (!ValidUtf8(path)) j["pathBytes"] = HexBytes(path);
  j["title"] = Cp932ToUtf8(e.title);
  j["subtitle"] = Cp932ToUtf8(e.subtitle);
  j["level"] = e.level;
  const SongEntry* head = e.genreHead;
  j["genre"] = e.genreIndex != 0 && head ? Cp932ToUtf8(head->title) : std::string();
  j["genreIndex"] = e.genreIndex;
  j["depth"] = e.depth;
  j["courseMask"] = e.courseMask;
  j["playStyles"] = e.playStyles;
  j["side"] = e.side;
  j["firstCourse"] = e.firstCourse;
  j["hasBranches"] = e.hasBranches;
  j["highScore"] = e.highScore;
  j["songCount"] = e.songCount;
  return j;
}

// --sort N and --songs DIR (repeated), or nothing; false for anything else.
bool ParseArgs(int argc, char** argv, int& sort, std::vector<std::string>& songFolders) {
  // -1 stands for no --sort given, since 0 is a valid mode.
  sort = -1;
  for (int i = 2; i < argc; ++i) {
    // Both options take a value, so one left at the end is an error.
    if (i + 1 >= argc) return false;
    if (std::strcmp(argv[i], "--songs") == 0) {
      songFolders.push_back(AbsolutePath(argv[++i]));
      continue;
    }
    if (std::strcmp(argv[i], "--sort") != 0) return false;
    const std::string value = argv[++i];
    if (value != "0" && value != "1" && value != "2") return false;
    sort = value[0] - '0';
  }
  return true;
}

}  // namespace

std::string SongListJson(const SongList& list, const std::string& programDirectory) {
  nlohmann::ordered_json doc;
  doc["sortMode"] = list.sortMode;
  // Set up front so that an empty list prints as [] and the key is still there.
  doc["entries"] = nlohmann::ordered_json::array();
  for (const SongEntry* e = list.root.displayNext; e; e = e->displayNext)
    doc["entries"].push_back(EntryJson(*e, programDirectory));
  // Paths are file-system bytes: anything that is not UTF-8 is shown as U+FFFD (and the entry
  // carries pathBytes).
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int RunSongListDump(int argc, char** argv, const ProgramPaths& paths) {
  int sort = -1;
  RunSettings settings;
  if (!ParseArgs(argc, argv, sort, settings.songFolders)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The paths go in first because LoadRunSettings finds the configuration through them. It also
  // puts the configured song folders ahead of those from --songs, and may create the user folders.
  SetProgramPaths(settings, paths);
  LoadRunSettings(settings);
  const std::string& programDirectory = settings.programDirectory;
  HeadlessPlatform platform;  // the messages go to stderr instead of a window
  SongListInputs in;
  in.programDirectory = programDirectory;
  in.extraFolders = ListedSongFolders(settings);
  in.recordPaths = paths;
  in.sortMode = sort >= 0 ? static_cast<uint16_t>(sort) : settings.options.SortMode;
  in.searchAllDirectory = settings.options.SearchAllDirectory != 0;
  in.appNameCp932 = settings.texts.AppName;
  SongList list;
  const SongListResult result = BuildSongList(list, in, platform);
  // Printed before the result is checked, so a failed build still shows its messages.
  for (const auto& box : platform.messageBoxes) std::cerr << Cp932ToUtf8(box.text) << "\n";
  if (result != SongListResult::Built) return 1;
  std::cout << SongListJson(list, programDirectory) << "\n";
  return 0;
}

}  // namespace kb
