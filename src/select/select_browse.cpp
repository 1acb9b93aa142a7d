// Which entries the list shows, and moving through them.
#include "select/select_screen.h"

namespace kb {

// The side test is a bit mask: one shared bit is enough. Genres directly under the root and songs
// without a genre then show at once; a deeper genre needs its parent or itself open, and a song
// needs its genre open.
bool IsVisible(const SongEntry& e, uint16_t side) {
  if ((e.side & side) == 0) return false;
  const bool genre = e.kind == kEntryGenre;
  const bool song = e.kind == kEntryChart || e.kind == kEntryCourseFile;
  if (!genre && !song) return false;
  if (genre && e.parent && e.parent->kind == kEntryRoot) return true;
  if (song && e.genreIndex == 0) return true;
  if (genre && e.parent && e.parent->open) return true;
  if (genre) return e.open != 0;
  return e.genreHead && e.genreHead->open != 0;
}

SongEntry* NextVisible(SongList& list, SongEntry* from, uint16_t side) {
  SongEntry* e = from ? from->displayNext : list.root.displayNext;
  // The first lap runs to the end of the chain and the second starts again at its head. Meeting
  // the starting entry ends the search, so it is returned when nothing else is visible.
  for (int lap = 0; lap < 2; ++lap) {
    for (; e; e = e->displayNext) {
      if (e == from) return from;
      if (IsVisible(*e, side)) return e;
    }
    e = list.root.displayNext;  // wrap to the first
  }
  return from;
}

SongEntry* PreviousVisible(SongList& list, SongEntry* from, uint16_t side) {
  SongEntry* last = list.root.displayNext;
  while (last && last->displayNext) last = last->displayNext;
  SongEntry* e = from ? from->displayPrevious : last;
  for (int lap = 0; lap < 2; ++lap) {
    // The root heads the chain but is no list entry, so the backward walk stops there.
    for (; e && e != &list.root; e = e->displayPrevious) {
      if (e == from) return from;
      if (IsVisible(*e, side)) return e;
    }
    e = last;  // wrap to the last
  }
  return from;
}

int NextCourseInMask(uint16_t mask, int from) {
  // The double remainder brings negative numbers into range: -1 becomes 5, and 6 becomes 0. The
  // starting course itself is tested first, and an empty mask returns the argument unchanged.
  int c = ((from % 6) + 6) % 6;
  for (int i = 0; i < 6; ++i, c = (c + 1) % 6) {
    if (mask & (1u << c)) return c;
  }
  return from;
}

int PreviousCourseInMask(uint16_t mask, int from) {
  int c = ((from % 6) + 6) % 6;
  // Adding 5 modulo 6 steps one back without going negative: 0 becomes 5.
  for (int i = 0; i < 6; ++i, c = (c + 5) % 6) {
    if (mask & (1u << c)) return c;
  }
  return from;
}

// Bit 0 fits any number of players and is tested first; bit 1 or 2 asks for exactly two, and a
// style with none of the three for exactly one.
bool CourseFitsPlayers(uint16_t playStyles, int playerCount) {
  if (playStyles & 1) return true;
  if (playStyles & 6) return playerCount == 2;
  return playerCount == 1;
}

}  // namespace kb
