// Results that finish in any order, handed on in the order of their index:
// what lets the census count areas in parallel while the console shows
// their progress lines and warnings exactly as a serial run would.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "host/work_pool.h"

namespace talvenor {

template <typename Result>
class InOrder {
 public:
  // `deliver(i, result)` runs for every index from 0 to count - 1, in that
  // order, each time under the lock, so one caller at a time writes.
  InOrder(std::size_t count, std::function<void(std::size_t, Result&)> deliver)
      : pending_(count), deliver_(std::move(deliver)) {}

  // Called once per index, from any thread. Delivers the result, and every
  // later one that waited for it, once all before it are delivered.
  void finished(std::size_t index, Result result) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_[index] = std::move(result);
    while (next_ < pending_.size() && pending_[next_]) {
      deliver_(next_, *pending_[next_]);
      pending_[next_].reset();
      ++next_;
    }
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::optional<Result>> pending_;
  std::size_t next_ = 0;
  std::function<void(std::size_t, Result&)> deliver_;
};

}  // namespace talvenor
