#pragma once
// The platform's pool of worker threads: a fixed number of workers, started with the pool, take
// queued tasks in the order they were submitted; each submission gives a future of the task's
// result, which also carries an exception the task raised. Destroying the pool lets the workers
// finish what is queued and joins them.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "QORHResult.h"

class QOR_EXPORT QORDXThreadPool {
 public:
  // At least one worker.
  explicit QORDXThreadPool(std::size_t threads);
  ~QORDXThreadPool();
  QORDXThreadPool(const QORDXThreadPool&) = delete;
  QORDXThreadPool& operator=(const QORDXThreadPool&) = delete;

  // `requested` when it is not 0; otherwise the suggested count: the one set with
  // SetSuggestedThreadCount, else the machine's hardware threads (at least 1).
  static std::size_t DetermineThreadCount(std::size_t requested = 0);
  // Replaces the machine's count as the suggested one (for tests and benchmarks); 0 goes back to
  // the machine's.
  static void SetSuggestedThreadCount(std::size_t count);

  std::size_t ThreadCount() const { return _Workers.size(); }

  template <class Task>
  auto SubmitTask(Task task) -> std::future<std::invoke_result_t<Task&>> {
    using Result = std::invoke_result_t<Task&>;
    auto job = std::make_shared<std::packaged_task<Result()>>(std::move(task));
    std::future<Result> result = job->get_future();
    Enqueue([job] { (*job)(); });
    return result;
  }

 private:
  void Enqueue(std::function<void()> job);
  void Work();

  std::mutex _Lock;
  std::condition_variable _Wake;
  std::deque<std::function<void()>> _Queue;
  bool _Stopping = false;
  std::vector<std::thread> _Workers;
};
