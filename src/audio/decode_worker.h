// The thread of the run's background decodes (the Ogg song decoded whole, the wait for the MP3
// decoder): started with the first one and parked between them, so each stage hands its decode
// to a thread already there rather than starting and ending one of its own.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kb {

class DecodeWorker {
 public:
  DecodeWorker() = default;
  DecodeWorker(const DecodeWorker&) = delete;
  DecodeWorker& operator=(const DecodeWorker&) = delete;
  // Waits for the job in hand, then ends the thread.
  ~DecodeWorker();

  // Runs `job` on the worker thread, starting the thread on first use. A job still running is
  // waited for first: one decode at a time, in the order handed over.
  void Run(std::function<void()> job);
  // Returns once the job handed over last has returned (at once when there is none), its
  // captures destroyed and all it wrote visible to the caller.
  void Wait();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;  // a job was handed over, or the end
  std::condition_variable idle_;  // the job in hand has returned
  std::function<void()> job_;
  bool busy_ = false;  // a job was handed over and has not returned
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace kb
