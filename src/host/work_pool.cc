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

void WorkPool::note_failure() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) failure_ = std::current_exception();
  stop_ = true;
  changed_.notify_all();
}

bool WorkPool::run_a_piece(std::unique_lock<std::mutex>& lock) {
  if (pieces_.empty()) return false;
  Piece piece = std::move(pieces_.front());
  pieces_.pop_front();
  lock.unlock();
  if (!stop_.load(std::memory_order_relaxed)) {
    try {
      piece.run();
    } catch (...) {
      note_failure();
    }
  }
  // What the piece holds goes before its group may count as done: the
  // group's owner is then free to end what the piece pointed to.
  piece.run = nullptr;
  bool last = piece.group->pending_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  lock.lock();
  if (last) changed_.notify_all();
  return true;
}

void WorkPool::work_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (run_a_piece(lock)) continue;
    if (!stop_ && next_ < count_) {
      std::size_t i = next_++;
      if (next_ == count_) all_taken_ = true;
      ++indices_running_;
      lock.unlock();
      try {
        work_(i);
      } catch (...) {
        note_failure();
      }
      lock.lock();
      if (--indices_running_ == 0) changed_.notify_all();
      continue;
    }
    // Nothing to take now; pieces may still come while any index runs.
    if (indices_running_ == 0 || stop_) return;
    ++idle_;
    changed_.wait(lock, [&] { return !pieces_.empty() || indices_running_ == 0 || stop_; });
    --idle_;
  }
}

void WorkPool::start_threads(std::size_t wanted) {
  if (!accepting_) return;
  try {
    while (running_ < wanted) {
      threads_.emplace_back(Runner{this});
      ++running_;
    }
  } catch (...) {
    // No more threads to be had: the ones running do the work.
  }
}

void WorkPool::grow_to(unsigned workers) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (workers > wanted_) wanted_ = workers;
  std::size_t untaken = count_ - std::min(next_, count_);
  start_threads(std::min<std::size_t>(wanted_, running_ + untaken + pieces_.size()));
}

void WorkPool::add(Group& group, std::function<void()> piece) {
  if (stop_.load(std::memory_order_relaxed)) return;
  group.pending_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mutex_);
  pieces_.push_back({&group, std::move(piece)});
  if (idle_ > 0) {
    changed_.notify_one();
  } else if (running_ < wanted_) {
    start_threads(running_ + 1);
  }
}

void WorkPool::run_while_queued_above(std::size_t most) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (pieces_.size() > most && run_a_piece(lock)) {
  }
}

void WorkPool::wait(Group& group) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (group.pending_.load(std::memory_order_acquire) > 0) {
    if (run_a_piece(lock)) continue;
    ++idle_;
    changed_.wait(lock, [&] {
      return group.pending_.load(std::memory_order_acquire) == 0 || !pieces_.empty();
    });
    --idle_;
  }
}

void WorkPool::run(unsigned workers) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = 1;
    accepting_ = true;
  }
  if (workers > 1) {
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
