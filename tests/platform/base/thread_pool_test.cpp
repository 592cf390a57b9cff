// The platform's thread pool: fixed workers, futures of the tasks' results (errors included),
// and a destructor that lets the queued tasks finish.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "QORDXThreadPool.h"

namespace {

TEST(ThreadPool, FuturesGiveEachTasksResultAndError) {
  QORDXThreadPool pool(3);
  EXPECT_EQ(pool.ThreadCount(), 3u);
  std::vector<std::future<std::string>> texts;
  // i is captured by value because a task may run after the loop has moved on. The futures keep
  // the order of submission, whichever worker finishes first.
  for (int i = 0; i < 50; ++i) texts.push_back(pool.SubmitTask([i] { return "slice " + std::to_string(i); }));
  // The return type must be spelled out: a body that only throws would deduce void.
  auto failing = pool.SubmitTask([]() -> std::string { throw std::runtime_error("write failed"); });
  for (int i = 0; i < 50; ++i) EXPECT_EQ(texts[std::size_t(i)].get(), "slice " + std::to_string(i));
  // The inner catch checks the text, then throws again so that EXPECT_THROW still sees the
  // exception.
  EXPECT_THROW(
      try { failing.get(); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "write failed");
        throw;
      },
      std::runtime_error);
}

TEST(ThreadPool, TasksRunOnTheWorkersAndTheDestructorFinishesTheQueue) {
  // Declared before the pool because the tasks hold references to them until its destructor
  // returns.
  std::atomic<int> done{0};
  std::mutex lock;
  std::set<std::thread::id> workers;
  {
    QORDXThreadPool pool(2);
    for (int i = 0; i < 20; ++i)
      pool.SubmitTask([&] {
        // The pause lets tasks pile up, so the destructor meets a queue that is not yet empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::lock_guard<std::mutex> guard(lock);
        workers.insert(std::this_thread::get_id());
        ++done;
      });
  }
  EXPECT_EQ(done.load(), 20);
  // An upper bound, as one worker may happen to take every task.
  EXPECT_LE(workers.size(), 2u);
  EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u);
}

TEST(ThreadPool, TheSuggestedCountComesFromTheMachineUnlessSet) {
  const std::size_t machine = QORDXThreadPool::DetermineThreadCount(0);
  EXPECT_GE(machine, 1u);
  EXPECT_EQ(QORDXThreadPool::DetermineThreadCount(5), 5u);
  QORDXThreadPool::SetSuggestedThreadCount(3);
  EXPECT_EQ(QORDXThreadPool::DetermineThreadCount(0), 3u);
  EXPECT_EQ(QORDXThreadPool::DetermineThreadCount(7), 7u);
  // The suggestion is shared by the whole process; 0 withdraws it.
  QORDXThreadPool::SetSuggestedThreadCount(0);
  EXPECT_EQ(QORDXThreadPool::DetermineThreadCount(0), machine);
  // A pool given 0 gets one worker, whatever the machine offers.
  QORDXThreadPool none(0);
  EXPECT_EQ(none.ThreadCount(), 1u);
}

}  // namespace
