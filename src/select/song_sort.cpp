// The sort of the display chain: an insertion sort inside each genre, so entries with equal keys
// keep their scan order and entries outside every genre never move.
#include <utility>

#include "select/song_list.h"

namespace kb {
namespace {

bool IsSong(const SongEntry& e) {
  return e.kind == kEntryChart || e.kind == kEntryCourseFile;
}

unsigned char Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// The texts' lower-case copies compared byte by byte, unsigned, a prefix first.
bool LowerLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool KeyLess(const SongEntry& a, const SongEntry& b, uint16_t sortMode, int course) {
  switch (sortMode) {
    case 1: {
      const size_t c = course >= 0 && course < 6 ? static_cast<size_t>(course) : 3;
      return a.level[c] < b.level[c];
    }
    case 2:
      return LowerLess(a.title, b.title);
    default:
      return LowerLess(a.path, b.path);
  }
}

int DepthOf(const SongEntry* e) {
  return e ? e->depth : 0;
}

// Swaps e with its display predecessor (never the root), and their list indexes.
void SwapWithPrevious(SongEntry* e) {
  SongEntry* p = e->displayPrevious;
  SongEntry* before = p->displayPrevious;
  SongEntry* after = e->displayNext;
  before->displayNext = e;
  e->displayPrevious = before;
  e->displayNext = p;
  p->displayPrevious = e;
  p->displayNext = after;
  if (after) after->displayPrevious = p;
  std::swap(e->listIndex, p->listIndex);
}

// Moves e towards the front while it sorts before its predecessor inside genre g, or while it
// belongs to a deeper genre than its predecessor; the number of moves.
int MoveForward(SongEntry* e, int g, uint16_t sortMode, int course) {
  int moves = 0;
  for (;;) {
    const SongEntry* pred = e->displayPrevious;
    if (!pred || !IsSong(*pred)) break;
    const bool sortsEarlier = KeyLess(*e, *pred, sortMode, course) && e->kind != kEntryGenre;
    const bool leavesGenre = e->genreIndex != g && pred->genreIndex == g;
    if (!sortsEarlier && !leavesGenre) break;
    if (DepthOf(e->genreHead) < DepthOf(pred->genreHead)) break;
    SwapWithPrevious(e);
    ++moves;
    const SongEntry* now = e->displayPrevious;
    if (now == e->genreHead) break;
    if (e->genreIndex == g && now->genreIndex != g) break;
  }
  return moves;
}

SongEntry* FirstSongOfGenre(SongList& list, int g) {
  for (SongEntry* e = list.root.displayNext; e; e = e->displayNext) {
    if (e->genreIndex == g && IsSong(*e)) return e;
  }
  return nullptr;
}

}  // namespace

int SortSongList(SongList& list, int course) {
  int moves = 0;
  for (int g = 1; g <= list.genreCount; ++g) {
    SongEntry* first = FirstSongOfGenre(list, g);
    if (!first || !first->displayNext || first->displayNext->depth < first->depth) continue;
    const int headDepth = DepthOf(first->genreHead);
    for (SongEntry* e = first->displayNext; e;) {
      if (e->genreIndex == 0 || (e->genreIndex != g && e->depth == headDepth)) break;
      SongEntry* following = e->displayNext;
      moves += MoveForward(e, g, list.sortMode, course);
      e = following;
    }
  }
  return moves;
}

}  // namespace kb
