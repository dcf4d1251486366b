// Linux only: FIFOs, modes, owners, symbolic links, Unix paths.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/host_case_linux.h"
#include "host/host_path.h"
#include "host/slow_store.h"
#include "host/work_pool.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

TEST(DosPath, MapsDrivesAndBackslashes) {
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", "/srv/bbs/c"}, {"TALVENOR_DRIVE_D", ""}});
  struct Case {
    const char* dos;
    std::optional<std::string> host;
  } cases[] = {
      {"C:\\QBBS\\FILECFG.DAT", "/srv/bbs/c/QBBS/FILECFG.DAT"},
      {"c:\\qbbs", "/srv/bbs/c/qbbs"},
      {"C:FILES", "/srv/bbs/c/FILES"},
      {"C:/FILES", "/srv/bbs/c/FILES"},
      {"D:\\X", std::nullopt},  // an empty mapping reaches nothing
      {"E:\\X", std::nullopt},  // no mapping at all
      {"TXT\\FILES.ASC", "TXT/FILES.ASC"},
      {"\\ROOT\\FILE", "/ROOT/FILE"},
      {"/home/sysop/MY.CTL", "/home/sysop/MY.CTL"},
      {"1:\\X", "1:/X"},  // no drive letter
  };
  for (const Case& c : cases) EXPECT_EQ(map_dos_path(c.dos, env), c.host) << c.dos;
}

TEST(DosPath, ResolvesEachComponentIgnoringCase) {
  testing::TempTree tree;
  tree.file("c/qbbs/FileCfg.Dat", "x");
  tree.file("c/Files/one.zip");
  tree.file("c/files/two.zip");  // a second case variant of the same name
  tree.file("c/exact/MY.CTL");
  tree.file("c/exact/my.ctl");
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});

  EXPECT_EQ(resolve_dos_path("C:\\QBBS\\FILECFG.DAT", env), tree.path("c/qbbs/FileCfg.Dat"));
  // Several variants: the first in byte order ("Files" before "files").
  EXPECT_EQ(resolve_dos_path("C:\\FILES\\ONE.ZIP", env), tree.path("c/Files/one.zip"));
  EXPECT_EQ(resolve_dos_path("C:\\FILES\\TWO.ZIP", env), tree.path("c/Files/TWO.ZIP"));
  // A name that exists as written is taken as written.
  EXPECT_EQ(resolve_dos_path("C:\\exact\\my.ctl", env), tree.path("c/exact/my.ctl"));
  // Missing components stay as written, so a new file gets the DOS name.
  EXPECT_EQ(resolve_dos_path("C:\\QBBS\\TXT\\NEW.ASC", env), tree.path("c/qbbs/TXT/NEW.ASC"));
  EXPECT_EQ(resolve_dos_path("C:\\QBBS\\NEW.ASC", env), tree.path("c/qbbs/NEW.ASC"));
  EXPECT_EQ(resolve_dos_path("X:\\QBBS", env), std::nullopt);
}

TEST(DosPath, ResolvesRelativeAndAbsoluteHostPaths) {
  testing::TempTree tree;
  tree.file("Sub/Dir/file.txt");
  EnvLookup env = fixed_environment({});
  // An upper-cased absolute host path still finds the lower-case file.
  std::string upper = tree.root() + "/SUB/DIR/FILE.TXT";
  EXPECT_EQ(resolve_dos_path(upper, env), tree.path("Sub/Dir/file.txt"));
}

// The store is judged by the checks of the depths where the paths part,
// not by the host's own folders that every path goes through first: a
// share mounted five folders down is slow, though most of the first
// checks on the way to it are answered at once.
TEST(DosPath, TheStoreIsJudgedWhereThePathsPart) {
  const std::string share = "/srv/bbs/node/mnt/share";
  HostFolderView view;
  view.exists = [&](const std::string& path) {
    if (path.size() > share.size() && path.compare(0, share.size() + 1, share + "/") == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(300));  // a round trip
    }
    return true;
  };
  view.list = [](const std::string&, const std::function<void(std::string_view)>&) { return true; };
  std::vector<std::optional<std::string>> paths;
  for (int a = 0; a < 20; ++a) paths.emplace_back(share + "/c/A" + std::to_string(a));
  SlowStore store;
  std::vector<std::optional<std::string>> found = resolve_host_paths(view, paths, nullptr, store);
  EXPECT_EQ(found, paths);
  EXPECT_FALSE(store.sampling());
  EXPECT_TRUE(store.slow());
}

// The checks that judge the store are timed on the pool's threads side by
// side: one after another, a share's first round trips would add up
// before anything overlapped.
TEST(DosPath, TheChecksThatJudgeTheStoreOverlapOnThePool) {
  SlowStore store;
  std::atomic<int> in_flight{0};
  std::atomic<int> most_while_judged{0};
  HostFolderView view;
  view.exists = [&](const std::string& path) {
    if (path.rfind("/share/c/", 0) != 0) return true;
    bool judging = store.sampling();
    int now = ++in_flight;
    if (judging) {
      int seen = most_while_judged.load();
      while (now > seen && !most_while_judged.compare_exchange_weak(seen, now)) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a slow round trip
    --in_flight;
    return true;
  };
  view.list = [](const std::string&, const std::function<void(std::string_view)>&) { return true; };
  std::vector<std::optional<std::string>> paths;
  for (int a = 0; a < 12; ++a) paths.emplace_back("/share/c/A" + std::to_string(a));
  WorkPool pool(4, 4, store_policy::kGrowth);
  EXPECT_EQ(resolve_host_paths(view, paths, &pool, store), paths);
  EXPECT_TRUE(store.slow());
  EXPECT_GE(most_while_judged.load(), 2);
}

}  // namespace
}  // namespace talvenor
