// Whether the run's storage is slow, judged once for the whole run, and
// what the census and the path lookups do about it.
//
// The policy, with every figure it uses:
// - A warm local disk answers a file-system call in 1 to 2 µs; a share
//   answers it after a network round trip (about a millisecond), and a
//   cold local disk after the disk has read. The first kSamples calls the
//   run times (the lookups' checks of folders on the way to the areas at
//   the depths where the paths part, not the host's folders that all of
//   them go through first, timed side by side on the pool's first
//   threads; then the census's first file sizes) decide it:
//   the store is slow when their median takes kRoundTrip or more. Nothing
//   is timed after that.
// - Fast: the lookups' other checks run in the calling thread; the census
//   counts areas on the pool's threads and hands a listing's files,
//   kLocalPiece at a time, only to threads that would otherwise have
//   nothing to do.
// - Slow, on a network file system (told by the file system's type, not by
//   timing): many calls at once are answered side by side, so the pool may
//   grow to kMostWorkers threads unless --jobs=N fixed its size; the
//   lookups' checks of one depth run on it, on as many threads as they
//   are, kLookupsAtOnce at most (their round trips judged the store slow;
//   sshfs's server answers one client's calls in turn, and more only queue
//   there), and listings hand files over as on a fast store, kNetworkPiece
//   at a time. The census begins on the pool's first size, and more
//   threads join only while it is held up (judged at each patience by a
//   thread with no room to work, where the working ones wait long): every
//   working thread busy and none come free for kHeldUp or more, over which
//   each took work no more than once on average and they used less than
//   half their time of the processor (they wait on the store). Where
//   threads keep coming free, or are busy with work of their own, more
//   threads would only contend. Past kUnproven times its first size, it
//   grows only once its first 16 calls for a file's facts took kRoundTrip
//   or more on average: a client whose own cache answers the census (FUSE
//   still blocks the thread, and listings still meet the server) is held
//   up by something that hundreds of threads would only queue for and
//   contend on.
// - Slow on a local disk (a cold one): more threads wait on the same disk
//   and buy nothing, so the pool keeps its size and files are handed over
//   as on a fast store. The lookups' checks of one depth run on the pool.
// - Pieces waiting in all stay at kMostQueued at most, so that what is
//   listed and not yet sized stays small.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

#include "host/work_pool.h"

namespace talvenor {

namespace store_policy {
inline constexpr std::chrono::microseconds kRoundTrip{80};
inline constexpr std::size_t kSamples = 8;
inline constexpr unsigned kMostWorkers = 256;
inline constexpr std::chrono::microseconds kHeldUp{500};
inline constexpr unsigned kUnproven = 4;
inline constexpr unsigned kLookupsAtOnce = 64;
inline constexpr WorkPool::Growth kGrowth{kHeldUp, kUnproven, kRoundTrip, kLookupsAtOnce};
inline constexpr std::size_t kNetworkPiece = 8;
inline constexpr std::size_t kLocalPiece = 64;
inline constexpr std::size_t kMostQueued = 1024;
}  // namespace store_policy

// Whether the median of `samples` (reordered) is a round trip's.
bool median_is_round_trip(std::vector<std::chrono::steady_clock::duration>& samples);

// The run's one judgement of its store, from the first calls timed by
// whoever makes them; safe from any thread.
class SlowStore {
 public:
  // Whether calls are still to be timed.
  bool sampling() const { return sampling_.load(std::memory_order_acquire); }
  // Whether the store was judged slow; false while sampling.
  bool slow() const { return slow_.load(std::memory_order_acquire); }
  // One timed call; the one that completes the samples decides.
  void add(std::chrono::steady_clock::duration took);

 private:
  std::atomic<bool> sampling_{true};
  std::atomic<bool> slow_{false};
  std::mutex mutex_;
  std::vector<std::chrono::steady_clock::duration> samples_;
};

}  // namespace talvenor
