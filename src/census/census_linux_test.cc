// Linux only: FIFOs, modes, owners, symbolic links, Unix paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "census/census.h"
#include "census_run.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

using testing::census;
using testing::entry;

TEST(Census, WhatNeverCounts) {
  testing::TempTree tree;
  tree.sparse_file("c/f/plain.zip", 7);
  tree.file("c/f/empty.zip");
  // Sizing needs no right to open the file, only to search its folder, so mode 0 keeps it in the
  // count.
  tree.sparse_file("c/f/readonly.zip", 5);
  ::chmod(tree.path("c/f/readonly.zip").c_str(), 0);
  tree.dir("c/f/subdir.zip");
  // Its 1,000 bytes would show in the sum if the census went down into subdir.zip or through the
  // link todir.zip.
  tree.sparse_file("c/f/subdir.zip/inner.zip", 1000);
  tree.symlink("plain.zip", "c/f/tofile.zip");
  tree.symlink("subdir.zip", "c/f/todir.zip");
  tree.symlink("missing", "c/f/broken.zip");
  tree.symlink("loop.zip", "c/f/loop.zip");
  ASSERT_EQ(::mkfifo(tree.path("c/f/pipe.zip").c_str(), 0600), 0);
  testing::Census c = census(tree, {entry(1, "A", "C:\\F\\")}, {"*.*"});
  // plain, empty, readonly and the link to plain.
  EXPECT_EQ(c.tally.area_files[0], 4u);
  // 7 for plain, 0 for empty, 5 for readonly and 7 again through tofile.zip make 19.
  EXPECT_EQ(c.tally.area_bytes[0], 19u);
}

TEST(Census, WarnsOfEveryDirectoryThatCannotBeListed) {
  testing::TempTree tree;
  tree.dir("c/ok/SUB");
  tree.file("c/file");
  tree.dir("c/locked");
  ::chmod(tree.path("c/locked").c_str(), 0);
  bool root = ::geteuid() == 0;  // root lists the locked directory all the same
  const std::vector<AreaEntry> many_areas = {
      entry(1, "Ok", "C:\\OK\\"),         entry(2, "Gone", "C:\\GONE\\"),
      entry(3, "File", "C:\\FILE\\"),     entry(4, "Drive", "Q:\\X\\"),
      entry(5, "Locked", "C:\\LOCKED\\"), entry(6, "Esc\x1b[2J", "C:\\OK\\")};
  // Four patterns name three directories: SUB, the area's own and NONE. *.ARC shares the listing
  // of *.ZIP, so an area's own directory that fails gets one warning, not two.
  const std::vector<std::string> patterns = {"SUB\\*.ZIP", "*.ZIP", "NONE\\*.*", "*.ARC"};
  testing::Census c = census(tree, many_areas, patterns);
  // Counted in parallel, the same lines in the same order.
  testing::Census parallel = census(tree, many_areas, patterns, 8);
  ::chmod(tree.path("c/locked").c_str(), 0700);
  // Both runs need the folder locked, so its mode is given back only after the second. Equality
  // here lets the one expected text below vouch for both.
  EXPECT_EQ(parallel.console, c.console);
  std::string expected = "Gathering file information...\r\nProcessing:\r\n";
  auto progress = [](int n, const std::string& name) {
    std::string d = name;
    d.resize(35, ' ');
    return " Area " + std::to_string(n) + "  - " + d + "\r\n";  // LF: a warning follows
  };
  auto warning = [](int n, const std::string& dir, const std::string& why) {
    return "Warning: Area " + std::to_string(n) + ": cannot list " + dir + " (" + why + ").\r\n";
  };
  // In the order in which the patterns first name the directories.
  expected += progress(1, "Ok") + warning(1, "C:\\OK\\NONE\\", "not found");
  expected += progress(2, "Gone") + warning(2, "C:\\GONE\\SUB\\", "not found") +
              warning(2, "C:\\GONE\\", "not found") + warning(2, "C:\\GONE\\NONE\\", "not found");
  // FILE is a regular file, so what is sought at or below it fails as not a directory, where GONE
  // gives not found.
  expected += progress(3, "File") + warning(3, "C:\\FILE\\SUB\\", "not a directory") +
              warning(3, "C:\\FILE\\", "not a directory") +
              warning(3, "C:\\FILE\\NONE\\", "not a directory");
  expected += progress(4, "Drive") + warning(4, "Q:\\X\\SUB\\", "drive Q: is not mapped") +
              warning(4, "Q:\\X\\", "drive Q: is not mapped") +
              warning(4, "Q:\\X\\NONE\\", "drive Q: is not mapped");
  // Mode 0 also bars the search for names inside, so SUB and NONE are denied to an ordinary user;
  // root gets past that and finds them missing.
  expected += progress(5, "Locked") +
              warning(5, "C:\\LOCKED\\SUB\\", root ? "not found" : "permission denied");
  if (!root) expected += warning(5, "C:\\LOCKED\\", "permission denied");
  expected += warning(5, "C:\\LOCKED\\NONE\\", root ? "not found" : "permission denied");
  // The escape byte in the name reaches the console as '?', so the terminal does not obey it.
  expected += progress(6, "Esc?[2J") + warning(6, "C:\\OK\\NONE\\", "not found");
  EXPECT_EQ(c.console, expected);
}

}  // namespace
}  // namespace talvenor
