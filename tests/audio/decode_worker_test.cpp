// The decode thread kept for the run: jobs run on it one at a time in the order handed over,
// Wait returns once the last one has returned and dropped what it held, and the thread ends
// with the worker, after the job in hand.
#include "audio/decode_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace kb {
namespace {

using std::chrono_literals::operator""ms;

TEST(DecodeWorker, RunsEveryJobInOrderOnOneThreadOfItsOwn) {
  DecodeWorker worker;
  worker.Wait();  // nothing handed over yet: returns at once
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 3; ++i) {
    worker.Run([&, i] {
      // A slow first job: the ones after it still wait their turn.
      if (i == 0) std::this_thread::sleep_for(20ms);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  worker.Wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], threads[0]) << "the thread is kept, not started again";
  EXPECT_EQ(threads[2], threads[0]);
}

TEST(DecodeWorker, WaitReturnsOnceTheJobHasReturnedAndDroppedItsCaptures) {
  DecodeWorker worker;
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  std::atomic<bool> returned{false};
  worker.Run([gate, held = std::move(held), &returned] {
    gate.wait();
    std::this_thread::sleep_for(20ms);
    returned = *held == 7;
  });
  EXPECT_FALSE(watch.expired()) << "the job holds its captures until it has run";
  go.set_value();
  worker.Wait();
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(watch.expired());
}

TEST(DecodeWorker, EndsAfterTheJobInHand) {
  { DecodeWorker unused; }  // never started: nothing to end
  std::atomic<bool> returned{false};
  {
    DecodeWorker worker;
    worker.Run([&] {
      std::this_thread::sleep_for(20ms);
      returned = true;
    });
  }
  EXPECT_TRUE(returned.load());
}

}  // namespace
}  // namespace kb
