#include "host/work_pool.h"

#include <algorithm>
#include <utility>

#include "host/clock.h"

namespace talvenor {

WorkPool::WorkPool(unsigned workers, unsigned most, Growth growth)
    : first_(std::max(workers, 1u)),
      most_(std::max({most, workers, 1u})),
      patience_(std::max(growth.patience.count(), std::chrono::steady_clock::rep{0})),
      unproven_(first_ * std::max(growth.unproven, 1u)),
      round_trip_(growth.round_trip.count()),
      at_once_most_(std::max(growth.at_once, 1u)),
      wanted_(first_),
      at_once_(first_),
      working_(patience_ != 0 ? first_ : most_) {}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  unparked_.notify_all();
  watched_.notify_all();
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

bool WorkPool::run_a_piece(std::unique_lock<std::mutex>& lock, bool holding) {
  if (pieces_.empty() || (!holding && !room_to_work())) return false;
  note_progress(true);
  Piece piece = std::move(pieces_.front());
  pieces_.pop_front();
  if (!holding) ++busy_;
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
  if (!holding) --busy_;
  if (last) changed_.notify_all();
  return true;
}

bool WorkPool::run_an_index(std::unique_lock<std::mutex>& lock) {
  if (!work_to_take() || !room_to_work()) return false;
  note_progress(true);
  std::size_t i = next_++;
  if (next_ == count_) all_taken_ = true;
  ++indices_running_;
  ++busy_;
  const std::function<void(std::size_t)>& work = *work_;
  lock.unlock();
  try {
    work(i);
  } catch (...) {
    note_failure();
  }
  lock.lock();
  --busy_;
  if (--indices_running_ == 0) changed_.notify_all();
  return true;
}

void WorkPool::thread_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (run_a_piece(lock) || run_an_index(lock)) continue;
    if (ending_) return;
    if (!room_to_work() && (!pieces_.empty() || work_to_take())) {
      // Work waits, but enough threads work on it: this one waits apart,
      // so that what wakes the working ones leaves it be.
      if (!watching_ && may_grow()) {
        // While every working thread waits within its work, none takes
        // work to judge the batch by: one thread that has no room judges
        // it each patience, apart from those waiting for room.
        watching_ = true;
        while (!ending_ && may_grow()) {
          watched_.wait_for(lock, std::chrono::steady_clock::duration(patience_));
          if (!ending_) note_progress(false);
        }
        watching_ = false;
        continue;
      }
      ++parked_;
      unparked_.wait(lock, [&] { return ending_ || room_to_work(); });
      --parked_;
      continue;
    }
    if (room_to_work()) came_free();
    ++idle_;
    changed_.wait(lock, [&] { return ending_ || !pieces_.empty() || work_to_take(); });
    --idle_;
  }
}

void WorkPool::start_threads(std::size_t work, unsigned most) {
  if (!in_batch_) return;
  std::size_t idle = idle_;
  std::size_t need = work > idle ? work - idle : 0;
  try {
    for (; need > 0 && running_ < most; --need) {
      threads_.emplace_back([this] { thread_loop(); });
      ++running_;
      ++started_;
    }
  } catch (...) {
    // No more threads to be had: the ones running do the work.
  }
}

void WorkPool::note_progress(bool taking, std::size_t offered) {
  if (!may_grow()) return;
  if (taking) ++taken_in_window_;
  std::chrono::steady_clock::rep now = clock_ticks();
  std::chrono::steady_clock::duration window(now - window_start_);
  if (window.count() < patience_) return;
  std::chrono::nanoseconds processor = processor_time();
  if (!window_timed_) {
    // A thread came free during the last window: the next is judged from
    // here.
    start_window(now, processor);
    return;
  }
  std::size_t waiting = (work_to_take() ? count_ - next_ : 0) + pieces_.size() + offered;
  // Held up: every thread that may work is busy (the one taking work now
  // among them) and more work waits than the taking one takes; over the
  // window, through which no thread came free, each took work no more
  // than once a patience on average, so that what a thread takes lasts
  // that long (work that goes quickly, however slowly a loaded machine
  // lets it run, takes more often); and the run used less than half the
  // processor time those threads could have had, so that they wait on
  // something outside, not on their own work.
  std::size_t taken = taking ? 1 : 0;
  bool held_up = busy_ + taken >= working_ && waiting > taken &&
                 static_cast<std::chrono::steady_clock::rep>(taken_in_window_) * patience_ <=
                     static_cast<std::chrono::steady_clock::rep>(working_) * window.count() &&
                 (processor - processor_at_window_) * 2 <
                     std::chrono::duration_cast<std::chrono::nanoseconds>(window) * working_.load();
  if (held_up && (working_ < unproven_ || !by_steps_ || steps_wait())) {
    unsigned more = static_cast<unsigned>(
        std::min<std::size_t>({waiting - taken, working_, wanted_ - working_}));
    working_ += more;
    // Those waiting for room or for work go first; threads start for the
    // rest.
    std::size_t parked = std::min<std::size_t>(more, parked_);
    for (std::size_t k = 0; k < parked; ++k) unparked_.notify_one();
    std::size_t idle = std::min<std::size_t>(more - parked, idle_);
    for (std::size_t k = 0; k < idle; ++k) changed_.notify_one();
    try {
      for (std::size_t k = parked + idle; k < more && running_ < wanted_; ++k) {
        threads_.emplace_back([this] { thread_loop(); });
        ++running_;
        ++started_;
      }
    } catch (...) {
      // No more threads to be had: the ones running do the work.
    }
  }
  start_window(now, processor);
}

