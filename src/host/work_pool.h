// Work spread over threads, for the census and the path lookups below it:
// a pool that can take more threads while it runs, and the test that says
// when more threads pay (calls that wait on a share's round trips).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talvenor {

// The time from which a file-system call counts as a network round trip: a
// warm local stat takes 1 to 2 microseconds, a share's call a millisecond.
inline constexpr std::chrono::microseconds kRoundTrip{80};

// Whether the median of `samples` (reordered) is a round trip's.
bool median_is_round_trip(std::vector<std::chrono::steady_clock::duration>& samples);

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
