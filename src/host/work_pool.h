// Work spread over threads, for the census and the path lookups below it:
// a pool that can take more threads while it runs, and the test that says
// when more threads pay (calls that wait on a share's round trips).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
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
//
// The work of an index may hand pieces of itself to the other threads
// (add) and wait for them (wait), helping with any piece meanwhile: one
// large index then takes as many threads as small ones. Pieces are taken
// before further indices.
class WorkPool {
 public:
  // Pieces added by one index's work, which that work waits for.
  class Group {
   public:
    Group() = default;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

   private:
    friend class WorkPool;
    std::atomic<std::size_t> pending_{0};
  };

  WorkPool(std::size_t count, std::function<void(std::size_t)> work);
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool();

  // Starts `workers` threads (the calling one among them) and returns when
  // every index is done.
  void run(unsigned workers);
  // From any thread while run() runs: more threads, up to `workers` in all;
  // fewer are never made. Threads start for indices not yet taken now, and
  // for pieces when they are added and no thread is free to take them.
  void grow_to(unsigned workers);

  // From the work of an index: `piece` runs on some thread of the pool
  // (perhaps this one, in wait), after those added before it. After a
  // failure anywhere it may not run.
  void add(Group& group, std::function<void()> piece);
  // Whether a piece added now would start at once on a thread that has
  // nothing else to do: every index is taken, and a thread waits for a
  // piece or another may be started. A hint, read without the lock.
  bool has_room() const {
    return all_taken_.load(std::memory_order_relaxed) &&
           (idle_.load(std::memory_order_relaxed) > 0 ||
            running_.load(std::memory_order_relaxed) < wanted_.load(std::memory_order_relaxed));
  }
  // Returns once every piece of `group` has run or been dropped, running
  // pieces of any group meanwhile.
  void wait(Group& group);
  // Runs pieces while more than `most` wait to be taken: what adds pieces
  // faster than they run keeps their number (and memory) bounded.
  void run_while_queued_above(std::size_t most);

 private:
  struct Piece {
    Group* group;
    std::function<void()> run;
  };

  void work_loop();
  // Takes a piece under `lock` and runs (or after a failure drops) it
  // without; false when there is none.
  bool run_a_piece(std::unique_lock<std::mutex>& lock);
  void note_failure();
  // Under mutex_: starts threads up to `wanted` in all.
  void start_threads(std::size_t wanted);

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
  std::size_t next_ = 0;  // the next index to take
  std::atomic<bool> stop_{false};
  std::mutex mutex_;                 // guards what follows but the atomics
  std::condition_variable changed_;  // a piece added, a group or an index done, a failure
  std::vector<std::thread> threads_;
  // Changed under mutex_; read without it by has_room.
  std::atomic<unsigned> running_{0};    // threads started, the calling one included
  std::atomic<unsigned> wanted_{1};     // the most threads grow_to asked for
  std::atomic<unsigned> idle_{0};       // threads waiting for a piece
  std::atomic<bool> all_taken_{false};  // every index is taken
  bool accepting_ = false;              // run() is under way: threads may start
  std::exception_ptr failure_;
  std::deque<Piece> pieces_;
  std::size_t indices_running_ = 0;  // whose work may still add pieces
  std::atomic<bool> warmed_{false};  // the first, idle thread has come and gone
};

// A WorkPool of `workers` threads from start to end.
void run_in_parallel(std::size_t count, unsigned workers,
                     const std::function<void(std::size_t)>& work);

}  // namespace talvenor
