/*
 * Runs replace_file on real files in a temporary tree and checks the content, permission bits,
 * links and temporaries it leaves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_replace.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // 07777 keeps the set-id and sticky bits in view, so an unexpected one fails the comparison.
  return st.st_mode & 07777;
}

bool has_temporary(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(kTemporaryPrefix)) return true;
  }
  return false;
}

TEST(ReplaceFile, ReplacesContentAndKeepsMode) {
  testing::TempTree tree;
  // The old text is the longer one, so overwriting it in place without truncation would leave a
  // tail that the read below shows.
  tree.file("b/OLD.ASC", "old content that is longer than the new one");
  ::chmod(tree.path("b/OLD.ASC").c_str(), 0640);
  ASSERT_EQ(replace_file(tree.path("b/OLD.ASC"), "new"), ReplaceStatus::kOk);
  EXPECT_EQ(tree.read("b/OLD.ASC"), "new");
  EXPECT_EQ(mode_of(tree.path("b/OLD.ASC")), 0640u);
  EXPECT_FALSE(has_temporary(tree.path("b")));
}

TEST(ReplaceFile, NewFileGetsUmaskMode) {
  testing::TempTree tree;
  // 0666 less 027 is 0640. The mask is process-wide, so it is put back before an assertion can
  // leave the test.
  mode_t old = ::umask(027);
  ReplaceStatus status = replace_file(tree.path("NEW.ASC"), "x");
  ::umask(old);
  ASSERT_EQ(status, ReplaceStatus::kOk);
  EXPECT_EQ(mode_of(tree.path("NEW.ASC")), 0640u);
}

TEST(ReplaceFile, WritesThroughASymbolicLink) {
  testing::TempTree tree;
  tree.file("real/FILES.ASC", "old");
  tree.symlink("real/FILES.ASC", "FILES.ASC");
  ASSERT_EQ(replace_file(tree.path("FILES.ASC"), "new"), ReplaceStatus::kOk);
  // Renaming over the link itself would leave a regular file here and the old text in real/.
  EXPECT_TRUE(std::filesystem::is_symlink(tree.path("FILES.ASC")));
  EXPECT_EQ(tree.read("real/FILES.ASC"), "new");
}

TEST(ReplaceFile, CannotBeCreated) {
  testing::TempTree tree;
  tree.dir("ADIR.ASC");
  EXPECT_EQ(replace_file(tree.path("missing/X.ASC"), "x"), ReplaceStatus::kOpenError);
  EXPECT_EQ(replace_file(tree.path("ADIR.ASC"), "x"), ReplaceStatus::kOpenError);
  EXPECT_FALSE(has_temporary(tree.root()));
}

}  // namespace
}  // namespace talvenor
