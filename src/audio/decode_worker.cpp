/*
 * Runs jobs one at a time on a single thread. Run raises busy_ and Loop lowers it after the job
 * returns; Run, Wait and the destructor sleep on idle_ until then.
 */
#include "audio/decode_worker.h"

#include <utility>

namespace kb {

DecodeWorker::~DecodeWorker() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_; });
    quit_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void DecodeWorker::Run(std::function<void()> job) {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_; });
    job_ = std::move(job);
    busy_ = true;
    if (!thread_.joinable()) thread_ = std::thread(&DecodeWorker::Loop, this);
  }
  wake_.notify_one();
}

void DecodeWorker::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !busy_; });
}

void DecodeWorker::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || job_; });
    if (!job_) return;  // quit_, with nothing left to run
    std::function<void()> job = std::move(job_);
    job_ = nullptr;
    // Released during the job, so callers can take the mutex and wait on idle_.
    lock.unlock();
    job();
    job = nullptr;  // its captures go before the job counts as returned
    lock.lock();
    busy_ = false;
    // Wakes every waiter, since several threads may be waiting.
    idle_.notify_all();
  }
}

}  // namespace kb
