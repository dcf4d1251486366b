#include "host/slow_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace talvenor {
namespace {

using std::chrono::microseconds;

// The store is judged by the median of its first samples, once: a single
// stall (a page fault, a preempted thread) does not make a local disk a
// share, and what is timed after the judgement changes nothing.
TEST(SlowStore, TheMedianOfTheFirstSamplesDecidesOnce) {
  struct Case {
    const char* what;
    std::vector<microseconds> samples;  // more than kSamples: the rest come too late
    bool slow;
  };
  const microseconds fast{2};
  const microseconds trip = store_policy::kRoundTrip;
  const microseconds stall{10'000'000};
  const std::vector<Case> cases = {
      {"all fast", std::vector<microseconds>(12, fast), false},
      {"all round trips", std::vector<microseconds>(12, trip), true},
      {"one stall among fast calls",
       {fast, fast, stall, fast, fast, fast, fast, fast, stall, stall, stall},
       false},
      {"half of them round trips", {trip, fast, trip, fast, trip, fast, trip, fast}, true},
      {"three of eight round trips", {trip, fast, trip, fast, trip, fast, fast, fast}, false},
      {"slow only after the judgement",
       {fast, fast, fast, fast, fast, fast, fast, fast, trip, trip, trip, trip},
       false},
  };
  for (const Case& c : cases) {
    SlowStore store;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      EXPECT_EQ(store.sampling(), i < store_policy::kSamples) << c.what << ", sample " << i;
      if (i < store_policy::kSamples) {
        EXPECT_FALSE(store.slow()) << c.what << ", sample " << i;
      }
      store.add(c.samples[i]);
    }
    EXPECT_FALSE(store.sampling()) << c.what;
    EXPECT_EQ(store.slow(), c.slow) << c.what;
  }
}

}  // namespace
}  // namespace talvenor
