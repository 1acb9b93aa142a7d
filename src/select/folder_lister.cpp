/*
 * Lists folders on worker threads before they are needed and hands each prepared listing out once.
 * Ahead creates a slot and queues the folder; a worker marks the slot Listing, reads the directory
 * without the lock, then stores the entries and marks it Done. List moves finished entries out and
 * erases the slot, or reads the folder itself. One mutex guards the slots, the queue and the stop
 * flag.
 */
#include "select/folder_lister.h"

#include <utility>

namespace kb {

FolderLister::FolderLister(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

FolderLister::~FolderLister() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is set under the lock so that a worker about to sleep cannot miss it. Folders still
    // queued are dropped; a listing in progress is finished before the join returns.
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void FolderLister::Ahead(const std::string& folder) {
  if (workers_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!slots_.try_emplace(folder).second) return;
    queue_.push_back(folder);
  }
  queued_.notify_one();
}

std::vector<DirEntry> FolderLister::List(const std::string& folder) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto it = slots_.find(folder);
    if (it != slots_.end()) {
      Slot& slot = it->second;
      // Other folders may be added during this wait: unordered_map keeps references to its
      // elements valid through a rehash.
      listed_.wait(lock, [&] { return slot.state != State::Listing; });
      if (slot.state == State::Done) {
        std::vector<DirEntry> items = std::move(slot.items);
        slots_.erase(it);
        return items;
      }
      // Still queued: listing it here is sooner than waiting for a worker to reach it.
      slots_.erase(it);
    }
  }
  return ListDirectory(folder);
}

void FolderLister::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::string folder = std::move(queue_.front());
    queue_.pop_front();
    const auto it = slots_.find(folder);
    // Taken by the walk meanwhile (and perhaps asked ahead again, then queued again).
    if (it == slots_.end() || it->second.state != State::Queued) continue;
    Slot& slot = it->second;
    slot.state = State::Listing;
    lock.unlock();
    std::vector<DirEntry> items = ListDirectory(folder);
    lock.lock();
    slot.items = std::move(items);
    slot.state = State::Done;
    // One condition serves all slots, so everyone waiting is woken and checks its own slot again.
    listed_.notify_all();
  }
}

}  // namespace kb
