#include "host/work_pool.h"

#include <algorithm>

namespace talvenor {

bool median_is_round_trip(std::vector<std::chrono::steady_clock::duration>& samples) {
  if (samples.empty()) return false;
  auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle >= kRoundTrip;
}

WorkPool::WorkPool(std::size_t count, std::function<void(std::size_t)> work)
    : count_(count), work_(std::move(work)) {}

WorkPool::~WorkPool() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void WorkPool::work_loop() {
  try {
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) return;
      std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) return;
      work_(i);
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
    stop_ = true;
  }
}

void WorkPool::grow_to(unsigned workers) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!accepting_) return;
  std::size_t taken = std::min(next_.load(std::memory_order_relaxed), count_);
  std::size_t wanted = std::min<std::size_t>(workers, running_ + (count_ - taken));
  try {
    while (running_ < wanted) {
      threads_.emplace_back(Runner{this});
      ++running_;
    }
  } catch (...) {
    // No more threads to be had: the ones running do the work.
  }
}

void WorkPool::run(unsigned workers) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = 1;
    accepting_ = count_ > 1;
  }
  if (workers > 1 && count_ > 1) {
    // One thread that does nothing is started and ended first, while no
    // work holds a descriptor: a sanitizer's runtime needs descriptors of
    // its own the first time it checks a thread's start and end, which a
    // run at its descriptor limit would not have once folders are open.
    try {
      std::thread(Runner{this}).join();
    } catch (...) {
      // No thread to be had: grow_to finds the same.
    }
    warmed_ = true;
    grow_to(workers);
  }
  warmed_ = true;  // threads grow_to starts later do the work
  work_loop();
  // No thread starts after this: every one started is joined.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accepting_ = false;
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  if (failure_) std::rethrow_exception(failure_);
}

void run_in_parallel(std::size_t count, unsigned workers,
                     const std::function<void(std::size_t)>& work) {
  WorkPool pool(count, work);
  pool.run(workers);
}

}  // namespace talvenor
