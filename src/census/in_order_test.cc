/*
 * Checks that InOrder holds back results that finish early and delivers them by index, first in a
 * fixed finishing order on one thread, then with run_in_parallel() finishing them from several.
 */
#include "census/in_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace talvenor {
namespace {

TEST(InOrder, DeliversInIndexOrderWhateverTheFinishingOrder) {
  std::string shown;
  InOrder<std::string> in_order(
      5, [&](std::size_t i, std::string& s) { shown += std::to_string(i) + s + " "; });
  in_order.finished(2, "c");
  in_order.finished(4, "e");
  EXPECT_EQ(shown, "");  // area 0 is not done: nothing may show yet
  in_order.finished(0, "a");
  EXPECT_EQ(shown, "0a ");
  in_order.finished(3, "d");
  EXPECT_EQ(shown, "0a ");
  in_order.finished(1, "b");  // releases 1, then 2 and 3 that waited, then 4
  EXPECT_EQ(shown, "0a 1b 2c 3d 4e ");
}

TEST(InOrder, ManyWorkersOneOrder) {
  for (unsigned workers : {1u, 2u, 8u, 64u}) {
    // Needs no lock of its own, as InOrder runs the callback under its mutex.
    std::vector<std::size_t> order;
    InOrder<std::size_t> in_order(500, [&](std::size_t i, std::size_t& v) {
      EXPECT_EQ(i, v);
      order.push_back(i);
    });
    run_in_parallel(500, workers, [&](std::size_t i) {
      if (i % 7 == 0) std::this_thread::yield();  // finish out of order
      in_order.finished(i, i);
    });
    // Checked first, since the loop below would pass on a list that is too short.
    ASSERT_EQ(order.size(), 500u) << workers;
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i) << workers;
  }
}

}  // namespace
}  // namespace talvenor
