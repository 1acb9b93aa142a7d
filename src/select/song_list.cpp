#include "select/song_list.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>

#include "chart/course_file.h"
#include "chart/song_header.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/platform.h"
#include "select/folder_lister.h"
#include "play/high_score.h"

namespace kb {
namespace {

constexpr size_t kTextBufferBytes = 256;
constexpr uint32_t kDefaultGenreColor = 0x222222;
constexpr uint32_t kDefaultFontColor = 0xC8C8C8;

bool IsListedFile(std::string_view name, uint16_t& kind) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  if (ext == ".kba") {
    kind = kEntryChart;
  } else if (ext == ".kbc") {
    kind = kEntryCourseFile;
  } else {
    return false;
  }
  return true;
}

std::string LastPathPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ReadGenreIni(SongEntry& entry, const std::string& folder, const std::string& ini) {
  std::string name = GetPrivateProfileString("Genre", "GenreName", "", kTextBufferBytes, ini);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  if (!name.empty() && name.back() == '\r') name.pop_back();
  if (name.empty()) name = std::string(Cp932Truncate(Utf8ToCp932(LastPathPart(folder)), 255));
  entry.title = name;
  entry.genreColor =
      ParseGenreColor(GetPrivateProfileString("Genre", "GenreColor", "", kTextBufferBytes, ini),
                      kDefaultGenreColor);
  entry.fontColor = ParseGenreColor(
      GetPrivateProfileString("Genre", "FontColor", "", kTextBufferBytes, ini), kDefaultFontColor);
}

// Whether the folder holds a genre.ini, read off its listing (sorted by name bytes).
bool HoldsGenreIni(const std::vector<DirEntry>& items, const std::string& folder) {
  constexpr std::string_view kName = "genre.ini";
  const auto onDisk = [&] { return FileExists(folder + "/" + std::string(kName)); };
  // An unreadable folder lists nothing, though its genre.ini may still be there to read.
  if (items.empty()) return onDisk();
  const auto it = std::lower_bound(items.begin(), items.end(), kName,
                                   [](const DirEntry& e, std::string_view n) { return e.name < n; });
  if (it == items.end() || it->name != kName) return false;
  // A link (or a file system that keeps no types): what it leads to decides.
  if (it->lookedUp) return onDisk();
  return !it->isDirectory;
}

// The folder becomes a genre when it holds a genre.ini; the start of its count.
int MakeGenre(SongEntry& entry, const std::string& folder, bool holdsIni, int& genreCount,
              int& index) {
  if (!holdsIni) return 0;
  const std::string ini = folder + "/genre.ini";
  ++genreCount;
  entry.kind = kEntryGenre;
  entry.open = 0;
  entry.genreIndex = static_cast<uint16_t>(genreCount);
  entry.genreHead = &entry;
  entry.listIndex = index++;
  entry.side = 3;
  ReadGenreIni(entry, folder, ini);
  return 1;
}

// Charts are searched two folders below the root or below their genre, or everywhere when
// asked to.
bool WithinReach(const SongListInputs& inputs, const SongEntry* genreHead, int depth) {
  const int headDepth = genreHead ? genreHead->depth : 0;
  return depth - headDepth <= 2 || inputs.searchAllDirectory;
}

int ScanChildren(SongList& list, const SongListInputs& inputs, FolderLister& lister,
                 const std::string& folder, const std::vector<DirEntry>& items,
                 SongEntry& folderEntry, int depth, int& genreCount, int& index);
int ScanFolderListed(SongList& list, const SongListInputs& inputs, FolderLister& lister,
                     const std::string& folder, SongEntry& folderEntry, int depth,
                     int& genreCount, int& index, bool realFolder);

// The folder with every link resolved; the path itself when that fails. A folder that is no
// link lies where its parent really lies, which spares resolving every part of its path;
// knownNoLink: the parent's listing already said so.
std::string RealPath(const std::vector<std::string>& scanStack, const std::string& folder,
                     bool knownNoLink) {
  std::error_code error;
  if (!scanStack.empty() &&
      (knownNoLink || (!std::filesystem::is_symlink(folder, error) && !error)))
    return scanStack.back() + "/" + LastPathPart(folder);
  const std::filesystem::path real = std::filesystem::canonical(folder, error);
  return error ? folder : real.string();
}

}  // namespace

