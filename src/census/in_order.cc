/*
 * Calls `work` for the indexes below `count` on the calling thread and up to workers - 1 helpers,
 * which draw from one shared counter, and rethrows the first failure once the helpers are joined.
 */
#include "census/in_order.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace talvenor {

void run_in_parallel(std::size_t count, unsigned workers,
                     const std::function<void(std::size_t)>& work) {
  if (workers <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto worker = [&] {
    try {
      for (;;) {
        // A failure only stops new draws; calls already running go on to their end.
        if (stop.load(std::memory_order_relaxed)) return;
        std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) return;
        work(i);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
  };
  std::size_t threads = std::min<std::size_t>(workers, count);
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  try {
    // Starts at 1 because the calling thread works too: 8 workers and 3 items start 2 threads.
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  } catch (...) {
    // No thread to be had: the ones started and this one do the work.
  }
  worker();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace talvenor
