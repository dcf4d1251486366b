// Results that finish in any order, handed on in the order of their index:
// what lets the census count areas in parallel while the console shows
// their progress lines and warnings exactly as a serial run would.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace talvenor {

template <typename Result>
class InOrder {
 public:
  // `deliver(i, result)` runs for every index from 0 to count - 1, in that
  // order, each time under the lock, so one caller at a time writes.
  InOrder(std::size_t count, std::function<void(std::size_t, Result&)> deliver)
      : pending_(count), deliver_(std::move(deliver)) {}

  // Called once per index, from any thread. Delivers the result, and every
  // later one that waited for it, once all before it are delivered.
  void finished(std::size_t index, Result result) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_[index] = std::move(result);
    while (next_ < pending_.size() && pending_[next_]) {
      deliver_(next_, *pending_[next_]);
      pending_[next_].reset();
      ++next_;
    }
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::optional<Result>> pending_;
  std::size_t next_ = 0;
  std::function<void(std::size_t, Result&)> deliver_;
};

// Runs `work(i)` for every i from 0 to count - 1 on threads that take the
// indices in order; with one thread, in the calling thread. An exception
// in any of them stops the others from taking more work and is thrown
// again by run() once all have ended.
class WorkPool {
 public:
  WorkPool(std::size_t count, std::function<void(std::size_t)> work);
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool();

  // Starts `workers` threads (the calling one among them) and returns when
  // every index is done.
  void run(unsigned workers);
  // From any thread while run() runs: more threads, up to `workers` in all
  // (never more than the indices not yet taken); fewer are never made.
  void grow_to(unsigned workers);

 private:
  void work_loop();

  // What every thread of the pool runs (one type for all, the idle first
  // one included): the work, once the idle one has come and gone.
  struct Runner {
    WorkPool* pool;
    void operator()() const {
      if (pool->warmed_) pool->work_loop();
    }
  };

  std::size_t count_;
  std::function<void(std::size_t)> work_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;  // guards the threads and the failure
  std::vector<std::thread> threads_;
  unsigned running_ = 0;    // threads started, the calling one included
  bool accepting_ = false;  // run() is under way: grow_to may start threads
  std::exception_ptr failure_;
  std::atomic<bool> warmed_{false};  // the first, idle thread has come and gone
};

// A WorkPool of `workers` threads from start to end.
void run_in_parallel(std::size_t count, unsigned workers,
                     const std::function<void(std::size_t)>& work);

}  // namespace talvenor
