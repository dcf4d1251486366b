#include "host/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

namespace talvenor {
namespace {

TEST(WorkPool, AWorkersExceptionReachesTheCaller) {
  for (unsigned workers : {1u, 4u}) {
    EXPECT_THROW(run_in_parallel(100, workers,
                                 [](std::size_t i) {
                                   if (i == 37) throw std::bad_alloc();
                                 }),
                 std::bad_alloc)
        << workers;
  }
}

// A pool started with one thread takes more when asked while it runs:
// the first four jobs each wait until all four run at once.
TEST(WorkPool, GrowsWhileItRuns) {
  std::mutex mutex;
  std::condition_variable all_there;
  int running = 0;
  bool met = true;
  WorkPool pool(1, 4);
  WorkPool* pool_seen = &pool;
  pool.run(8, [&](std::size_t i) {
    if (i == 0) pool_seen->grow_to(4);
    if (i >= 4) return;
    std::unique_lock<std::mutex> lock(mutex);
    ++running;
    all_there.notify_all();
    if (!all_there.wait_for(lock, std::chrono::seconds(30), [&] { return running >= 4; })) {
      met = false;
    }
  });
  EXPECT_TRUE(met);
}

// One index's pieces go to other threads: a single index that hands out
// eight pieces, of which the first four each wait until all four run at
// once, in a pool grown to four threads.
TEST(WorkPool, PiecesOfOneIndexRunOnSeveralThreads) {
  std::mutex mutex;
  std::condition_variable all_there;
  int running = 0;
  std::atomic<int> done{0};
  bool met = true;
  WorkPool pool(1, 4);
  WorkPool* pool_seen = &pool;
  pool.run(1, [&](std::size_t) {
    pool_seen->grow_to(4);
    WorkPool::Group group;
    for (int k = 0; k < 8; ++k) {
      pool_seen->add(group, [&, k] {
        if (k < 4) {
          std::unique_lock<std::mutex> lock(mutex);
          ++running;
          all_there.notify_all();
          if (!all_there.wait_for(lock, std::chrono::seconds(30), [&] { return running >= 4; })) {
            met = false;
          }
        }
        ++done;
      });
    }
    pool_seen->wait(group);
    EXPECT_EQ(done.load(), 8);  // wait() returns once every piece has run
  });
  EXPECT_TRUE(met);
}

// Every piece of every index runs exactly once, whatever the threads, and
// each index's wait covers its own pieces.
TEST(WorkPool, EveryPieceRunsOnceBeforeItsIndexGoesOn) {
  for (unsigned workers : {1u, 3u, 16u}) {
    std::vector<std::atomic<int>> runs(50 * 20);
    std::atomic<int> short_waits{0};
    WorkPool pool(workers, workers);
    WorkPool* pool_seen = &pool;
    pool.run(50, [&](std::size_t i) {
      WorkPool::Group group;
      std::atomic<int> mine{0};
      for (std::size_t k = 0; k < 20; ++k) {
        pool_seen->add(group, [&, i, k] {
          ++runs[i * 20 + k];
          ++mine;
        });
        pool_seen->run_while_queued_above(5);
      }
      pool_seen->wait(group);
      if (mine.load() != 20) ++short_waits;
    });
    EXPECT_EQ(short_waits.load(), 0) << workers;
    for (std::size_t j = 0; j < runs.size(); ++j)
      ASSERT_EQ(runs[j].load(), 1) << workers << " " << j;
  }
}

// What adds pieces faster than they run waits for room: with one thread,
// never more than the bound plus the one just added are waiting.
TEST(WorkPool, QueuedPiecesStayBounded) {
  int added = 0;
  int ran = 0;
  int most_waiting = 0;
  WorkPool pool(1, 1);
  WorkPool* pool_seen = &pool;
  pool.run(1, [&](std::size_t) {
    WorkPool::Group group;
    for (int k = 0; k < 1000; ++k) {
      pool_seen->add(group, [&] { ++ran; });
      ++added;
      most_waiting = std::max(most_waiting, added - ran);
      pool_seen->run_while_queued_above(10);
    }
    pool_seen->wait(group);
  });
  EXPECT_EQ(ran, 1000);
  EXPECT_LE(most_waiting, 11);
}

// A piece that throws ends the run with its exception; the index waiting
// for its pieces is not left hanging by those dropped after the failure.
TEST(WorkPool, AFailingPieceReachesTheCaller) {
  for (unsigned workers : {1u, 4u}) {
    WorkPool pool(workers, workers);
    WorkPool* pool_seen = &pool;
    EXPECT_THROW(pool.run(3,
                          [&](std::size_t) {
                            WorkPool::Group group;
                            for (int k = 0; k < 100; ++k) {
                              pool_seen->add(group, [k] {
                                if (k == 10) throw std::runtime_error("piece");
                              });
                            }
                            pool_seen->wait(group);
                          }),
                 std::runtime_error)
        << workers;
  }
}

// One pool serves the batches of a run: its threads stay for the next
// batch, a pool of one thread starts none however it is asked to grow,
// and no batch makes more threads than the ceiling.
TEST(WorkPool, OnePoolForManyBatchesWithinItsCeiling) {
  struct Case {
    unsigned workers, most, asked;
    unsigned most_started;  // the idle first thread included
  } cases[] = {
      {1, 1, 256, 0},
      {2, 2, 256, 2},
      {2, 5, 256, 5},
      {4, 4, 1, 4},
  };
  for (const Case& k : cases) {
    WorkPool pool(k.workers, k.most);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int batch = 0; batch < 20; ++batch) {
      pool.run(64, [&](std::size_t i) {
        if (i == 0) pool.grow_to(k.asked);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
      });
    }
    EXPECT_LE(pool.threads_started(), k.most_started) << k.workers << " " << k.most;
    EXPECT_LE(threads.size(), k.most) << k.workers << " " << k.most;
    EXPECT_LE(pool.workers(), k.most);
    if (k.most == 1) {
      EXPECT_EQ(threads.size(), 1u);
    }
  }
}

// With patience, threads past the pool's first size start only for work
// held up: a batch whose threads keep coming free starts none, however
// many indices wait.
TEST(WorkPool, ThreadsThatKeepComingFreeStartNoMore) {
  WorkPool pool(2, 64, {.patience = std::chrono::milliseconds(30)});
  std::atomic<int> ran{0};
  pool.run(2000, [&](std::size_t i) {
    if (i == 0) pool.grow_to(64);
    ++ran;
  });
  EXPECT_EQ(ran.load(), 2000);
  EXPECT_LE(pool.threads_started(), 2u);  // the idle first one and one that works
}

// Work that waits outside (here, asleep) with every thread busy makes
// more threads join; the next batch begins on the first size again, so
// that work which keeps its threads coming free runs on them alone.
TEST(WorkPool, HeldUpWorkGrowsTheBatchAndTheNextBeginsOnTheFirstSize) {
  WorkPool pool(1, 8, {.patience = std::chrono::milliseconds(30)});
  std::mutex mutex;
  std::set<std::thread::id> first_batch;
  std::set<std::thread::id> second_batch;
  pool.run(8, [&](std::size_t i) {
    if (i == 0) pool.grow_to(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::lock_guard<std::mutex> lock(mutex);
    first_batch.insert(std::this_thread::get_id());
  });
  unsigned started = pool.threads_started();
  EXPECT_GT(first_batch.size(), 1u);
  pool.run(2000, [&](std::size_t) {
    std::lock_guard<std::mutex> lock(mutex);
    second_batch.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(second_batch.size(), 1u);
  EXPECT_EQ(pool.threads_started(), started);
}

// Threads that wait in turn, as the path lookups' checks do on a share
// (each one round trip), take work more often between them than the
// patience, but each no more often than that: the batch is held up, and
// more threads join.
TEST(WorkPool, WorkThatWaitsInTurnGrowsTheBatch) {
  WorkPool pool(2, 16, {.patience = std::chrono::milliseconds(5)});
  pool.run(100, [&](std::size_t i) {
    if (i == 0) pool.grow_to(16);
    // The first is shorter, so that the two threads take work 3 ms apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 3 : 6));
  });
  EXPECT_GE(pool.threads_started(), 8u);  // the idle first one, 1, 2 and 4 more
}

// Past four times its first size, a batch held up and run by its steps
// grows only where the steps its work times wait a round trip: calls that a share answers side
// by side take the pool to its ceiling; calls answered at once (a client's
// cache) while the work waits on something else leave it at four times.
TEST(WorkPool, PastFourTimesItsSizeOnlyStepsThatWaitGrowTheBatch) {
  auto threads_for = [](bool steps_wait) {
    WorkPool pool(
        2, 64,
        {.patience = std::chrono::milliseconds(1), .round_trip = std::chrono::milliseconds(1)});
    pool.run(
        600,
        [&](std::size_t i) {
          if (i == 0) pool.grow_to(64);
          {
            WorkPool::Step step(pool);
            if (steps_wait) std::this_thread::sleep_for(std::chrono::milliseconds(3));
          }
          if (!steps_wait) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        },
        WorkPool::Batch::kStepsJudge);
    return pool.threads_started();
  };
  EXPECT_GE(threads_for(true), 33u);  // the idle first one, then past 8, 16 and 32
  // Held up, it grew to 8 without proof: the idle first one and 7 that
  // work with the caller.
  EXPECT_EQ(threads_for(false), 8u);
}

// Threads that each wait long within one index take no work for the pool
// to judge the batch by: a parked thread judges it, and more threads join
// within a few patiences, not only once an index is done.
TEST(WorkPool, ABatchWhoseThreadsWaitLongGrowsBeforeAnyIsDone) {
  WorkPool pool(2, 16, {.patience = std::chrono::milliseconds(1)});
  pool.run(64, [&](std::size_t i) {  // grows to 16, which stay for the next batch
    if (i == 0) pool.grow_to(16);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  ASSERT_GE(pool.threads_started(), 15u);
  auto start = std::chrono::steady_clock::now();
  std::atomic<unsigned> begun_early{0};
  pool.run(16, [&](std::size_t) {
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150)) ++begun_early;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  EXPECT_GE(begun_early.load(), 8u);  // two begin, and no take comes for 300 ms
}

// Work known to wait begins on as many threads as it has indices, as far
// as the pool may grow and its most at once, and keeps them; a batch after
// it begins on the first size again.
TEST(WorkPool, ABatchRunAtOnceBeginsOnAllItMayHave) {
  WorkPool pool(2, 16, {.patience = std::chrono::seconds(10), .at_once = 10});
  pool.grow_to(16);
  std::mutex mutex;
  std::set<std::thread::id> at_once;
  std::set<std::thread::id> after;
  std::set<std::thread::id> fewer;
  auto record = [&](std::set<std::thread::id>& ids) {
    std::lock_guard<std::mutex> lock(mutex);
    ids.insert(std::this_thread::get_id());
  };
  pool.run(
      12,
      [&](std::size_t) {
        record(at_once);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      },
      WorkPool::Batch::kAtOnce);
  pool.run(12, [&](std::size_t) {
    record(after);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  EXPECT_EQ(at_once.size(), 10u);
  EXPECT_LE(after.size(), 2u);
  pool.run(
      4,
      [&](std::size_t) {
        record(fewer);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      },
      WorkPool::Batch::kAtOnce);
  EXPECT_EQ(fewer.size(), 4u);
}

}  // namespace
}  // namespace talvenor
