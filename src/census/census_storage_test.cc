// The census's choices for a share, a cold disk and a shortage of
// descriptors, run on a stand-in storage.
#include <gtest/gtest.h>

#include "census/census.h"
#include "census_run.h"
#include "fake_storage.h"

namespace talvenor {
namespace {

using std::chrono::microseconds;
using testing::entry;
using testing::FakeStorage;

struct Counted {
  AreaTally tally;
  std::string console;
  unsigned threads_started;
};

// `areas` areas C:\A0\, C:\A1\, ... of `files` files of 10 bytes each on
// `storage`, counted on a pool of `workers` threads that may grow to `most`
// as `growth` says, as a run's pool does.
Counted count(FakeStorage& storage, std::size_t areas, std::size_t files, unsigned workers,
              unsigned most, WorkPool::Growth growth = store_policy::kGrowth) {
  AreaTable table;
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", "/fake"}});
  for (std::size_t a = 0; a < areas; ++a) {
    std::string dos_path = "C:\\A" + std::to_string(a) + "\\";
    table.entries.push_back(entry(static_cast<std::uint8_t>(a + 1), "Area", dos_path));
    storage.folder(*map_dos_path(dos_path, env), files, 10);  // in the host's form
  }
  FileSpecList specs;
  specs.specs = {"*.ZIP"};
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  WorkPool pool(workers, most, growth);
  SlowStore store;
  Counted counted;
  gather_file_information(table, specs, env, console, counted.tally,
                          CensusMeans{&storage, &pool, &store});
  counted.console = out.text;
  counted.threads_started = pool.threads_started();
  return counted;
}

bool warned(const Counted& c) { return c.console.find("Warning") != std::string::npos; }

// On a share the files of one area go to many threads, more than the run
// began with where --jobs did not fix them, never more where it did.
TEST(CensusStorage, ShareSpreadsOneAreaOverAGrownPool) {
  struct Case {
    unsigned workers, most;
    bool grows;
  } cases[] = {{2, store_policy::kMostWorkers, true}, {2, 2, false}, {1, 1, false}};
  for (const Case& k : cases) {
    // Each size waits a millisecond in earnest, so that the threads the
    // pool grows by start before the two it began with have sized all 400
    // files, however slowly the host starts threads (Wine under load).
    FakeStorage share(/*network=*/true, microseconds(1000), microseconds(1000));
    Counted c = count(share, 1, 400, k.workers, k.most);
    EXPECT_EQ(c.tally.total_files, 400u) << k.most;
    EXPECT_EQ(c.tally.total_bytes, 4000u) << k.most;
    EXPECT_FALSE(warned(c));
    if (k.grows) {
      EXPECT_GE(share.network_asked(), 1u);
      EXPECT_GT(share.sizing_threads(), k.workers) << k.most;
    } else {
      EXPECT_LE(share.sizing_threads(), k.most) << k.most;
    }
  }
}

// A share judged slow (the lookups met the server) whose client's cache
// answers the census at once: its threads keep coming free, and the pool
// starts none past the two it began with; a pool that starts threads for
// work nobody waited for starts dozens here. The pool waits 20 ms before
// it judges the work held up, so that a stall of a loaded machine running
// a slow build (where an area takes milliseconds) is not taken for a
// share's wait; one doubling is allowed for a longer one.
TEST(CensusStorage, ACachedShareStartsNoThreadsNoWorkWaitedFor) {
#ifdef _WIN32
  // No Windows run judges a share (the file system's type is not read
  // there), and the process's processor time, which tells a wait from
  // the threads' own work, moves in steps coarser than the wait judged.
  GTEST_SKIP() << "the pool grows for a share on Linux only";
#endif
  FakeStorage cached_share(/*network=*/true, microseconds(1000), microseconds(0));
  Counted c = count(cached_share, 40, 200, 2, store_policy::kMostWorkers,
                    {.patience = std::chrono::milliseconds(20)});
  EXPECT_EQ(c.tally.total_files, 8000u);
  EXPECT_FALSE(warned(c));
  EXPECT_GE(cached_share.network_asked(), 1u);
  EXPECT_LE(c.threads_started, 5u);
}

// A cold local disk is slow too, but more threads wait on the same disk:
// the pool keeps the size it began with.
TEST(CensusStorage, ColdLocalDiskKeepsThePool) {
  FakeStorage cold_disk(/*network=*/false, microseconds(1000), microseconds(300));
  Counted c = count(cold_disk, 4, 100, 2, store_policy::kMostWorkers);
  EXPECT_EQ(c.tally.total_files, 400u);
  EXPECT_FALSE(warned(c));
  EXPECT_LE(cold_disk.sizing_threads(), 2u);
  EXPECT_LE(c.threads_started, 2u);  // the idle first one and one that works
}

// With fewer descriptors than threads, listings wait for a slot of the
// budget rather than fail: every area is counted, none is warned of.
TEST(CensusStorage, FewDescriptorsNeverFailAListing) {
  for (std::size_t descriptors : {1u, 2u}) {
    FakeStorage short_of_descriptors(/*network=*/false, microseconds(1), microseconds(200),
                                     descriptors);
    Counted c = count(short_of_descriptors, 24, 10, 8, 8);
    EXPECT_EQ(c.tally.total_files, 240u) << descriptors;
    EXPECT_FALSE(warned(c)) << c.console;
    EXPECT_LE(short_of_descriptors.most_open(), descriptors);
  }
}

}  // namespace
}  // namespace talvenor