uint32_t ParseGenreColor(std::string_view text, uint32_t fallback) {
  const size_t hash = text.find('#');
  uint32_t rrggbb = fallback;
  if (hash != std::string_view::npos) {
    rrggbb = 0;
    for (size_t i = hash + 1, n = 0; i < text.size() && n < 6; ++i, ++n) {
      const char c = text[i];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        break;
      }
      rrggbb = rrggbb * 16 + digit;
    }
  }
  // Stored as the entries keep colours: red in the low byte.
  return ColorRefToRgb(rrggbb);
}

std::string LowerCaseCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

SongEntry* AppendSongEntry(const SongEntry& templateEntry, SongList& list) {
  if (list.allocationFailed || list.entries.size() >= list.entryLimit) {
    list.allocationFailed = true;
    return nullptr;
  }
  try {
    auto entry = std::make_unique<SongEntry>(templateEntry);
    SongEntry* previous = list.entries.empty() ? &list.root : list.entries.back().get();
    entry->owner = previous;
    entry->next = nullptr;
    entry->displayPrevious = entry->displayNext = nullptr;
    entry->parent = entry->genreHead = nullptr;
    entry->courseSongs.clear();
    previous->next = entry.get();
    list.entries.push_back(std::move(entry));
    return list.entries.back().get();
  } catch (const std::bad_alloc&) {
    list.allocationFailed = true;
    return nullptr;
  }
}

void FreeSongList(SongList& list) {
  list.entries.clear();
  list.root.next = nullptr;
  list.root.displayNext = nullptr;
}

int ScanFolder(SongList& list, const SongListInputs& inputs, const std::string& folder,
               SongEntry& folderEntry, int depth, int& genreCount, int& index) {
  FolderLister lister(0);
  return ScanFolderListed(list, inputs, lister, folder, folderEntry, depth, genreCount, index,
                          false);
}