bool WorkPool::steps_wait() {
  if (steps_waited_) return true;
  if (steps_done_.load(std::memory_order_acquire) < kStepsJudged) return false;  // not shown yet
  if (step_ticks_.load(std::memory_order_relaxed) <
      round_trip_ * static_cast<std::chrono::steady_clock::rep>(kStepsJudged)) {
    // Answered without a wait, as from a client's cache: what holds the
    // work up is not what more threads would wait on side by side.
    grown_out_ = true;
    return false;
  }
  steps_waited_ = true;
  return true;
}

void WorkPool::end_step(std::uint64_t place, std::chrono::steady_clock::rep took) {
  if (patience_ == 0 || (place & 0xffffffffu) >= kStepsJudged ||
      place >> 32 != step_places_.load(std::memory_order_acquire) >> 32) {
    return;  // not among the first steps of the batch under way
  }
  step_ticks_.fetch_add(took, std::memory_order_relaxed);
  steps_done_.fetch_add(1, std::memory_order_release);
}

void WorkPool::start_window(std::chrono::steady_clock::rep now,
                            std::chrono::nanoseconds processor) {
  window_start_ = now;
  processor_at_window_ = processor;
  window_timed_ = true;
  taken_in_window_ = 0;
}

void WorkPool::came_free() {
  if (patience_ == 0 || !in_batch_ || !window_timed_) return;
  // The window began before; it is timed afresh at the next judgement, so
  // that a thread coming free costs no reading of the processor's time.
  window_start_ = clock_ticks();
  window_timed_ = false;
}

void WorkPool::keep_up() {
  if (patience_ == 0 || grown_out_.load(std::memory_order_relaxed) ||
      working_.load(std::memory_order_relaxed) >= wanted_.load(std::memory_order_relaxed) ||
      clock_ticks() - window_start_.load(std::memory_order_relaxed) < patience_) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  note_progress(false, 1);
}

void WorkPool::grow_to(unsigned workers) {
  std::lock_guard<std::mutex> lock(mutex_);
  workers = std::min(workers, most_);
  if (workers <= wanted_) return;
  wanted_ = workers;
  if (patience_ == 0) {
    at_once_ = workers;
    std::size_t untaken = count_ - std::min(next_, count_);
    start_threads(untaken + pieces_.size(), at_once_);
  }
}

void WorkPool::add(Group& group, std::function<void()> piece) {
  if (stop_.load(std::memory_order_relaxed)) return;
  group.pending_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mutex_);
  pieces_.push_back({&group, std::move(piece)});
  if (idle_ > 0) {
    changed_.notify_one();
  } else {
    start_threads(1, at_once_);
  }
  if (idle_ == 0 || !room_to_work()) note_progress(false);
}

void WorkPool::run_while_queued_above(std::size_t most) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (pieces_.size() > most && run_a_piece(lock, true)) {
  }
}

void WorkPool::wait(Group& group) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (group.pending_.load(std::memory_order_acquire) > 0) {
    if (run_a_piece(lock, true)) continue;
    ++idle_;
    changed_.wait(lock, [&] {
      return group.pending_.load(std::memory_order_acquire) == 0 || !pieces_.empty();
    });
    --idle_;
  }
}

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)>& work, Batch batch) {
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
  busy_ = 0;
  unsigned at_once = at_once_;
  if (patience_ != 0) {
    working_ = batch == Batch::kAtOnce
                   ? std::max(first_, static_cast<unsigned>(
                                          std::min<std::size_t>({count, wanted_, at_once_most_})))
                   : first_;
    at_once = working_;
    by_steps_ = batch == Batch::kStepsJudge;
    grown_out_ = batch == Batch::kAtOnce;
    steps_waited_ = false;
    // The first steps of this batch judge it.
    steps_done_.store(0, std::memory_order_relaxed);
    step_ticks_.store(0, std::memory_order_relaxed);
    std::uint64_t record = (step_places_.load(std::memory_order_relaxed) >> 32) + 1;
    step_places_.store(record << 32, std::memory_order_release);
    start_window(clock_ticks(), processor_time());
  }
  start_threads(count > 0 ? count - 1 : 0, at_once);  // this thread takes one
  if (patience_ == 0) {
    changed_.notify_all();
  } else {
    // Only the size the batch begins on works at first, with one more to
    // judge it where it may grow: the rest, idle since the last batch, are
    // left asleep. Those that waited for room in the last batch still
    // wait, and go first.
    unsigned waking = running_ > working_ && may_grow() ? working_.load() : working_ - 1;
    unsigned parked = std::min(waking, parked_);
    for (unsigned k = 0; k < parked; ++k) unparked_.notify_one();
    for (unsigned k = parked; k < waking; ++k) changed_.notify_one();
  }
  for (;;) {
    if (run_a_piece(lock) || run_an_index(lock)) continue;
    if (indices_running_ == 0) break;
    if (room_to_work()) came_free();
    ++idle_;
    changed_.wait(lock, [&] {
      return ((!pieces_.empty() || work_to_take()) && room_to_work()) || indices_running_ == 0;
    });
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
