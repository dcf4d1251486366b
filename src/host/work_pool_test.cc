#include "host/work_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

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
  WorkPool* pool_seen = nullptr;
  WorkPool pool(8, [&](std::size_t i) {
    if (i == 0) pool_seen->grow_to(4);
    if (i >= 4) return;
    std::unique_lock<std::mutex> lock(mutex);
    ++running;
    all_there.notify_all();
    if (!all_there.wait_for(lock, std::chrono::seconds(30), [&] { return running >= 4; })) {
      met = false;
    }
  });
  pool_seen = &pool;
  pool.run(1);
  EXPECT_TRUE(met);
}

}  // namespace
}  // namespace talvenor
