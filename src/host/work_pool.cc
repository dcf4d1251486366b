#include "host/work_pool.h"

#include <algorithm>
#include <utility>

namespace talvenor {

WorkPool::WorkPool(unsigned workers, unsigned most)
    : most_(std::max({most, workers, 1u})), wanted_(std::max(workers, 1u)) {}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkPool::note_failure() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) failure_ = std::current_exception();
  stop_ = true;
  changed_.notify_all();
}

bool WorkPool::work_to_take() const {
  return in_batch_ && !stop_.load(std::memory_order_relaxed) && next_ < count_;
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

bool WorkPool::run_an_index(std::unique_lock<std::mutex>& lock) {
  if (!work_to_take()) return false;
  std::size_t i = next_++;
  if (next_ == count_) all_taken_ = true;
  ++indices_running_;
  const std::function<void(std::size_t)>& work = *work_;
  lock.unlock();
  try {
    work(i);
  } catch (...) {
    note_failure();
  }
  lock.lock();
  if (--indices_running_ == 0) changed_.notify_all();
  return true;
}

void WorkPool::thread_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (run_a_piece(lock) || run_an_index(lock)) continue;
    if (ending_) return;
    ++idle_;
    changed_.wait(lock, [&] { return ending_ || !pieces_.empty() || work_to_take(); });
    --idle_;
  }
}

void WorkPool::start_threads(std::size_t work) {
  if (!in_batch_) return;
  std::size_t idle = idle_;
  std::size_t need = work > idle ? work - idle : 0;
  try {
    for (; need > 0 && running_ < wanted_; --need) {
      threads_.emplace_back([this] { thread_loop(); });
      ++running_;
      ++started_;
    }
  } catch (...) {
    // No more threads to be had: the ones running do the work.
  }
}

void WorkPool::grow_to(unsigned workers) {
  std::lock_guard<std::mutex> lock(mutex_);
  workers = std::min(workers, most_);
  if (workers > wanted_) wanted_ = workers;
  std::size_t untaken = count_ - std::min(next_, count_);
  start_threads(untaken + pieces_.size());
}

void WorkPool::add(Group& group, std::function<void()> piece) {
  if (stop_.load(std::memory_order_relaxed)) return;
  group.pending_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mutex_);
  pieces_.push_back({&group, std::move(piece)});
  if (idle_ > 0) {
    changed_.notify_one();
  } else {
    start_threads(1);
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

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (!warmed_ && most_ > 1 && count > 0) {
    // Before the first thread that works, one that does nothing is started
    // and ended while no work holds a descriptor: a sanitizer's runtime
    // needs descriptors of its own the first time it checks a thread's
    // start and end, which a run at its descriptor limit would not have
    // once folders are open.
    try {
      std::thread([] {}).join();
      ++started_;
    } catch (...) {
      // No thread to be had: start_threads finds the same.
    }
    warmed_ = true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  work_ = &work;
  count_ = count;
  next_ = 0;
  indices_running_ = 0;
  stop_ = false;
  failure_ = nullptr;
  all_taken_ = count == 0;
  in_batch_ = true;
  start_threads(count > 0 ? count - 1 : 0);  // this thread takes one
  changed_.notify_all();
  for (;;) {
    if (run_a_piece(lock) || run_an_index(lock)) continue;
    if (indices_running_ == 0) break;
    ++idle_;
    changed_.wait(lock,
                  [&] { return !pieces_.empty() || work_to_take() || indices_running_ == 0; });
    --idle_;
  }
  // Every index is done, and so every piece: the threads wait for the next.
  in_batch_ = false;
  all_taken_ = false;
  work_ = nullptr;
  count_ = 0;
  next_ = 0;
  std::exception_ptr failure = std::exchange(failure_, nullptr);
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

void run_in_parallel(std::size_t count, unsigned workers,
                     const std::function<void(std::size_t)>& work) {
  WorkPool pool(workers, workers);
  pool.run(count, work);
}

}  // namespace talvenor
