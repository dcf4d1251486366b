// Linux only: symbolic links, folder identities.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/folder_listings.h"
#include "host/host_path.h"
#include "host/walk_linux.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

FolderKey key_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return FolderKey{::geteuid(), st.st_dev, st.st_ino};
}

// The lookups of a run read each folder once, whichever way the paths
// reach it: by case, by DOSBox's short names, through a link, one path at
// a time or many at once, and through a walk.
TEST(FolderListings, EachFolderIsReadOnceInARun) {
  testing::TempTree tree;
  for (int i = 0; i < 300; ++i) tree.file("c/Big/entry" + std::to_string(i) + ".txt");
  tree.file("c/Big/Sub/FileCfg.Dat", "x");
  tree.file("c/Big/Long Folder Name/a.zip");
  tree.file("c/Big/Other/b.zip");
  ASSERT_EQ(::symlink("Big", tree.path("c/Link").c_str()), 0);
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});

  FolderListingsScope scope;
  FolderListings& listings = scope.listings();
  EXPECT_EQ(resolve_dos_path("C:\\BIG\\SUB\\FILECFG.DAT", env), tree.path("c/Big/Sub/FileCfg.Dat"));
  EXPECT_EQ(resolve_dos_path("C:\\Big\\LONGFO~1\\A.ZIP", env),
            tree.path("c/Big/Long Folder Name/a.zip"));
  EXPECT_EQ(resolve_dos_path("C:\\Link\\OTHER\\b.zip", env), tree.path("c/Link/Other/b.zip"));
  std::vector<std::optional<std::string>> many =
      resolve_dos_paths({"C:\\Big\\ENTRY7.TXT", "C:\\Link\\Entry8.TXT", "C:\\Big\\NONE.TXT"}, env);
  EXPECT_EQ(many[0], tree.path("c/Big/entry7.txt"));
  EXPECT_EQ(many[1], tree.path("c/Link/entry8.txt"));
  EXPECT_EQ(many[2], tree.path("c/Big/NONE.TXT"));  // found nowhere: as written
  Walked walked = walk_path(tree.path("c/Link/ENTRY9.TXT"), WalkRules{});
  EXPECT_EQ(walked.name, "entry9.txt");

  EXPECT_EQ(listings.times_read(key_of(tree.path("c/Big"))), 1u);
  // c for BIG, Big, Sub for FILECFG.DAT and Long Folder Name for A.ZIP;
  // Other holds b.zip as written.
  EXPECT_EQ(listings.folders_read(), 4u);
}

// Without a run's listings, each lookup reads its folder, as a lookup
// outside a run always has; a run's listings are its own.
TEST(FolderListings, AScopeIsOneRun) {
  testing::TempTree tree;
  tree.file("c/Dir/x.txt");
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});
  EXPECT_EQ(run_folder_listings(), nullptr);
  {
    FolderListingsScope first;
    EXPECT_EQ(run_folder_listings(), &first.listings());
    EXPECT_EQ(resolve_dos_path("C:\\DIR\\X.TXT", env), tree.path("c/Dir/x.txt"));
  }
  EXPECT_EQ(run_folder_listings(), nullptr);
  // A later run sees what changed since.
  tree.file("c/Dir/Y.txt");
  FolderListingsScope second;
  EXPECT_EQ(resolve_dos_path("C:\\DIR\\Y.TXT", env), tree.path("c/Dir/Y.txt"));
  EXPECT_EQ(second.listings().times_read(key_of(tree.path("c/Dir"))), 1u);
}

// A small folder is kept for the run; one whose names pass the run's
// budget is answered from each reading and read again for the next lookup,
// so that its names never stay in memory.
TEST(FolderListings, KeepsFoldersWithinTheRunsBudget) {
  FolderListings listings;
  auto folder_of = [](std::size_t count) {
    return [count](const std::function<void(std::string_view)>& each) {
      for (std::size_t i = 0; i < count; ++i) each("Entry" + std::to_string(i) + ".txt");
      return true;
    };
  };
  const FolderKey small{1, 1, 1};
  const FolderKey big{1, 1, 2};
  const std::size_t big_count = FolderListings::kKeptBytes / 20;
  for (int round = 0; round < 2; ++round) {
    auto found = listings.find(small, {"ENTRY7.TXT", "NONE"}, folder_of(100));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ((*found)[0].value_or(""), "Entry7.txt");
    EXPECT_FALSE((*found)[1].has_value());
    found = listings.find(big, {"entry123456.TXT", "ENTRY1~1.TXT"}, folder_of(big_count));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ((*found)[0].value_or(""), "Entry123456.txt");
    EXPECT_EQ((*found)[1].value_or(""), "Entry1000.txt");  // the first base of nine
  }
  EXPECT_EQ(listings.times_read(small), 1u);
  EXPECT_EQ(listings.times_read(big), 2u);
}

// The kept names answer as a fresh listing would: the case rule's first
// entry in byte order, DOSBox's short names, and nothing for a name that
// is not there.
TEST(FolderListings, KeptNamesAnswerAsTheListing) {
  FolderIndex index;
  for (const char* name : {".", "..", "readme.TXT", "README.txt", "Utilities 2024", "UTILIT~1",
                           "adventure", "Adventure Games"}) {
    index.add(name);
  }
  index.finish();
  const std::pair<const char*, const char*> cases[] = {
      {"README.TXT", "README.txt"},     // the first of the two in byte order
      {"utilit~1", "UTILIT~1"},         // the case rule before DOSBox's names
      {"UTILIT~2", "UTILIT~1"},         // DOSBox shows the real UTILIT~1 so
      {"ADVENT~2", "Adventure Games"},  // DOSBox's names, made when asked
      {"ADVENT~3", ""},
      {"ADVENTURES", ""},
  };
  for (const auto& [component, entry] : cases) {
    EXPECT_EQ(index.find(component).value_or(""), entry) << component;
  }
}

}  // namespace
}  // namespace talvenor
