// Folder listings made ahead of the song walk. The walk must go in order (entries, genre
// numbers and list indices follow it), but each of thousands of song folders costs a few
// system calls to list: worker threads list the folders the walk will enter next, and the
// walk takes each listing when it gets there.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace kb {

class FolderLister {
 public:
  // workers 0: no threads, every folder is listed when asked for.
  explicit FolderLister(unsigned workers);
  ~FolderLister();
  FolderLister(const FolderLister&) = delete;
  FolderLister& operator=(const FolderLister&) = delete;

  // The walk will ask for this folder soon; nothing when it is already asked ahead.
  void Ahead(const std::string& folder);
  // The folder's entries as ListDirectory gives them: listed ahead, or now when no worker has
  // started it yet (the walk never waits for a listing that is only queued).
  std::vector<DirEntry> List(const std::string& folder);

 private:
  enum class State { Queued, Listing, Done };
  struct Slot {
    State state = State::Queued;
    std::vector<DirEntry> items;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable listed_;
  std::deque<std::string> queue_;
  // Folders asked ahead and not taken yet. A worker keeps a reference to its slot while it
  // lists unlocked: a slot is only removed when Queued or Done.
  std::unordered_map<std::string, Slot> slots_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kb
