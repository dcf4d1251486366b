#include "host/walk_linux.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "temp_tree.h"

namespace talvenor {
namespace {

// What stands in the way of a walk, as its kind and the words a caller
// puts after the path it asked for.
TEST(WalkPath, EachFailureHasItsKindAndWords) {
  testing::TempTree tree;
  tree.file("a/FILE");
  tree.symlink("loop2", "a/loop1");
  tree.symlink("loop1", "a/loop2");
  struct Case {
    const char* path;
    Status::Kind kind;
    const char* words;
  };
  const Case cases[] = {
      {"a/NONE/X", Status::Kind::kNotFound, "No such file or directory"},
      {"a/FILE/X", Status::Kind::kNotADirectory, "Not a directory"},
      {"a/loop1/X", Status::Kind::kOpenError, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    Walked walked = walk_path(tree.path(c.path), {});
    EXPECT_EQ(walked.status.kind(), c.kind) << c.path;
    EXPECT_EQ(walked.status.reason(), c.words) << c.path;
  }
  // A missing last name is no failure: the caller judges what the walk
  // ended at.
  Walked missing = walk_path(tree.path("a/NONE"), {});
  EXPECT_TRUE(missing.status.ok());
  EXPECT_FALSE(missing.last);
}

// Another user's link on the way stops a walk that follows only the
// process's own and root's; at the end, the caller is told and judges it.
TEST(WalkPath, AnotherUsersLinkOnTheWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  testing::TempTree tree;
  tree.dir("a/real");
  tree.symlink("real", "a/theirs");
  ASSERT_EQ(::lchown(tree.path("a/theirs").c_str(), 4321, 4321), 0);
  WalkRules own_links;
  own_links.links = LinkRule::kOwnOrRoot;
  Walked stopped = walk_path(tree.path("a/theirs/X"), own_links);
  EXPECT_EQ(stopped.status.kind(), Status::Kind::kForeign);
  EXPECT_EQ(stopped.status.reason(), "a symbolic link on the way belongs to another user");
  Walked refused = walk_path(tree.path("a/theirs"), own_links);
  EXPECT_TRUE(refused.status.ok());
  EXPECT_TRUE(refused.link_refused);
  // Any link is followed under the default rule.
  EXPECT_TRUE(walk_path(tree.path("a/theirs/X"), {}).status.ok());
}

// A walk that finds no descriptor free says so as a shortage, which the
// listings wait out, never as a name that is not there.
TEST(WalkPath, NoDescriptorLeftIsAShortage) {
  testing::TempTree tree;
  tree.file("a/b/FILE");
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  int probe = ::dup(0);
  ASSERT_GE(probe, 0);
  ::close(probe);
  struct rlimit tight = before;
  tight.rlim_cur = static_cast<rlim_t>(probe);  // no descriptor above those open now
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  Walked walked = walk_path(tree.path("a/b/FILE"), {});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(walked.status.kind(), Status::Kind::kOutOfDescriptors);
  EXPECT_EQ(walked.status.reason(), "Too many open files");
}

}  // namespace
}  // namespace talvenor
