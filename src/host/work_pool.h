// Work spread over threads, for the census and the path lookups below it:
// one pool for the whole run, whose threads serve one batch of work after
// another and may grow in number while a batch runs, up to a ceiling that
// nothing passes (--jobs=N sets both to N). Threads past the first size
// can be kept for work that is held up (grow_to).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talvenor {

// Runs batches of work: `work(i)` for every i from 0 to count - 1 on
// threads that take the indices in order; with one thread, in the calling
// thread alone. An exception in any of them stops the others from taking
// more work of the batch and is thrown again by run() once all have ended.
//
// The work of an index may hand pieces of itself to the other threads
// (add) and wait for them (wait), helping with any piece meanwhile: one
// large index then takes as many threads as small ones. Pieces are taken
// before further indices.
//
// Threads start only when there is work for them, and stay, idle, for the
// next batch until the pool ends: a pool of one thread starts none.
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

  // How threads past the first size join a batch (grow_to).
  struct Growth {
    // None: at once. Otherwise only for work held up this long.
    std::chrono::steady_clock::duration patience{};
    // Up to this many times the first size, a batch held up grows without
    // proof; past it, a batch run kStepsJudge only once steps of its work
    // took `round_trip` or more on average.
    unsigned unproven = 4;
    std::chrono::steady_clock::duration round_trip{};
    // The threads a batch run kAtOnce begins on, at most.
    unsigned at_once = 64;
  };

  // Up to `workers` threads, the calling one among them; grow_to may take
  // more, up to `most` (at least `workers`), as `growth` says.
  WorkPool(unsigned workers, unsigned most, Growth growth);
  WorkPool(unsigned workers, unsigned most) : WorkPool(workers, most, Growth{}) {}
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool();

  // How a batch's threads join it, with patience (grow_to).
  enum class Batch {
    kHeldUp,      // from the first size, more while it is held up
    kAtOnce,      // work known to wait: as many at once as it has indices
    kStepsJudge,  // as kHeldUp, but past the unproven size only for steps that wait
  };
  // Runs one batch and returns when every index is done. One batch at a
  // time, never from within the work of another.
  void run(std::size_t count, const std::function<void(std::size_t)>& work,
           Batch batch = Batch::kHeldUp);
  // From any thread: more threads, up to `workers` in all and never past
  // the ceiling; fewer are never made.
  // - With no patience, while a batch runs, threads start for indices not
  //   yet taken now, and for pieces when they are added and no thread is
  //   free to take them.
  // - With patience, each batch begins on the pool's first size, and more
  //   of its threads work (started when there are not enough) only while
  //   the batch is held up: work waits, every working thread is busy and
  //   none has come free for the patience or more, over which each took
  //   work no more than once on average and together they used less than
  //   half their time of the processor, so that they wait on something
  //   outside. At most as many join at a time as work then.
  //   Threads that keep coming free, or are busy with their own work, would
  //   gain nothing from more threads but contention.
  //   While every working thread waits within its work, one thread that
  //   has no room to work (where there is one) judges the batch each
  //   patience.
  // - A batch run kAtOnce begins on as many threads as it has indices, as
  //   far as the pool may grow and `at_once` at most, and keeps them: the
  //   path lookups' checks on a share, whose round trips judged the store
  //   slow, overlap from the first, while more would queue at a server
  //   that answers one client's many calls in turn (sshfs).
  // - Past `unproven` times the first size, a batch run kStepsJudge grows
  //   further only once the first 16 steps (Step) begun in it are done and
  //   took a round trip or more on average: work held up while what it
  //   times is answered at once (a client's cache) waits on something that
  //   more threads would only queue for, and stays at that size.
  void grow_to(unsigned workers);
  // The most threads the pool may have now, the calling one included.
  unsigned workers() const { return wanted_.load(std::memory_order_relaxed); }
  // The most threads the pool may ever have.
  unsigned ceiling() const { return most_; }
  // Threads started so far (the calling one not counted).
  unsigned threads_started() const { return started_.load(std::memory_order_relaxed); }

  // From the work of an index: `piece` runs on some thread of the pool
  // (perhaps this one, in wait), after those added before it. After a
  // failure anywhere it may not run.
  void add(Group& group, std::function<void()> piece);
  // Whether a piece added now would start at once on a thread that has
  // nothing else to do: every index is taken, and a thread waits for a
  // piece or another may be started. A hint, read without the lock.
  bool has_room() const {
    return all_taken_.load(std::memory_order_relaxed) &&
           busy_.load(std::memory_order_relaxed) < working_.load(std::memory_order_relaxed) &&
           (idle_.load(std::memory_order_relaxed) > 0 ||
            running_.load(std::memory_order_relaxed) < at_once_.load(std::memory_order_relaxed));
  }
  // From the work of an index that has more it could hand over: more
  // threads to work, when the batch is held up (see grow_to). Reads the
  // clock and no lock unless it may be.
  void keep_up();
  // Timed in the work, from its making to its end: one step, such as a
  // call that waits on the store. The steps' times judge whether a batch
  // may grow past its unproven size (grow_to).
  class Step {
   public:
    explicit Step(WorkPool& pool) : pool_(pool), place_(pool.begin_step()), start_(clock_ticks()) {}
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { pool_.end_step(place_, clock_ticks() - start_); }

   private:
    WorkPool& pool_;
    std::uint64_t place_;
    std::chrono::steady_clock::rep start_;
  };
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

  // What a thread of the pool runs until the pool ends.
  void thread_loop();
  // Takes an index of the batch under `lock` and runs its work without;
  // false when there is none to take, or no room for another thread to
  // work.
  bool run_an_index(std::unique_lock<std::mutex>& lock);
  // Takes a piece under `lock` and runs (or after a failure drops) it
  // without; false when there is none, or no room. `holding`: the thread
  // works on an index already, and needs no room of its own.
  bool run_a_piece(std::unique_lock<std::mutex>& lock, bool holding = false);
  bool work_to_take() const;
  // Under mutex_: whether one more thread may work now.
  bool room_to_work() const { return busy_ < working_; }
  // Under mutex_, as a thread takes work (`taking`), adds a piece or has
  // `offered` more it could hand over: more threads to work, when the
  // batch is held up (see grow_to).
  void note_progress(bool taking, std::size_t offered = 0);
  // Under mutex_: whether the batch may grow past the unproven size; its
  // first steps judge it once they are done.
  bool steps_wait();
  // Under mutex_: whether the batch may have more threads work.
  bool may_grow() const { return patience_ != 0 && in_batch_ && !grown_out_ && working_ < wanted_; }
  // A Step begins: its place among the steps of the batch (the batch's
  // record in the high half, its order in the low half), and ends, after
  // `took` ticks of the steady clock.
  std::uint64_t begin_step() {
    return patience_ == 0 ? 0 : step_places_.fetch_add(1, std::memory_order_relaxed);
  }
  void end_step(std::uint64_t place, std::chrono::steady_clock::rep took);
  static std::chrono::steady_clock::rep clock_ticks() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
  }
  // Under mutex_: a window of the judgement begins at `now`.
  void start_window(std::chrono::steady_clock::rep now, std::chrono::nanoseconds processor);
  // Under mutex_: a thread that may work has nothing to take, so the
  // batch is not held up; the window begins again.
  void came_free();
  void note_failure();
  // Under mutex_ while a batch runs: starts threads for `work` items of
  // work that no idle thread takes, up to `most` in all.
  void start_threads(std::size_t work, unsigned most);

  const unsigned first_;  // the size the pool was made with
  const unsigned most_;
  const std::chrono::steady_clock::rep patience_;    // in the steady clock's ticks; none: zero
  const unsigned unproven_;                          // the size that grows without proof
  const std::chrono::steady_clock::rep round_trip_;  // in ticks
  const unsigned at_once_most_;
  std::mutex mutex_;                  // guards what follows but the atomics
  std::condition_variable changed_;   // work added, a group or an index done, a failure, the end
  std::condition_variable unparked_;  // room for more threads to work, the end
  std::condition_variable watched_;   // the end (the thread that judges wakes by the clock)
  std::vector<std::thread> threads_;
  // The batch under way.
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the next index to take
  std::size_t indices_running_ = 0;
  bool in_batch_ = false;
  std::atomic<bool> stop_{false};  // a failure in this batch
  std::exception_ptr failure_;
  std::deque<Piece> pieces_;
  bool ending_ = false;  // the pool ends: its threads return
  bool warmed_ = false;  // the first, idle thread has come and gone
  // Changed under mutex_; read without it by has_room, keep_up and the
  // counters.
  std::atomic<unsigned> running_{1};    // threads started, the calling one included
  std::atomic<unsigned> wanted_{1};     // the most threads asked for
  std::atomic<unsigned> at_once_{1};    // of them, those that start as soon as work is there
  std::atomic<unsigned> idle_{0};       // threads waiting for work
  std::atomic<unsigned> started_{0};    // threads started, the idle first one included
  std::atomic<bool> all_taken_{false};  // every index of the batch is taken
  // With patience: the threads that may work at once in this batch, those
  // that do, and the window over which the batch is judged held up: when
  // it began (in the steady clock's ticks), the run's processor time then,
  // whether that was read (not when a thread came free since), and the
  // work taken since.
  std::atomic<unsigned> working_{1};
  std::atomic<unsigned> busy_{0};
  std::atomic<std::chrono::steady_clock::rep> window_start_{0};
  std::chrono::nanoseconds processor_at_window_{};  // under mutex_ only
  bool window_timed_ = false;                       // under mutex_ only
  std::size_t taken_in_window_ = 0;                 // under mutex_ only
  // With patience, the record of the batch's steps: their places, and how
  // many of the first kStepsJudged are done, with their time in ticks. The
  // first ones begun judge, so that quick steps that happen to end first
  // do not stand for the rest.
  static constexpr std::size_t kStepsJudged = 16;
  std::atomic<std::uint64_t> step_places_{0};
  std::atomic<std::size_t> steps_done_{0};
  std::atomic<std::chrono::steady_clock::rep> step_ticks_{0};
  bool by_steps_ = false;      // run kStepsJudge; under mutex_ only, as the rest of the record
  bool steps_waited_ = false;  // they did
  bool watching_ = false;      // a thread with no room judges the batch
  // This batch grows no more: it began at once, or its steps were
  // answered at once.
  std::atomic<bool> grown_out_{false};
  unsigned parked_ = 0;  // threads waiting for room to work, under mutex_ only
};

// A WorkPool of `workers` threads for one batch.
void run_in_parallel(std::size_t count, unsigned workers,
                     const std::function<void(std::size_t)>& work);

}  // namespace talvenor