namespace {

// realFolder: the parent's listing said this is a folder and no link, which spares asking the
// file system again for each of thousands of song folders.
int ScanFolderListed(SongList& list, const SongListInputs& inputs, FolderLister& lister,
                     const std::string& folder, SongEntry& folderEntry, int depth,
                     int& genreCount, int& index, bool realFolder) {
  int found = 0;
  const std::string real = RealPath(list.scanStack, folder, realFolder);
  if (depth > 0) {
    if (!WithinReach(inputs, folderEntry.genreHead, depth)) return 0;
    // A link back to a folder being scanned would be followed forever.
    if (std::find(list.scanStack.begin(), list.scanStack.end(), real) != list.scanStack.end())
      return 0;
  }
  if (!realFolder && !DirectoryExists(folder)) return -1;
  const std::vector<DirEntry> items = lister.List(folder);
  if (depth > 0) {
    found = MakeGenre(folderEntry, folder, HoldsGenreIni(items, folder), genreCount, index);
  } else {
    folderEntry.kind = kEntryRoot;
    folderEntry.open = 1;
    folderEntry.genreIndex = 0;
    folderEntry.genreHead = &folderEntry;
    folderEntry.owner = &folderEntry;
  }
  list.scanStack.push_back(real);
  const int children =
      ScanChildren(list, inputs, lister, folder, items, folderEntry, depth, genreCount, index);
  list.scanStack.pop_back();
  return children < 0 ? -1 : found + children;
}

bool Walked(const DirEntry& item) {
  const std::string& name = item.name;
  return !name.empty() && name[0] != '.' && name != "img" && name != "snd";
}

int ScanChildren(SongList& list, const SongListInputs& inputs, FolderLister& lister,
                 const std::string& folder, const std::vector<DirEntry>& items,
                 SongEntry& folderEntry, int depth, int& genreCount, int& index) {
  int found = 0;
  // The real subfolders the walk will enter are listed ahead while it goes through the ones
  // before them; links are left to the walk, which first checks where they lead.
  if (WithinReach(inputs, folderEntry.genreHead, depth + 1)) {
    for (const DirEntry& item : items)
      if (item.isDirectory && !item.lookedUp && Walked(item)) lister.Ahead(folder + "/" + item.name);
  }
  // Whether the folder takes its charts' records is asked once, at its first chart.
  std::optional<bool> recordsBeside;
  for (const DirEntry& item : items) {
    const std::string& name = item.name;
    if (!Walked(item)) continue;
    uint16_t kind = kEntryFolder;
    if (!item.isDirectory && inputs.removeStaleTemporariesAt != 0 &&
        RemoveIfStaleTemporary(folder, name, inputs.removeStaleTemporariesAt))
      continue;
    if (!item.isDirectory && !IsListedFile(name, kind)) continue;
    if (inputs.progress) inputs.progress(name);
    SongEntry templateEntry;
    templateEntry.kind = kind;
    templateEntry.path = folder + "/" + name;
    if (kind != kEntryFolder) {
      if (!recordsBeside)
        recordsBeside = !inputs.recordPaths || MayWriteBeside(folder + "/", *inputs.recordPaths);
      if (!*recordsBeside)
        templateEntry.recordsPath = HighScorePathIn(templateEntry.path, *inputs.recordPaths);
    }
    templateEntry.depth = static_cast<uint16_t>(depth);
    templateEntry.genreIndex = folderEntry.genreIndex;
    SongEntry* entry = AppendSongEntry(templateEntry, list);
    if (!entry) return found;
    entry->genreHead = folderEntry.genreHead;
    entry->parent = &folderEntry;
    if (kind == kEntryFolder) {
      entry->title = std::string(Cp932Truncate(Utf8ToCp932(name), 255));
      ScanFolderListed(list, inputs, lister, entry->path, *entry, depth + 1, genreCount, index,
                       !item.lookedUp);
      if (list.allocationFailed) return found;
      continue;
    }
    // The header and the high score are read later, all at once.
    entry->listIndex = index++;
    ++found;
    if (entry->genreIndex != 0 && entry->genreHead) ++entry->genreHead->genreEntryCount;
  }
  return found;
}

void ScanOne(SongEntry& entry) {
  ScanSongHeader(entry);
  ReadHighScore(entry);
}

}  // namespace

void ScanSongHeaders(SongList& list, unsigned threads) {
  std::vector<SongEntry*> work;
  for (const auto& entry : list.entries) {
    if (entry->kind == kEntryChart || entry->kind == kEntryCourseFile) work.push_back(entry.get());
  }
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, (work.size() + 63) / 64));
  if (threads <= 1) {
    for (SongEntry* entry : work) ScanOne(*entry);
    return;
  }
  // Each thread takes the next unclaimed entry: every entry is written by exactly one thread.
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < work.size();) ScanOne(*work[i]);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
}

