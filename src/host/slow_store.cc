/*
 * Gathers the first kSamples call times under a lock, then settles slow or fast once by their
 * median.
 */
#include "host/slow_store.h"

#include <algorithm>

namespace talvenor {

bool median_is_round_trip(std::vector<std::chrono::steady_clock::duration>& samples) {
  if (samples.empty()) return false;
  // Of 8 samples this is index 4: four round trips make it slow, three do not.
  auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle >= store_policy::kRoundTrip;
}

void SlowStore::add(std::chrono::steady_clock::duration took) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sampling_.load(std::memory_order_relaxed)) return;
  samples_.push_back(took);
  if (samples_.size() < store_policy::kSamples) return;
  slow_.store(median_is_round_trip(samples_), std::memory_order_release);
  // Cleared after slow_ is set, so a thread that sees sampling over also sees the verdict.
  sampling_.store(false, std::memory_order_release);
}

}  // namespace talvenor
