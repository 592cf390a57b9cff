#include "QORDXThreadPool.h"

#include <atomic>

namespace {
std::atomic<std::size_t> suggestedCount{0};
}

QORDXThreadPool::QORDXThreadPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  _Workers.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) _Workers.emplace_back([this] { Work(); });
}

QORDXThreadPool::~QORDXThreadPool() {
  {
    const std::lock_guard<std::mutex> guard(_Lock);
    _Stopping = true;
  }
  _Wake.notify_all();
  for (std::thread& worker : _Workers) worker.join();
}

std::size_t QORDXThreadPool::DetermineThreadCount(std::size_t requested) {
  if (requested) return requested;
  if (const std::size_t set = suggestedCount.load()) return set;
  const unsigned machine = std::thread::hardware_concurrency();
  return machine ? machine : 1;
}

void QORDXThreadPool::SetSuggestedThreadCount(std::size_t count) { suggestedCount.store(count); }

void QORDXThreadPool::Enqueue(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> guard(_Lock);
    _Queue.push_back(std::move(job));
  }
  _Wake.notify_one();
}

void QORDXThreadPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> guard(_Lock);
      _Wake.wait(guard, [this] { return _Stopping || !_Queue.empty(); });
      if (_Queue.empty()) return;  // stopping, and nothing left
      job = std::move(_Queue.front());
      _Queue.pop_front();
    }
    job();  // a packaged task: what it raises goes to its future
  }
}