namespace {

void MakeGenreTables(SongList& list) {
  GenreTables& tables = list.genres;
  tables = GenreTables{};
  for (const auto& entry : list.entries) {
    if (entry->kind != kEntryGenre) continue;
    tables.genreColor.push_back(entry->genreColor);
    tables.fontColor.push_back(entry->fontColor);
    const uint32_t font = ColorRefToRgb(entry->fontColor);
    Brush brush;
    brush.colour = ColorRefToRgb(entry->genreColor);
    tables.brushes.push_back(brush);
    Pen pen;
    pen.colour =
        Rgb(static_cast<int>(((font >> 16) & 0xFF) * 0.4),
            static_cast<int>(((font >> 8) & 0xFF) * 0.4), static_cast<int>((font & 0xFF) * 0.4));
    tables.pens.push_back(pen);
  }
}

// Genre folders, charts and course files in scan order. The first one's predecessor is the
// root, which stops every walk backwards.
void LinkDisplayChain(SongList& list) {
  SongEntry* last = &list.root;
  list.root.displayNext = nullptr;
  for (const auto& entry : list.entries) {
    const uint16_t kind = entry->kind;
    if (kind != kEntryChart && kind != kEntryGenre && kind != kEntryCourseFile) continue;
    entry->displayPrevious = last;
    entry->displayNext = nullptr;
    last->displayNext = entry.get();
    last = entry.get();
  }
}

// Path -> the first entry with it (the root first, then scan order).
std::unordered_map<std::string_view, SongEntry*> PathIndex(SongList& list) {
  std::unordered_map<std::string_view, SongEntry*> index;
  index.emplace(list.root.path, &list.root);
  for (const auto& entry : list.entries) index.emplace(entry->path, entry.get());
  return index;
}

void ResolveCourseFiles(SongList& list, const SongListInputs& inputs, Platform& platform) {
  std::unordered_map<std::string_view, SongEntry*> index;
  for (const auto& entry : list.entries) {
    if (entry->kind != kEntryCourseFile) continue;
    CourseSongTable table;
    SongEntry scanned = *entry;
    const std::string root =
        CollectionRootOf(entry->path, inputs.programDirectory, inputs.extraFolders);
    if (ReadCourseFile(scanned, root, table) != 0) continue;
    entry->courseSongs.clear();
    if (index.empty()) index = PathIndex(list);
    for (const std::string& path : table.paths) {
      const auto song = index.find(path);
      if (song == index.end()) {
        std::string text = "\"";
        text += Utf8ToCp932(path);
        text += kNotFoundSuffix;
        platform.ShowMessageBox(text, inputs.appNameCp932);
        entry->side = 0;
        entry->courseSongs.clear();
        break;
      }
      entry->courseSongs.push_back(song->second);
    }
  }
}

// A song folder of the user's is listed like the program directory, below the same root. One
// that is gone (an unplugged disk) leaves the rest of the list as it is.
void ScanExtraFolder(SongList& list, const SongListInputs& inputs, FolderLister& lister,
                     const std::string& folder, int& genreCount, int& index) {
  if (!DirectoryExists(folder)) {
    std::fprintf(stderr, "korinbo: the song folder %s cannot be listed; it is left out\n",
                 folder.c_str());
    return;
  }
  ScanFolderListed(list, inputs, lister, folder, list.root, 0, genreCount, index, false);
}

// Listing is mostly waiting on the file system's locks and caches: a few threads are enough.
unsigned ListingWorkers(unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  return std::min(threads - 1, 4u);
}

}  // namespace

SongListResult BuildSongList(SongList& list, const SongListInputs& inputs, Platform& platform) {
  FreeSongList(list);
  list.genres = GenreTables{};
  list.genreCount = 0;
  list.allocationFailed = false;
  list.sortMode = inputs.sortMode;
  list.root = SongEntry{};
  list.root.path = inputs.programDirectory;
  int genreCount = 0;
  int index = 0;
  int found;
  {
    FolderLister lister(ListingWorkers(inputs.threads));
    found = ScanFolderListed(list, inputs, lister, inputs.programDirectory, list.root, 0,
                             genreCount, index, false);
    for (const std::string& folder : inputs.extraFolders)
      ScanExtraFolder(list, inputs, lister, folder, genreCount, index);
  }
  list.genreCount = genreCount;
  if (found < 0) {
    platform.ShowMessageBox(kSongListFailedText, inputs.appNameCp932);
    return SongListResult::ListingFailed;
  }
  if (list.allocationFailed) {
    platform.ShowMessageBox(kSongListNoMemoryText, "Error");
    return SongListResult::NoMemory;
  }
  ScanSongHeaders(list, inputs.threads);
  MakeGenreTables(list);
  LinkDisplayChain(list);
  ResolveCourseFiles(list, inputs, platform);
  SortSongList(list, 3);
  return SongListResult::Built;
}

}  // namespace kb
